// The MIDI input device: sources, echo through the output, and the listener.
#include "playback/MidiInDevice.h"

#include "playback/MidiOutDevice.h"

#include <chrono>

namespace {

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Controller 64 is the standard MIDI sustain pedal.
constexpr uint8_t kSustainController = 64;

} // namespace

// Default clock; SetClock(nullptr) restores it.
CMidiInDevice::CMidiInDevice() : m_fnClock(SteadyNanoseconds) {}

CMidiInDevice::~CMidiInDevice() {
    Close();
}

int CMidiInDevice::Open(std::unique_ptr<IMidiInBackend> pBackend, std::string& strError) {
    Close();
    // A null backend leaves the device closed, and that counts as success.
    if (!pBackend)
        return 0;
    // The sink reaches the device only while the source is open: Close waits for the source.
    if (pBackend->Open([this](const uint8_t* pData, size_t uLength,
                              int64_t nTime) { Receive(pData, uLength, nTime); },
                       strError) != 0) {
        // A backend that failed to open is closed before it is dropped.
        pBackend->Close();
        return 1;
    }
    m_pBackend = std::move(pBackend);
    const std::lock_guard<std::mutex> lock(m_lock);
    m_strSourceName = m_pBackend->Name();
    return 0;
}

// The backend is closed before the lock is taken. Once its Close returns no sink call is running,
// so the released notes cannot interleave with late input.
void CMidiInDevice::Close() {
    if (!m_pBackend)
        return;
    // Not under the lock: the source's thread may be waiting for it in Receive.
    m_pBackend->Close();
    m_pBackend.reset();
    const std::lock_guard<std::mutex> lock(m_lock);
    // Runs while m_strSourceName still holds the closing source's name, so the echo-loop check
    // still applies to these note-offs.
    ReleaseHeldLocked(m_fnClock());
    m_strSourceName.clear();
}

std::string CMidiInDevice::Name() const {
    return m_pBackend ? m_pBackend->Name() : std::string();
}

bool CMidiInDevice::InputLost(std::string& strWhy) const {
    return m_pBackend && m_pBackend->InputLost(strWhy);
}

void CMidiInDevice::SetListener(IMidiInListener* pListener) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_pListener = pListener;
}

void CMidiInDevice::SetRunListener(IMidiInListener* pListener) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_pRunListener = pListener;
}

void CMidiInDevice::SetEchoOutput(CMidiOutDevice* pOutput) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_pEchoOut = pOutput;
}

void CMidiInDevice::SetEcho(bool bEcho) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_bEcho = bEcho;
}

bool CMidiInDevice::Echo() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_bEcho;
}

void CMidiInDevice::SetClock(std::function<int64_t()> fnClock) {
    const std::lock_guard<std::mutex> lock(m_lock);
    // A null clock falls back to the steady clock, so m_fnClock is always callable.
    m_fnClock = fnClock ? std::move(fnClock) : std::function<int64_t()>(SteadyNanoseconds);
}

void CMidiInDevice::Receive(const uint8_t* pData, size_t uLength, int64_t nTime) {
    if (!pData || uLength < 3)
        return; // only three-byte channel messages carry notes and the pedal
    // The channel nibble is dropped: 0x93 60 64 counts as a note-on just as 0x90 60 64 does, and
    // 0x90 60 0 is a note-off.
    const uint8_t byKind = pData[0] & 0xF0;
    const uint8_t byData1 = pData[1], byData2 = pData[2];
    if (byData1 > 0x7F || byData2 > 0x7F)
        return;
    MidiInEvent event;
    event.m_byKey = byData1;
    event.m_byValue = byData2;
    if (byKind == 0x90 && byData2 > 0)
        event.m_kind = MidiInEvent::Kind::NoteOn;
    else if (byKind == 0x90 || byKind == 0x80)
        event.m_kind = MidiInEvent::Kind::NoteOff;
    else if (byKind == 0xB0 && byData1 == kSustainController)
        event.m_kind = MidiInEvent::Kind::Sustain;
    else
        return;
    const std::lock_guard<std::mutex> lock(m_lock);
    // The stamp is taken under the lock because SetClock may replace m_fnClock from another
    // thread.
    event.m_nTime = nTime >= 0 ? nTime : m_fnClock();
    DeliverLocked(event, true);
}

void CMidiInDevice::MouseDown(int nKey, int nVelocity) {
    if (nKey < 0 || nKey > 127)
        return;
    // Called before locking because MouseUp takes the lock itself and std::mutex does not nest.
    // The mouse's previous key is released first.
    MouseUp();
    const std::lock_guard<std::mutex> lock(m_lock);
    m_nMouseKey = nKey;
    // The velocity is clamped to 1-127, since a velocity of 0 would read as a note-off.
    DeliverLocked({MidiInEvent::Kind::NoteOn, static_cast<uint8_t>(nKey),
                   static_cast<uint8_t>(nVelocity < 1     ? 1
                                        : nVelocity > 127 ? 127
                                                          : nVelocity),
                   m_fnClock()},
                  false);
}

void CMidiInDevice::MouseUp() {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_nMouseKey < 0)
        return;
    const auto byKey = static_cast<uint8_t>(m_nMouseKey);
    m_nMouseKey = -1;
    DeliverLocked({MidiInEvent::Kind::NoteOff, byKey, 0, m_fnClock()}, false);
}

void CMidiInDevice::DeliverLocked(const MidiInEvent& event, bool bFromSource) {
    switch (event.m_kind) {
    case MidiInEvent::Kind::NoteOn:
        // One held table serves the source and the mouse, so a note-off from either clears the
        // key.
        m_abHeld[event.m_byKey] = true;
        break;
    case MidiInEvent::Kind::NoteOff:
        m_abHeld[event.m_byKey] = false;
        break;
    case MidiInEvent::Kind::Sustain:
        // Pedal values 64 and above count as down: 63 is up, 64 is down.
        m_bSustain = event.m_byValue >= 64;
        break;
    }
    // A port that is both the input and the output (ALSA's "Midi Through", an instrument with
    // its thru on) would send every echo round again without end.
    if (m_bEcho && m_pEchoOut &&
        !(bFromSource && !m_strSourceName.empty() && m_pEchoOut->OutputName() == m_strSourceName)) {
        switch (event.m_kind) {
        case MidiInEvent::Kind::NoteOn:
            // The echo always goes out on kEchoChannel, whatever channel the source used.
            m_pEchoOut->SendShort(0x90 | kEchoChannel, event.m_byKey, event.m_byValue);
            break;
        case MidiInEvent::Kind::NoteOff:
            m_pEchoOut->SendShort(0x80 | kEchoChannel, event.m_byKey, event.m_byValue);
            break;
        case MidiInEvent::Kind::Sustain:
            m_pEchoOut->SendShort(0xB0 | kEchoChannel, kSustainController, event.m_byValue);
            break;
        }
    }
    // The run listener hears each event before the window's listener.
    if (m_pRunListener)
        m_pRunListener->OnMidiIn(event);
    if (m_pListener)
        m_pListener->OnMidiIn(event);
}

void CMidiInDevice::ReleaseHeldLocked(int64_t nTime) {
    for (int nKey = 0; nKey < 128; ++nKey) {
        // The mouse's key stays held, because the mouse keeps playing after the source closes. The
        // pedal is lifted with value 0.
        if (m_abHeld[nKey] && nKey != m_nMouseKey)
            DeliverLocked({MidiInEvent::Kind::NoteOff, static_cast<uint8_t>(nKey), 0, nTime}, true);
    }
    if (m_bSustain)
        DeliverLocked({MidiInEvent::Kind::Sustain, kSustainController, 0, nTime}, true);
}
