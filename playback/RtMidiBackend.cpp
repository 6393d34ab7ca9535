// External MIDI ports through RtMidi on the ALSA sequencer.
#include "playback/RtMidiBackend.h"

#include "playback/MidiOutChoice.h"
#include "texts/Texts.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Serves both as the sequencer client's name and as the name of the port it opens.
constexpr const char* kClientName = "Melvora";

// RtMidi calls this instead of throwing once it is installed.
void StoreRtMidiError(RtMidiError::Type, const std::string& strText, void* pUser) {
    *static_cast<std::string*>(pUser) = strText;
}

// Creates an RtMidi output on the ALSA sequencer with errors routed to strError.
std::unique_ptr<RtMidiOut> MakeRtMidiOut(std::string& strError, std::string* pErrorSink) {
    // The device is probed before any RtMidi object exists; on a problem, strError gets its text
    // and no output is built.
    if (const std::string strProblem = AlsaSequencerProblem(); !strProblem.empty()) {
        strError = strProblem;
        return nullptr;
    }
    try {
        auto pOut = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
        // With a sink, errors land in that string instead of being thrown, so the string must
        // outlive the output.
        if (pErrorSink)
            pOut->setErrorCallback(StoreRtMidiError, pErrorSink);
        return pOut;
    } catch (const RtMidiError& error) {
        strError = FormatText(TextId::MidiPortUnusableFormat, {error.getMessage()});
    } catch (const std::exception& error) {
        strError = FormatText(TextId::MidiPortUnusableFormat, {error.what()});
    }
    return nullptr;
}

} // namespace

std::string AlsaSequencerProblem() {
    // Opened only as a test and closed at once; EACCES or EPERM mean no permission, and any other
    // failure counts as a missing sequencer.
    const int nFd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (nFd >= 0) {
        ::close(nFd);
        return {};
    }
    if (errno == EACCES || errno == EPERM)
        return TextUtf8(TextId::AlsaSequencerNoPermission);
    return TextUtf8(TextId::AlsaSequencerMissing);
}

bool AlsaSequencerAvailable() {
    return AlsaSequencerProblem().empty();
}

std::vector<std::string> ListExternalMidiPorts(std::string& strError) {
    std::vector<std::string> aPorts;
    // Declared before pOut, so it outlives the output whose callback writes into it.
    std::string strCallbackError;
    std::unique_ptr<RtMidiOut> pOut = MakeRtMidiOut(strError, &strCallbackError);
    if (!pOut)
        return aPorts;
    try {
        const unsigned int uCount = pOut->getPortCount();
        for (unsigned int i = 0; i < uCount; ++i)
            aPorts.push_back(pOut->getPortName(i));
    } catch (const std::exception& error) {
        strError = error.what();
    }
    // An error the callback stored wins over a thrown one; ports listed before a failure are still
    // returned.
    if (!strCallbackError.empty())
        strError = strCallbackError;
    return aPorts;
}

MidiPortLister SystemMidiPortLister() {
    return [](std::string& strError) { return ListExternalMidiPorts(strError); };
}

CRtMidiBackend::CRtMidiBackend(std::string strPort) : m_strPort(std::move(strPort)) {}

CRtMidiBackend::~CRtMidiBackend() {
    Close();
}

std::string CRtMidiBackend::Name() const {
    // The full name of the opened port after a successful Open, otherwise the text it was asked
    // for.
    return m_strPortName.empty() ? m_strPort : m_strPortName;
}

int CRtMidiBackend::Open(std::string& strError) {
    CheckDeviceLock();
    // A second Open drops the earlier output first; m_pOut stays null until the very end, so every
    // failure below leaves the backend closed.
    Close();
    m_strLastError.clear();
    std::unique_ptr<RtMidiOut> pOut = MakeRtMidiOut(strError, &m_strLastError);
    if (!pOut)
        return 1;
    try {
        std::vector<std::string> aPorts;
        const unsigned int uCount = pOut->getPortCount();
        for (unsigned int i = 0; i < uCount; ++i)
            aPorts.push_back(pOut->getPortName(i));
        // For example, "2" gives port 2, a full name gives its index, and part of a name gives the
        // first port containing it.
        const int nPort = FindExternalMidiPort(aPorts, m_strPort);
        if (nPort < 0) {
            strError = FormatText(TextId::MidiPortNotFoundFormat, {m_strPort});
            return 1;
        }
        // Cleared so that only openPort's own errors, reported through the callback rather than
        // thrown, decide the result.
        m_strLastError.clear();
        pOut->openPort(static_cast<unsigned int>(nPort), kClientName);
        if (!m_strLastError.empty() || !pOut->isPortOpen()) {
            strError = FormatText(TextId::MidiPortOpenFailedFormat,
                                  {aPorts[static_cast<size_t>(nPort)], m_strLastError});
            return 1;
        }
        m_strPortName = aPorts[static_cast<size_t>(nPort)];
    } catch (const std::exception& error) {
        strError = FormatText(TextId::MidiPortOpenErrorFormat, {error.what()});
        return 1;
    }
    m_pOut = std::move(pOut);
    return 0;
}

bool CRtMidiBackend::OutputLost(std::string& strWhy) const {
    CheckDeviceLock();
    if (!m_pOut)
        return false;
    // Asked through the output's own client: the device's lock is held, and the sequencer
    // thread waits on it to send, so no new client is built here (that takes milliseconds).
    std::string strError;
    // A port whose name still appears means the output is there; an exception while listing counts
    // as lost, and its text is added to the reason.
    try {
        const unsigned int uCount = m_pOut->getPortCount();
        for (unsigned int i = 0; i < uCount; ++i) {
            if (m_pOut->getPortName(i) == m_strPortName)
                return false;
        }
    } catch (const std::exception& error) {
        strError = error.what();
    }
    strWhy = FormatText(TextId::MidiPortGoneFormat, {m_strPortName});
    if (!strError.empty())
        strWhy += " " + strError;
    return true;
}

int CRtMidiBackend::Close() {
    CheckDeviceLock();
    if (!m_pOut)
        return 0;
    int nResult = 0;
    try {
        // A failing closePort gives 1, yet the output is released either way.
        m_pOut->closePort();
    } catch (...) {
        nResult = 1;
    }
    m_pOut.reset();
    return nResult;
}

int CRtMidiBackend::Send(const uint8_t* pData, size_t uLength) {
    // Called only by SendShort, SendLong and Reset, which check the device lock first.
    if (!m_pOut)
        return 1;
    // Reset for each message, so a callback error from this send alone gives 1 even when nothing
    // is thrown.
    m_strLastError.clear();
    try {
        m_pOut->sendMessage(pData, uLength);
    } catch (...) {
        return 1;
    }
    return m_strLastError.empty() ? 0 : 1;
}

int CRtMidiBackend::SendShort(uint32_t uMsg) {
    CheckDeviceLock();
    // The message is packed low byte first: 0x403C90 gives 90 3C 40, a note-on of key 60 at
    // velocity 64 on the first channel.
    const uint8_t aBytes[3] = {static_cast<uint8_t>(uMsg), static_cast<uint8_t>(uMsg >> 8),
                               static_cast<uint8_t>(uMsg >> 16)};
    // Only channel messages with 7-bit data: anything else would corrupt the port's stream.
    if (aBytes[0] < 0x80 || aBytes[0] >= 0xF0 || aBytes[1] > 0x7F || aBytes[2] > 0x7F)
        return 1;
    const uint8_t byKind = aBytes[0] & 0xF0;
    // Program change (C0) and channel pressure (D0) carry one data byte and the rest carry two, so
    // 0x05C3 sends C3 05.
    return Send(aBytes, (byKind == 0xC0 || byKind == 0xD0) ? 2 : 3);
}

int CRtMidiBackend::SendLong(const uint8_t* pData, uint32_t uLength) {
    CheckDeviceLock();
    // Only a buffer that begins with F0, the system exclusive start, is passed on, at the length
    // given.
    if (!pData || uLength == 0 || pData[0] != 0xF0)
        return 1;
    return Send(pData, uLength);
}

int CRtMidiBackend::Reset() {
    CheckDeviceLock();
    if (!m_pOut)
        return 1;
    int nResult = 0;
    // 16 channels times 3 controllers sends 48 messages; the results are ORed, so one failure
    // gives 1 while the rest are still sent.
    for (uint8_t byChannel = 0; byChannel < 16; ++byChannel) {
        // Sustain off, all sound off, all notes off.
        for (uint8_t byController : {uint8_t{64}, uint8_t{120}, uint8_t{123}}) {
            const uint8_t aBytes[3] = {static_cast<uint8_t>(0xB0 | byChannel), byController, 0};
            nResult |= Send(aBytes, 3);
        }
    }
    return nResult;
}
