// The recording MIDI output.
#include "playback/MidiRecorder.h"

#include <chrono>
#include <thread>

namespace {
// Indexes m_aCalls by the enum's position, Open 0 through Reset 4, which fits the five counters.
size_t KindIndex(RecordedMidiEvent::Kind kind) {
    return static_cast<size_t>(kind);
}
} // namespace

// The default stamp is steady-clock nanoseconds; a test may replace m_fnClock, and an empty one
// stamps 0.
CMidiRecording::CMidiRecording() {
    m_fnClock = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// A negative counter fails every call and never changes. A positive one is lowered by one per
// failing call: a counter of 2 fails two calls, and the third returns false at 0.
// compare_exchange_weak reloads nLeft when another thread changed the counter or when it fails
// spuriously, so the loop retries with the current value.
bool CMidiRecording::TakeFailure(std::atomic<int>& nCounter) {
    int nLeft = nCounter.load();
    while (nLeft != 0) {
        if (nLeft < 0)
            return true;
        if (nCounter.compare_exchange_weak(nLeft, nLeft - 1))
            return true;
    }
    return false;
}

// Counted apart from the events, so failed calls, which record nothing, still show in Calls.
void CMidiRecording::CountCall(RecordedMidiEvent::Kind kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_aCalls[KindIndex(kind)];
}

void CMidiRecording::Record(RecordedMidiEvent event) {
    // The stamp is taken before the lock, so the time is when the call arrived, not when it won
    // the lock from a reader.
    event.m_nTime = m_fnClock ? m_fnClock() : 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aEvents.push_back(std::move(event));
}

// Hands back a copy, so the caller can read it while recording goes on.
std::vector<RecordedMidiEvent> CMidiRecording::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aEvents;
}

std::vector<uint32_t> CMidiRecording::ShortMessages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> aMessages;
    for (const auto& event : m_aEvents) {
        if (event.m_kind == RecordedMidiEvent::Kind::Short)
            aMessages.push_back(event.m_uShort);
    }
    return aMessages;
}

size_t CMidiRecording::Count(RecordedMidiEvent::Kind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t uCount = 0;
    for (const auto& event : m_aEvents)
        uCount += event.m_kind == kind ? 1 : 0;
    return uCount;
}

int CMidiRecording::Calls(RecordedMidiEvent::Kind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aCalls[KindIndex(kind)];
}

void CMidiRecording::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The failure counters, the gain, the lost flag and the overlap count are left as they are.
    m_aEvents.clear();
    for (int& nCalls : m_aCalls)
        nCalls = 0;
}

void CMidiRecording::Reserve(size_t uEvents) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aEvents.reserve(uEvents);
}

namespace {

// Marks a call of the recorder from entry to return and counts calls that meet.
class CCallGuard {
public:
    // fetch_add returns the count from before this call, so anything but 0 means another call on
    // this recording is still running. Recorders from the factory share one recording, so calls on
    // any of them count.
    explicit CCallGuard(CMidiRecording& rec) : m_rec(rec) {
        if (m_rec.m_nCallsInside.fetch_add(1) != 0)
            ++m_rec.m_nOverlappingCalls;
        std::this_thread::yield(); // widen the window, as a real output's driver call would
    }
    // Runs on every return, failing ones included, so the count always falls back.
    ~CCallGuard() { --m_rec.m_nCallsInside; }
    CCallGuard(const CCallGuard&) = delete;
    CCallGuard& operator=(const CCallGuard&) = delete;

private:
    CMidiRecording& m_rec;
};

} // namespace

CMidiRecorder::CMidiRecorder(std::shared_ptr<CMidiRecording> pRecording)
    : m_pRecording(std::move(pRecording)) {}

int CMidiRecorder::Open(std::string& strError) {
    CheckDeviceLock();
    // The hook runs before the guard and the call count, so an open held there is neither counted
    // nor seen as inside a call.
    if (m_pRecording->m_fnBeforeOpen)
        m_pRecording->m_fnBeforeOpen();
    const CCallGuard call(*m_pRecording);
    m_pRecording->CountCall(RecordedMidiEvent::Kind::Open);
    if (CMidiRecording::TakeFailure(m_pRecording->m_nFailOpen)) {
        strError = "The recorder was told to fail.";
        return 1;
    }
    m_pRecording->Record({RecordedMidiEvent::Kind::Open, 0, 0, {}});
    return 0;
}

// Only stores the gain: no guard, no call count and no event.
bool CMidiRecorder::SetGain(double dGain) {
    CheckDeviceLock();
    m_pRecording->m_dGain = dGain;
    return true;
}

int CMidiRecorder::Close() {
    CheckDeviceLock();
    const CCallGuard call(*m_pRecording);
    m_pRecording->CountCall(RecordedMidiEvent::Kind::Close);
    // A failed Close records nothing and gives no reason.
    if (CMidiRecording::TakeFailure(m_pRecording->m_nFailClose))
        return 1;
    m_pRecording->Record({RecordedMidiEvent::Kind::Close, 0, 0, {}});
    return 0;
}

int CMidiRecorder::SendShort(uint32_t uMsg) {
    CheckDeviceLock();
    const CCallGuard call(*m_pRecording);
    m_pRecording->CountCall(RecordedMidiEvent::Kind::Short);
    if (CMidiRecording::TakeFailure(m_pRecording->m_nFailShort))
        return 1;
    m_pRecording->Record({RecordedMidiEvent::Kind::Short, 0, uMsg, {}});
    return 0;
}

int CMidiRecorder::SendLong(const uint8_t* pData, uint32_t uLength) {
    CheckDeviceLock();
    const CCallGuard call(*m_pRecording);
    m_pRecording->CountCall(RecordedMidiEvent::Kind::Long);
    if (CMidiRecording::TakeFailure(m_pRecording->m_nFailLong))
        return 1;
    // The bytes are copied, so the caller may reuse its buffer at once.
    m_pRecording->Record(
        {RecordedMidiEvent::Kind::Long, 0, 0, std::vector<uint8_t>(pData, pData + uLength)});
    return 0;
}

int CMidiRecorder::Reset() {
    CheckDeviceLock();
    const CCallGuard call(*m_pRecording);
    m_pRecording->CountCall(RecordedMidiEvent::Kind::Reset);
    if (CMidiRecording::TakeFailure(m_pRecording->m_nFailReset))
        return 1;
    m_pRecording->Record({RecordedMidiEvent::Kind::Reset, 0, 0, {}});
    return 0;
}

MidiOutBackendFactory MakeRecorderFactory(std::shared_ptr<CMidiRecording> pRecording) {
    // The device number is ignored: every recorder built writes into the same recording.
    return [pRecording](uint32_t) { return std::make_unique<CMidiRecorder>(pRecording); };
}

bool CMidiRecorder::OutputLost(std::string& strWhy) const {
    CheckDeviceLock();
    // Reads only the flag; it adds no event and no call count.
    if (!m_pRecording->m_bLost)
        return false;
    strWhy = "the recording has been cut off";
    return true;
}
