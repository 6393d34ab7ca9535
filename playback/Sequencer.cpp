// The sequencer: its clock and timer thread, starting and stopping, and the notifications.
#include "playback/Sequencer.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace {

// The sequencer whose tick runs on this thread right now (timer thread or external clock).
thread_local const CSequencer* t_pTickingSequencer = nullptr;

// The monotonic clock that the timer sleeps on, in nanoseconds (the steady clock is the same).
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int32_t SaturateToInt32(int64_t nValue) {
    return static_cast<int32_t>(std::clamp<int64_t>(nValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CSequencer::CSequencer() : m_pMidiOut(std::make_unique<CMidiOutDevice>()) {
    m_pTracks.reserve(10);
    // The learner's note that completes an awaited onset wakes the sleeping timer.
    m_practice.SetWake([this] { WakeTimer(); });
}

CSequencer::~CSequencer() {
    Stop();
    StopTimerThread();
    m_pTracks.clear();
    m_pMidiOut.reset();
}

bool CSequencer::InTick() const {
    return t_pTickingSequencer == this;
}

template <class F> void CSequencer::WithTracks(F&& f) {
    if (InTick()) { // the tick already holds the lock
        f();
        return;
    }
    // A timer thread that stopped itself may still be finishing its last tick.
    if (m_timerThread.joinable() && m_uTimerId.load() == 0)
        StopTimerThread();
    if (m_timerThread.joinable()) {
        // Still playing (the caller did not stop first): keep the tick out meanwhile, then let
        // the timer thread see where the tracks now stand.
        {
            std::lock_guard<std::mutex> lock(m_pLock);
            f();
        }
        WakeTimer();
    } else {
        f();
    }
}

void CSequencer::StopTimerThread() {
    if (!m_timerThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_bQuitTimer = true;
    }
    m_wakeCv.notify_one();
    m_timerThread.join();
    m_uTimerId = 0;
    m_bQuitTimer = false;
}

bool CSequencer::IsRunning() const {
    if (!InTick() && m_timerThread.joinable()) {
        // Between two ticks: a range turn stops and restarts the sequencer inside one tick,
        // and the UI thread must not see the moment between.
        std::lock_guard<std::mutex> lock(m_pLock);
        return m_uTimerId.load() != 0;
    }
    return m_uTimerId.load() != 0;
}

int CSequencer::Start() {
    if (IsRunning())
        return 1;
    if (!InTick())
        StopTimerThread(); // a timer thread that stopped itself may still be leaving

    m_nAccumulator = 0;
    m_nLastTickNs = MonotonicNs();
    m_nActiveTracks = 0;
    if (InTick())
        m_practice.ContinueRun(); // a range round
    else
        m_practice.BeginRun();
    for (size_t i = 0; i < m_pTracks.size(); ++i)
        m_nActiveTracks += m_pTracks[i]->Arm() ? 1 : 0;
    if (m_nActiveTracks <= 0)
        return 2;
    // A count-in (when chosen) leads every run and every round of a range.
    m_nCountInBeat = (m_bCountIn.load() && m_nCountInBeats > 0 && m_nCountInBeatTicks > 0) ? 0 : -1;
    m_nCountInTicks = 0;
    // A run that starts at a measure inside the song (a seek, a range round), or after a
    // count-in, starts that measure at once instead of waiting out the time before its marker.
    for (auto& pTrack : m_pTracks) {
        if (m_nCountInBeat >= 0 || pTrack->m_uCursor != 0)
            pTrack->StartAtMarker();
    }

    uint32_t uId = m_uNextTimerId++;
    if (uId == 0)
        uId = m_uNextTimerId++;
    if (m_bExternalClock || InTick()) {
        // The clock that drives the ticks (the caller, or this very timer thread) goes on.
        m_uTimerId = uId;
        return 0;
    }
    m_uTimerId = uId;
    try {
        m_timerThread = std::thread(&CSequencer::TimerThreadMain, this, MonotonicNs());
    } catch (...) {
        m_uTimerId = 0;
        return 3;
    }
    return 0;
}

void CSequencer::Stop() {
    if (InTick()) {
        // Stopped by its own tick (end of song, range turn, fault): the timer thread leaves
        // after this tick unless the tick starts the sequencer again.
        m_uTimerId = 0;
    } else {
        StopTimerThread(); // waits for a running tick
        m_uTimerId = 0;
    }
    m_nCountInBeat = -1;
    m_practice.EndRun();
    if (m_pMidiOut)
        m_pMidiOut->Reset();
}

bool CSequencer::WaitsForLearner() const {
    return m_practice.RunMode() == PracticeMode::Wait && m_uPractisedHands.load() != 0;
}

void CSequencer::TimerThreadMain(int64_t nStartNs) {
    // Wake-ups as close to the deadline as the kernel allows (the default slack is 50 us), and
    // real-time scheduling where the system grants it (otherwise the thread stays as it is).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO) + 9);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    const int64_t nPeriodNs = int64_t{std::max(1, m_nTimerPeriod)} * 1000000;
    // Absolute deadlines counted from Start: tick k is due k periods after it. nLastDueNs is
    // when the last tick run was due.
    int64_t nLastDueNs = nStartNs;
    for (;;) {
        // While the song holds for the learner nothing falls due: the thread sleeps until the
        // note that completes the onset (or a command) wakes it.
        const bool bHeld = WaitsForLearner() && m_practice.IsHolding();
        const int64_t nDeadline = nLastDueNs + PeriodsUntilDue() * nPeriodNs;
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            const auto done = [this] { return m_bWake || m_bQuitTimer.load(); };
            if (bHeld)
                m_wakeCv.wait(lock, done);
            else
                m_wakeCv.wait_until(
                    lock,
                    std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nDeadline)),
                    done);
            m_bWake = false;
        }
        ++m_nWakeCount;
        if (m_bQuitTimer.load())
            return;
        if (bHeld) {
            // The song goes on from the moment it was let go, not from where it stopped.
            nLastDueNs = MonotonicNs() - nPeriodNs;
        }
        const int64_t nDue = (MonotonicNs() - nLastDueNs) / nPeriodNs;
        if (nDue <= 0)
            continue; // woken by a command before the next tick: look again
        if (nDue * nPeriodNs > 200 * int64_t{1000000}) {
            // After a long stall (a suspended machine) start afresh instead of rushing.
            RunTimerTicks(1);
            nLastDueNs = MonotonicNs();
        } else {
            // A late wake-up runs the ticks it missed at once, so the music keeps its time.
            RunTimerTicks(nDue);
            nLastDueNs += nDue * nPeriodNs;
        }
        if (m_uTimerId.load() == 0)
            return; // a tick stopped the sequencer
    }
}

void CSequencer::WakeTimer() {
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_bWake = true;
    }
    m_wakeCv.notify_one();
}

void CSequencer::RunTimerTicks(int64_t nPeriods) {
    while (nPeriods > 0 && m_uTimerId.load() != 0) {
        const int nStep = static_cast<int>(std::min<int64_t>(PeriodsUntilDue(), nPeriods));
        RunStep(nStep);
        nPeriods -= nStep;
    }
}

int CSequencer::PeriodsUntilDue() const {
    std::lock_guard<std::mutex> lock(m_pLock);
    const int32_t nTempo = m_nTempo.load(std::memory_order_relaxed);
    const int64_t nPerPeriod = int64_t{m_nRate.load(std::memory_order_relaxed)} *
                               m_nSpeed.load(std::memory_order_relaxed) * m_nTimerPeriod;
    if (nTempo <= 0 || 60000 / nTempo <= 0 || nPerPeriod <= 0)
        return 1; // the next tick finds the fault
    int64_t nTicks = std::numeric_limits<int64_t>::max();
    if (InCountIn()) {
        // The tracks wait for the count-in: its next click, or its end.
        const int64_t nNext =
            int64_t{std::min(m_nCountInBeat, m_nCountInBeats)} * m_nCountInBeatTicks;
        nTicks = std::max<int64_t>(1, nNext + 1 - m_nCountInTicks);
    } else {
        for (const auto& pTrack : m_pTracks) {
            if (!pTrack->m_bFinished)
                nTicks = std::min(nTicks, pTrack->TicksUntilDue());
        }
    }
    if (nTicks > int64_t{kMaxSleepPeriods} * nPerPeriod)
        return kMaxSleepPeriods;
    // The tick arithmetic carries its remainder, so after k ticks the tracks have received
    // floor((accumulator + k * per period) / quarter) stream ticks in all.
    const int64_t nQuarter = int64_t{60000 / nTempo} * 100;
    const int64_t nNeeded = nTicks * nQuarter - m_nAccumulator;
    const int64_t nPeriods = (nNeeded + nPerPeriod - 1) / nPerPeriod;
    return static_cast<int>(std::clamp<int64_t>(nPeriods, 1, kMaxSleepPeriods));
}

void CSequencer::RunTimerTick() {
    RunStep(1);
}

void CSequencer::RunStep(int nPeriods) {
    if (m_uTimerId.load() == 0)
        return; // a stopped sequencer has no timer
    const CSequencer* pPrevious = t_pTickingSequencer;
    t_pTickingSequencer = this;
    bool bOk = false;
    try {
        bOk = OnTimerTick(nPeriods);
    } catch (...) {
        bOk = false;
    }
    if (!bOk) {
        try {
            Stop();
        } catch (...) {
        }
    }
    t_pTickingSequencer = pPrevious;
}

bool CSequencer::OnTimerTick(int nPeriods) {
    std::lock_guard<std::mutex> lock(m_pLock);
    const int32_t nTempo = m_nTempo.load(std::memory_order_relaxed);
    if (nTempo <= 0)
        return false;
    const int64_t nQuarterMs = 60000 / nTempo; // rounded down to a whole millisecond
    if (nQuarterMs <= 0)
        return false;
    // Counted in hundredths of a stream tick, so that the practice speed (in percent) scales
    // the rate exactly; at 100 % the ticks are those of the rate alone.
    const int64_t nAccumulator =
        int64_t{m_nAccumulator} + int64_t{m_nRate.load(std::memory_order_relaxed)} *
                                      m_nSpeed.load(std::memory_order_relaxed) * m_nTimerPeriod *
                                      std::max(1, nPeriods);
    const int64_t nQuarter = nQuarterMs * 100;
    const int64_t nTicks = nAccumulator / nQuarter;
    // The stream ticks of the last of the periods alone: a range turn restarts the sequencer
    // on that period, and the tracks after the one that turned it receive only those.
    const int64_t nPerPeriod = (nAccumulator - int64_t{m_nAccumulator}) / std::max(1, nPeriods);
    int64_t nLastTicks = nTicks - (nAccumulator - nPerPeriod) / nQuarter;
    m_nAccumulator = static_cast<int32_t>(nAccumulator % nQuarter);
    m_nLastTickNs = MonotonicNs();
    int64_t nTrackTicks = nTicks;
    bool bCountInEnded = false;
    if (nTicks >= 1 && InCountIn()) {
        // The tracks receive only the ticks after the count-in, as if it led their streams.
        nTrackTicks = RunCountIn(nTicks);
        bCountInEnded = nTrackTicks >= 0;
        nLastTicks = std::min(nLastTicks, nTrackTicks);
    }
    const bool bHeldBefore = m_practice.IsHolding();
    if (nTrackTicks >= 1 || bCountInEnded) {
        const uint32_t uRunBefore = m_uNextTimerId;
        for (size_t i = 0; i < m_pTracks.size(); ++i) {
            if (m_pTracks[i]->m_bFinished)
                continue;
            const bool bTurned = m_uNextTimerId != uRunBefore;
            if (bTurned && InCountIn())
                break; // the range turned and its count-in starts on the next tick
            m_pTracks[i]->Advance(SaturateToInt32(bTurned ? nLastTicks : nTrackTicks));
        }
    }
    // The run's clock goes on while the song plays (a step on which it comes to an onset to
    // hold at, or leaves one, counts whole) and stands still while it holds or counts in.
    if (!InCountIn() && !(bHeldBefore && m_practice.IsHolding()))
        m_practice.AddRunTime(int64_t{m_nTimerPeriod} * std::max(1, nPeriods),
                              m_bExternalClock ? -1 : MonotonicNs());
    return true;
}

void CSequencer::SendClick(uint8_t byKey, uint8_t byVelocity, bool bDown) {
    if (!m_pMidiOut)
        return;
    if (bDown) {
        const uint8_t byScaled = static_cast<uint8_t>(byVelocity * m_nClickVolume.load() / 100);
        if (byScaled > 0)
            m_pMidiOut->SendShort(kClickStatus, byKey, byScaled);
    } else {
        m_pMidiOut->SendShort(kClickStatus & 0xEF, byKey, 0); // note-off, channel 10
    }
}

int64_t CSequencer::RunCountIn(int64_t nTicks) {
    const int64_t nBeat = m_nCountInBeatTicks;
    m_nCountInTicks += nTicks;
    // Each click lasts until the next one (or the end of the count-in). Beat k falls on the
    // count-in's tick k * beat + 1: its first click on the first tick of the run, as the first
    // event of a stream, and its end (the tracks' first tick) one beat after its last click.
    auto keyOf = [](int32_t nIndex) { return nIndex == 0 ? kClickAccentKey : kClickKey; };
    while (m_nCountInBeat < m_nCountInBeats && m_nCountInTicks > m_nCountInBeat * nBeat) {
        if (m_nCountInBeat > 0)
            SendClick(keyOf(m_nCountInBeat - 1), 0, false);
        SendClick(keyOf(m_nCountInBeat),
                  m_nCountInBeat == 0 ? kClickAccentVelocity : kClickVelocity, true);
        ++m_nCountInBeat;
    }
    const int64_t nEnd = int64_t{m_nCountInBeats} * nBeat;
    if (m_nCountInTicks <= nEnd)
        return -1;
    SendClick(keyOf(m_nCountInBeats - 1), 0, false);
    m_nCountInBeat = -1;
    return m_nCountInTicks - nEnd - 1;
}

uint8_t CSequencer::ClickVelocity(uint8_t byVelocity) const {
    if (!m_bMetronome.load())
        return 0;
    return static_cast<uint8_t>(byVelocity * m_nClickVolume.load() / 100);
}

void CSequencer::SetCountInMeasure(int32_t nBeats, int32_t nBeatTicks) {
    // A damaged signature counts in no more than a long measure.
    m_nCountInBeats = std::clamp(nBeats, 0, 64);
    m_nCountInBeatTicks = std::max(0, nBeatTicks);
}

HandMode NextHandMode(HandMode mode) {
    switch (mode) {
    case HandMode::Play:
        return HandMode::Mute;
    case HandMode::Mute:
        return HandMode::Practise;
    case HandMode::Practise:
        break;
    }
    return HandMode::Play;
}

void CSequencer::SetHandMode(int nHand, HandMode mode) {
    if (nHand != kRightHand && nHand != kLeftHand)
        return;
    m_aHandModes[static_cast<size_t>(nHand)] = mode;
    uint32_t uMask = 0;
    uint32_t uPractised = 0;
    for (int i = 0; i < 2; ++i) {
        if (m_aHandModes[static_cast<size_t>(i)] != HandMode::Play)
            uMask |= 1u << i;
        if (m_aHandModes[static_cast<size_t>(i)] == HandMode::Practise)
            uPractised |= 1u << i;
    }
    m_uSilentHands = uMask;
    m_uPractisedHands = uPractised;
    if (!WaitsForLearner()) {
        // No hand left to wait for: a song holding for one goes on.
        m_practice.ReleaseHold();
        WakeTimer();
    }
}

HandMode CSequencer::GetHandMode(int nHand) const {
    return nHand == kLeftHand ? m_aHandModes[1] : m_aHandModes[0];
}

void CSequencer::SetTempo(int32_t nTempo) {
    m_nTempo = nTempo;
    WakeTimer();
}

void CSequencer::SetSpeed(int32_t nPercent) {
    m_nSpeed = std::clamp(nPercent, kMinSpeed, kMaxSpeed);
    WakeTimer();
}

void CSequencer::SetExternalClock(bool bExternal) {
    if (!InTick())
        StopTimerThread();
    m_bExternalClock = bExternal;
}

void CSequencer::RewindAll() {
    WithTracks([this] {
        for (auto& pTrack : m_pTracks)
            pTrack->Rewind();
        m_nAccumulator = 0;
    });
}

void CSequencer::RewindAllToRange() {
    WithTracks([this] {
        for (auto& pTrack : m_pTracks)
            pTrack->RewindToRange();
        m_nAccumulator = 0;
    });
}

void CSequencer::SeekAllToMeasure(int nMeasure) {
    WithTracks([this, nMeasure] {
        for (auto& pTrack : m_pTracks)
            pTrack->SeekToMeasure(nMeasure);
        m_nAccumulator = 0;
    });
}

int CSequencer::SetRange(int nFirst, int nLast) {
    int nResult = 0;
    WithTracks([&] {
        m_bRangeMode = 1;
        m_nRangeFirst = nFirst;
        m_nRangeLast = nLast;
        for (auto& pTrack : m_pTracks) {
            if (pTrack->SetRangePositions() != 0) {
                nResult = 1;
                return;
            }
            pTrack->RewindToRange();
        }
    });
    return nResult;
}

bool CSequencer::AnyTrackAtEnd() {
    bool bAtEnd = false;
    WithTracks([&] {
        for (auto& pTrack : m_pTracks) {
            if (pTrack->AtEnd())
                bAtEnd = true;
        }
    });
    return bAtEnd;
}

void CSequencer::TrackFinished() {
    --m_nActiveTracks;
    if (m_nActiveTracks > 0)
        return;
    Stop();
    NotifyEnd();
}

void CSequencer::DeleteTracks() {
    // Replacing the tracks of a running sequencer would leave it counting tracks that are gone:
    // it stops first (with every note ended), as the callers are meant to do themselves.
    if (!InTick() && IsRunning())
        Stop();
    WithTracks([this] { m_pTracks.clear(); });
    ++m_uTrackGeneration;
}

CSequencerTrack* CSequencer::AddTrack(std::unique_ptr<CSequencerTrack> pTrack) {
    CSequencerTrack* pAdded = pTrack.get();
    if (!pAdded)
        return nullptr;
    pAdded->m_pOwner = this;
    if (!InTick() && IsRunning())
        Stop(); // as DeleteTracks: a track added while playing would never be counted
    WithTracks([&] { m_pTracks.push_back(std::move(pTrack)); });
    ++m_uTrackGeneration;
    return pAdded;
}

CSequencerTrack* AddStreamTrack(CSequencer& seq, std::vector<uint8_t> aStream) {
    auto pTrack = std::make_unique<CSequencerTrack>(&seq);
    pTrack->m_uLength = static_cast<uint32_t>(aStream.size());
    pTrack->m_aEvents = std::move(aStream);
    pTrack->BuildMeasureTable();
    return seq.AddTrack(std::move(pTrack));
}

CSequencerTrack* CSequencer::GetTrack(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetTrackCount())
        return nullptr;
    return m_pTracks[static_cast<size_t>(nIndex)].get();
}

void CSequencer::NotifyMeasure(int32_t nMeasure) {
    if (m_pView)
        m_pView->OnSeqMeasure(nMeasure);
}

void CSequencer::NotifyKey(const uint8_t* pRecord) {
    if (!m_pView)
        return;
    KeyDisplayRec rec{};
    std::copy_n(pRecord, rec.size(), rec.begin());
    m_pView->OnSeqKey(rec);
}

void CSequencer::NotifyEnd() {
    if (m_pView)
        m_pView->OnSeqEnd();
}

double CSequencer::PlayPosition() {
    const bool bThread = m_timerThread.joinable();
    std::unique_lock<std::mutex> lock(m_pLock, std::defer_lock);
    if (!InTick())
        lock.lock();
    if (m_pTracks.empty())
        return 0;
    CSequencerTrack& track = *m_pTracks.front();
    const double dPosition = static_cast<double>(std::max<int64_t>(0, track.Position()));
    const int32_t nTempo = m_nTempo.load(std::memory_order_relaxed);
    if (!bThread || m_bExternalClock || m_uTimerId.load() == 0 || InCountIn() || nTempo <= 0 ||
        track.m_bFinished)
        return dPosition;
    const int64_t nQuarterMs = 60000 / nTempo;
    if (nQuarterMs <= 0)
        return dPosition;
    // The same arithmetic as a tick: rate x speed / 100 stream ticks per quarter note.
    const double dTicksPerMs = m_nRate.load(std::memory_order_relaxed) *
                               (m_nSpeed.load(std::memory_order_relaxed) / 100.0) /
                               static_cast<double>(nQuarterMs);
    const double dMs =
        static_cast<double>(std::max<int64_t>(0, MonotonicNs() - m_nLastTickNs)) / 1e6;
    const double dDue = static_cast<double>(track.TicksUntilDue());
    return dPosition + std::min(dMs * dTicksPerMs, dDue);
}
