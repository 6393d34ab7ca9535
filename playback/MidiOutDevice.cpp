// The MIDI output device: open state, result rules and the reset with retries.
#include "playback/MidiOutDevice.h"

#include "playback/MidiOutOptions.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

uint32_t PackShortMsg(int nStatus, int nData1, int nData2) {
    return static_cast<uint32_t>(nStatus) | (static_cast<uint32_t>(nData1) << 8) |
           (static_cast<uint32_t>(nData2) << 16);
}

// Holds the device's lock and marks the holder, for CheckDeviceLock.
class CMidiOutDevice::CLock {
public:
    explicit CLock(const CMidiOutDevice& device) : m_device(device), m_guard(device.m_lock) {
        m_device.m_lockOwner = std::this_thread::get_id();
    }
    ~CLock() { m_device.m_lockOwner = std::thread::id(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    const CMidiOutDevice& m_device;
    std::lock_guard<std::mutex> m_guard;
};

void IMidiOutBackend::CheckDeviceLock() const {
    if (m_pDevice && !m_pDevice->LockHeldByThisThread()) {
        std::fprintf(stderr, "melvora: a MIDI output was called outside its device's lock\n");
        std::abort();
    }
}

CMidiOutDevice::CMidiOutDevice() = default;

CMidiOutDevice::~CMidiOutDevice() {
    if (IsOpening()) {
        {
            // An open still waiting to be released is not needed any more.
            std::lock_guard<std::mutex> notice(m_openNoticeMutex);
            m_bOpenCancelled = m_bOpenHeld;
        }
        ReleaseOpen();
        m_pendingOpen.wait();
    }
    Close();
}

void CMidiOutDevice::BeginOpen(OpenStart start) {
    if (IsOpening()) {
        return;
    }
    {
        std::lock_guard<std::mutex> notice(m_openNoticeMutex);
        m_bOpenDone = false;
        m_bOpenHeld = start == OpenStart::WhenReleased;
    }
    m_bOpenRunning = true;
    m_pendingOpen = std::async(std::launch::async, [this] {
        bool bCancelled;
        {
            std::unique_lock<std::mutex> notice(m_openNoticeMutex);
            m_openReleased.wait(notice, [this] { return !m_bOpenHeld; });
            bCancelled = m_bOpenCancelled;
        }
        const int nResult = bCancelled ? 1 : Open();
        m_bOpenRunning = false;
        std::lock_guard<std::mutex> notice(m_openNoticeMutex);
        m_bOpenDone = true;
        if (m_fnOpenFinished) {
            std::exchange(m_fnOpenFinished, {})();
        }
        return nResult;
    });
}

void CMidiOutDevice::WhenOpenFinished(std::function<void()> fn) {
    std::unique_lock<std::mutex> notice(m_openNoticeMutex);
    if (m_bOpenDone && fn) {
        notice.unlock();
        fn();
        return;
    }
    m_fnOpenFinished = std::move(fn);
}

void CMidiOutDevice::ReleaseOpen() {
    {
        std::lock_guard<std::mutex> notice(m_openNoticeMutex);
        m_bOpenHeld = false;
    }
    m_openReleased.notify_all();
}

int CMidiOutDevice::FinishOpen() {
    if (!IsOpening()) {
        return 1;
    }
    ReleaseOpen();
    return m_pendingOpen.get();
}

int CMidiOutDevice::Open() {
    if (IsOpen())
        Close();
    if (m_hOwnerWnd == nullptr)
        return 0;
    return OpenBackend(CreateBackend());
}

// The configured outputs (MidiOutOptions.cpp) are referenced weakly: a program that takes the
// core from an archive and opens no output (the melvora command's song tools) then leaves them
// out, and with them the synthesizer and the MIDI port library. Its devices have no output.
[[gnu::weak]] std::unique_ptr<IMidiOutBackend>
CreateMidiOutBackend(uint32_t uDeviceId, const MidiOutOptions& options,
                     const MidiOutOptions& commandLine);

std::unique_ptr<IMidiOutBackend> CMidiOutDevice::CreateBackend() const {
    if (m_fnCreateBackend)
        return m_fnCreateBackend(m_uDeviceId);
    if (&CreateMidiOutBackend == nullptr)
        return nullptr;
    return CreateMidiOutBackend(m_uDeviceId, m_options, m_commandLineOptions);
}

void CMidiOutDevice::ReplaceOutput(std::unique_ptr<IMidiOutBackend> pOpened) {
    const CLock lock(*this);
    std::unique_ptr<IMidiOutBackend> pOld = std::move(m_hMidiOut);
    if (pOpened)
        pOpened->m_pDevice = this;
    m_hMidiOut = std::move(pOpened);
    m_strOpenError.clear();
    if (pOld) {
        pOld->Close();
        pOld.reset(); // still under the lock
    }
}

int CMidiOutDevice::OpenBackend(std::unique_ptr<IMidiOutBackend> pBackend) {
    const CLock lock(*this);
    if (m_hMidiOut)
        CloseLocked();
    if (m_hOwnerWnd == nullptr)
        return 0;
    m_strOpenError.clear();
    if (!pBackend) {
        m_strOpenError = "No MIDI output is available.";
        return 1;
    }
    pBackend->m_pDevice = this;
    if (pBackend->Open(m_strOpenError) != 0) {
        if (m_strOpenError.empty())
            m_strOpenError = "The MIDI output \"" + pBackend->Name() + "\" could not be opened.";
        pBackend.reset(); // still under the lock
        return 1;
    }
    m_hMidiOut = std::move(pBackend);
    return 0;
}

int CMidiOutDevice::Close() {
    const CLock lock(*this);
    return CloseLocked();
}

int CMidiOutDevice::CloseLocked() {
    ResetLocked();
    if (!m_hMidiOut)
        return 0;
    const int nResult = m_hMidiOut->Close() != 0 ? 1 : 0;
    m_hMidiOut.reset(); // closed whatever the outcome
    return nResult;
}

void CMidiOutDevice::Reset() {
    // An output still being opened has sounded nothing; waiting for it here would hold a stop
    // (of a song being opened while the SoundFont loads) for the whole load.
    if (m_bOpenRunning)
        return;
    const CLock lock(*this);
    ResetLocked();
}

void CMidiOutDevice::ResetLocked() {
    if (!m_hMidiOut)
        return;
    // A failing reset is tried again, at most kResetRetries more times; the outcome is not
    // reported.
    for (int nAttempt = 0; nAttempt <= kResetRetries; ++nAttempt) {
        if (m_hMidiOut->Reset() == 0)
            break;
    }
}

bool CMidiOutDevice::IsOpen() const {
    const CLock lock(*this);
    return m_hMidiOut != nullptr;
}

bool CMidiOutDevice::OutputLost(std::string& strWhy) const {
    const CLock lock(*this);
    return m_hMidiOut && m_hMidiOut->OutputLost(strWhy);
}

bool CMidiOutDevice::TakeAudioFileFailure(std::string& strWhy) {
    const CLock lock(*this);
    return m_hMidiOut && m_hMidiOut->TakeAudioFileFailure(strWhy);
}

bool CMidiOutDevice::SetGain(double dGain) {
    const CLock lock(*this);
    return m_hMidiOut && m_hMidiOut->SetGain(dGain);
}

int CMidiOutDevice::ReplaceSoundFont(const std::string& strPath, std::string& strError) {
    const CLock lock(*this);
    return m_hMidiOut ? m_hMidiOut->ReplaceSoundFont(strPath, strError) : 2;
}

std::string CMidiOutDevice::OutputName() const {
    const CLock lock(*this);
    return m_hMidiOut ? m_hMidiOut->Name() : std::string();
}

int CMidiOutDevice::SendShort(int nStatus, int nData1, int nData2) {
    const CLock lock(*this);
    if (!m_hMidiOut)
        return 0;
    return m_hMidiOut->SendShort(PackShortMsg(nStatus, nData1, nData2)) != 0 ? 1 : 0;
}

int CMidiOutDevice::SendLong(const uint8_t* pData, uint32_t uLength) {
    const CLock lock(*this);
    if (!m_hMidiOut)
        return 0;
    return m_hMidiOut->SendLong(pData, uLength) != 0 ? 1 : 0;
}

int CMidiOutDevice::RunLocked(const std::function<int()>& f) {
    const CLock lock(*this);
    return f();
}
