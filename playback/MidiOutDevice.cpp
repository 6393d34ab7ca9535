// The MIDI output device: open state, result rules and the reset with retries.
#include "playback/MidiOutDevice.h"

#include "playback/MidiOutOptions.h"

uint32_t PackShortMsg(int nStatus, int nData1, int nData2) {
    return static_cast<uint32_t>(nStatus) | (static_cast<uint32_t>(nData1) << 8) |
           (static_cast<uint32_t>(nData2) << 16);
}

CMidiOutDevice::CMidiOutDevice() = default;

CMidiOutDevice::~CMidiOutDevice() {
    Close();
}

int CMidiOutDevice::Open() {
    if (IsOpen())
        Close();
    if (m_hOwnerWnd == nullptr)
        return 0;
    return OpenBackend(m_fnCreateBackend
                           ? m_fnCreateBackend(m_uDeviceId)
                           : CreateMidiOutBackend(m_uDeviceId, ProgramMidiOutOptions()));
}

int CMidiOutDevice::OpenBackend(std::unique_ptr<IMidiOutBackend> pBackend) {
    if (IsOpen())
        Close();
    if (m_hOwnerWnd == nullptr)
        return 0;
    m_strOpenError.clear();
    if (!pBackend) {
        m_strOpenError = "No MIDI output is available.";
        return 1;
    }
    if (pBackend->Open(m_strOpenError) != 0) {
        if (m_strOpenError.empty())
            m_strOpenError = "The MIDI output \"" + pBackend->Name() + "\" could not be opened.";
        return 1;
    }
    m_hMidiOut = std::move(pBackend);
    return 0;
}

int CMidiOutDevice::Close() {
    Reset();
    if (!IsOpen())
        return 0;
    const int nResult = m_hMidiOut->Close() != 0 ? 1 : 0;
    m_hMidiOut.reset(); // closed whatever the outcome
    return nResult;
}

void CMidiOutDevice::Reset() {
    if (!IsOpen())
        return;
    // A failing reset is tried again, at most kResetRetries more times; the outcome is not
    // reported.
    for (int nAttempt = 0; nAttempt <= kResetRetries; ++nAttempt) {
        if (m_hMidiOut->Reset() == 0)
            break;
    }
}

int CMidiOutDevice::SendShort(int nStatus, int nData1, int nData2) {
    if (!IsOpen())
        return 0;
    return m_hMidiOut->SendShort(PackShortMsg(nStatus, nData1, nData2)) != 0 ? 1 : 0;
}

int CMidiOutDevice::SendLong(const uint8_t* pData, uint32_t uLength) {
    if (!IsOpen())
        return 0;
    return m_hMidiOut->SendLong(pData, uLength) != 0 ? 1 : 0;
}
