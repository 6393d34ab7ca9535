// The sources of the learner's notes: RtMidi input ports, the computer keyboard, scripts.
#include "playback/MidiInBackends.h"

#include "playback/RtMidiBackend.h"
#include "texts/Texts.h"

#include <RtMidi.h>

#include <algorithm>
#include <chrono>

namespace {

// The client name RtMidi registers with the ALSA sequencer, and the prefix IsOwnPort looks for, so
// both must stay the same text.
constexpr const char* kClientName = "Melvora";

// Keeps only the latest RtMidi error text in the string pUser points at; callers clear that string
// before an RtMidi call and test it afterwards.
void StoreRtMidiError(RtMidiError::Type, const std::string& strText, void* pUser) {
    *static_cast<std::string*>(pUser) = strText;
}

// The program's own ports: its MIDI output is readable too, and listening to it would feed the
// echo back into itself.
bool IsOwnPort(const std::string& strName) {
    // rfind with position 0 is a starts-with test: "Melvora:out" counts as the program's own port,
    // "Synth Melvora:x" does not.
    return strName.rfind(std::string(kClientName) + ":", 0) == 0;
}

// The sequencer check comes first, so a missing ALSA sequencer reports that helper's text instead
// of an RtMidi exception. With a null pErrorSink no callback is installed and RtMidi errors arrive
// as exceptions. Returns null with strError set on failure.
std::unique_ptr<RtMidiIn> MakeRtMidiIn(std::string& strError, std::string* pErrorSink) {
    if (const std::string strProblem = AlsaSequencerProblem(); !strProblem.empty()) {
        strError = strProblem;
        return nullptr;
    }
    try {
        auto pIn = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kClientName);
        if (pErrorSink)
            pIn->setErrorCallback(StoreRtMidiError, pErrorSink);
        return pIn;
    } catch (const std::exception& error) {
        strError = FormatText(TextId::MidiPortUnusableFormat, {error.what()});
    }
    return nullptr;
}

// The input ports of pIn with their RtMidi numbers, the program's own left out.
std::vector<std::pair<std::string, unsigned int>> InputPorts(RtMidiIn& in) {
    // Each name keeps RtMidi's own port number, because positions in this list shift when ports
    // are skipped: ports 0 "Midi Through", 1 "Melvora:out", 2 "Piano" give [("Midi Through",0),
    // ("Piano",2)].
    std::vector<std::pair<std::string, unsigned int>> aPorts;
    const unsigned int uCount = in.getPortCount();
    for (unsigned int i = 0; i < uCount; ++i) {
        std::string strName = in.getPortName(i);
        if (!strName.empty() && !IsOwnPort(strName))
            aPorts.emplace_back(std::move(strName), i);
    }
    return aPorts;
}

} // namespace

// Lists through a throwaway RtMidiIn and returns an empty list on any failure.
std::vector<std::string> ListExternalMidiInputs(std::string& strError) {
    std::vector<std::string> aNames;
    std::string strCallbackError;
    std::unique_ptr<RtMidiIn> pIn = MakeRtMidiIn(strError, &strCallbackError);
    if (!pIn)
        return aNames;
    try {
        for (auto& port : InputPorts(*pIn))
            aNames.push_back(std::move(port.first));
    } catch (const std::exception& error) {
        strError = error.what();
    }
    // Assigned last, so an error reported through the callback replaces an exception's text.
    if (!strCallbackError.empty())
        strError = strCallbackError;
    return aNames;
}

// ---- RtMidi input port ----------------------------------------------------------------------

CRtMidiInBackend::CRtMidiInBackend(std::string strPort) : m_strPort(std::move(strPort)) {}

// Closing here ends RtMidi's input thread before m_sink and the other members are destroyed.
CRtMidiInBackend::~CRtMidiInBackend() {
    Close();
}

// Until an Open succeeds, the port shows as the text the user gave.
std::string CRtMidiInBackend::Name() const {
    return m_strPortName.empty() ? m_strPort : m_strPortName;
}

// Runs on RtMidi's thread. It ignores RtMidi's timestamp and passes -1, so the device stamps the
// message with its own clock.
void CRtMidiInBackend::OnMessage(double, std::vector<unsigned char>* pMessage, void* pUser) {
    auto* pSelf = static_cast<CRtMidiInBackend*>(pUser);
    if (pMessage && !pMessage->empty() && pSelf->m_sink)
        pSelf->m_sink(pMessage->data(), pMessage->size(), -1);
}

int CRtMidiInBackend::Open(MidiInSink sink, std::string& strError) {
    // Closing first keeps one port open at a time, even when Open is called again.
    Close();
    m_strLastError.clear();
    std::unique_ptr<RtMidiIn> pIn = MakeRtMidiIn(strError, &m_strLastError);
    if (!pIn)
        return 1;
    try {
        const auto aPorts = InputPorts(*pIn);
        std::vector<std::string> aNames;
        for (const auto& port : aPorts)
            aNames.push_back(port.first);
        // The number FindExternalMidiPort returns is a position in the filtered list, the
        // numbering ListExternalMidiInputs shows. port.second maps it back to RtMidi's port
        // number.
        const int nPort = FindExternalMidiPort(aNames, m_strPort);
        if (nPort < 0) {
            strError = FormatText(TextId::MidiInPortNotFoundFormat, {m_strPort});
            return 1;
        }
        const auto& port = aPorts[static_cast<size_t>(nPort)];
        // The sink must be in place before setCallback and openPort, because messages can arrive
        // on RtMidi's thread as soon as the port opens.
        m_sink = std::move(sink);
        // Clock, active sensing and system-exclusive messages never reach the device.
        pIn->ignoreTypes(true, true, true);
        pIn->setCallback(&CRtMidiInBackend::OnMessage, this);
        // Cleared so that only errors raised by openPort decide the outcome below.
        m_strLastError.clear();
        pIn->openPort(port.second, kClientName);
        if (!m_strLastError.empty() || !pIn->isPortOpen()) {
            strError = FormatText(TextId::MidiPortOpenFailedFormat, {port.first, m_strLastError});
            m_sink = nullptr;
            return 1;
        }
        m_strPortName = port.first;
    } catch (const std::exception& error) {
        strError = FormatText(TextId::MidiPortOpenErrorFormat, {error.what()});
        m_sink = nullptr;
        return 1;
    }
    // m_pIn is set only on success. After a failure Close and InputLost treat the backend as
    // closed, and the local pIn frees the port.
    m_pIn = std::move(pIn);
    return 0;
}

void CRtMidiInBackend::Close() {
    if (!m_pIn)
        return;
    // Errors while closing are swallowed so Close, which the destructor also calls, never throws.
    try {
        // Ends RtMidi's input thread: no message is delivered after this.
        m_pIn->cancelCallback();
        m_pIn->closePort();
    } catch (...) {
    }
    m_pIn.reset();
    m_sink = nullptr;
}

bool CRtMidiInBackend::InputLost(std::string& strWhy) const {
    if (!m_pIn)
        return false;
    std::string strError;
    const std::vector<std::string> aPorts = ListExternalMidiInputs(strError);
    // Compares full names, numbers included, against a fresh listing each call. If the listing
    // fails, the list is empty, the port counts as lost and the listing error is appended.
    if (std::find(aPorts.begin(), aPorts.end(), m_strPortName) != aPorts.end())
        return false;
    strWhy = FormatText(TextId::MidiInPortGoneFormat, {m_strPortName});
    if (!strError.empty())
        strWhy += " " + strError;
    return true;
}

// ---- computer keyboard ------------------------------------------------------------------------

int CComputerKeyboardIn::Open(MidiInSink sink, std::string&) {
    // Nothing to open, so this source never fails.
    m_sink = std::move(sink);
    return 0;
}

void CComputerKeyboardIn::Close() {
    // Held keys are released while the sink still exists, so it gets their note-offs.
    ReleaseAll();
    m_sink = nullptr;
}

// A key's position in its row is its semitone: 'S' (index 1) gives 49 and '2' (index 1) gives 61.
// The 1-127 check also keeps every caller's index within m_anHeld.
int CComputerKeyboardIn::KeyNote(int nKey) {
    static constexpr char kLowerRow[] = "ZSXDCVGBHNJM";      // C3..B3
    static constexpr char kUpperRow[] = "Q2W3ER5T6Y7UI9O0P"; // C4..E5
    if (nKey <= 0 || nKey > 127)
        return -1;
    for (int i = 0; kLowerRow[i]; ++i)
        if (kLowerRow[i] == nKey)
            return 48 + i;
    for (int i = 0; kUpperRow[i]; ++i)
        if (kUpperRow[i] == nKey)
            return 60 + i;
    return -1;
}

void CComputerKeyboardIn::Send(uint8_t byStatus, int nNote, int nVelocity) {
    if (!m_sink)
        return;
    const uint8_t aMessage[3] = {byStatus, static_cast<uint8_t>(nNote),
                                 static_cast<uint8_t>(nVelocity)};
    m_sink(aMessage, 3, -1);
}

bool CComputerKeyboardIn::KeyDown(int nKey, bool bRepeat) {
    const int nBase = KeyNote(nKey);
    if (nBase < 0)
        return false;
    if (bRepeat || m_anHeld[nKey] != 0)
        return true; // held: key repeat never strikes again
    // Shifted notes stay within 0-127: the lowest is 48 - 24 = 24 and the highest is 76 + 24 =
    // 100.
    const int nNote = nBase + 12 * m_nOctave;
    // Stores the note + 1 so 0 can mean "not held". 'Q' at octave 1 stores 73, and KeyUp later
    // releases note 72 even after the octave has changed.
    m_anHeld[nKey] = nNote + 1;
    Send(0x90, nNote, kVelocity);
    return true;
}

bool CComputerKeyboardIn::KeyUp(int nKey, bool bRepeat) {
    if (KeyNote(nKey) < 0)
        return false;
    // A key not held, such as one pressed before Open or released by ReleaseAll, sends nothing.
    if (bRepeat || m_anHeld[nKey] == 0)
        return true;
    const int nNote = m_anHeld[nKey] - 1;
    m_anHeld[nKey] = 0;
    Send(0x80, nNote, 0);
    return true;
}

void CComputerKeyboardIn::ReleaseAll() {
    // Key 0 is never held, because KeyNote rejects it.
    for (int nKey = 0; nKey < 128; ++nKey) {
        if (m_anHeld[nKey] != 0)
            KeyUp(nKey, false);
    }
}

int CComputerKeyboardIn::ShiftOctave(int nStep) {
    // Clamped: ShiftOctave(1) at octave 2 stays at 2. Held notes keep the notes they struck.
    m_nOctave = std::clamp(m_nOctave + nStep, kMinOctave, kMaxOctave);
    return m_nOctave;
}

// ---- scripted source --------------------------------------------------------------------------

CScriptedMidiIn::CScriptedMidiIn(std::vector<Step> aSteps) {
    // Goes through Add, so steps given out of time order are sorted.
    for (Step& step : aSteps)
        Add(step.m_nTime, std::move(step.m_aMessage));
}

int CScriptedMidiIn::Open(MidiInSink sink, std::string&) {
    m_sink = std::move(sink);
    return 0;
}

void CScriptedMidiIn::Close() {
    m_sink = nullptr;
}

bool CScriptedMidiIn::InputLost(std::string& strWhy) const {
    // The text names the source by its SetName name.
    if (m_bLost)
        strWhy = FormatText(TextId::MidiInPortGoneFormat, {Name()});
    return m_bLost;
}

void CScriptedMidiIn::Add(int64_t nTime, std::vector<uint8_t> aMessage) {
    // In time order among the steps still to come; equal times keep the order they were added.
    const auto it =
        std::upper_bound(m_aSteps.begin() + static_cast<long>(m_uNext), m_aSteps.end(), nTime,
                         [](int64_t nAt, const Step& step) { return nAt < step.m_nTime; });
    m_aSteps.insert(it, {nTime, std::move(aMessage)});
}

size_t CScriptedMidiIn::AdvanceTo(int64_t nNow) {
    size_t uDelivered = 0;
    // m_uNext only moves forward. Steps due without a sink are still used up and counted.
    while (m_uNext < m_aSteps.size() && m_aSteps[m_uNext].m_nTime <= nNow) {
        const Step& step = m_aSteps[m_uNext++];
        if (m_sink)
            m_sink(step.m_aMessage.data(), step.m_aMessage.size(), step.m_nTime);
        ++uDelivered;
    }
    return uDelivered;
}
