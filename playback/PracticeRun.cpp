/*
 * Holds one practice run's gate, clock and record behind one mutex. BeginRun or ContinueRun resets
 * the gate. MayPlayOnset stores the keys of an onset and holds until CompleteLocked finds each of
 * them struck. OnMidiIn, on the input thread, stamps each note-on with the run's clock, marks its
 * key and appends it to the record. Apart from the two atomic modes, all state is touched only
 * under m_lock.
 */
#include "playback/PracticeRun.h"

#include <algorithm>
#include <utility>

// PlayAlong, and any value outside the enum, leaves the switch and wraps round to Plain.
PracticeMode NextPracticeMode(PracticeMode mode) {
    switch (mode) {
    case PracticeMode::Plain:
        return PracticeMode::Wait;
    case PracticeMode::Wait:
        return PracticeMode::PlayAlong;
    case PracticeMode::PlayAlong:
        break;
    }
    return PracticeMode::Plain;
}

void CPracticeRun::SetWake(std::function<void()> fnWake) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_fnWake = std::move(fnWake);
}

void CPracticeRun::SetListener(IRunListener* pListener) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_pListener = pListener;
}

void CPracticeRun::BeginRun() {
    const std::lock_guard<std::mutex> lock(m_lock);
    // A snapshot: a SetMode during the run changes only the next BeginRun.
    m_runMode = m_mode.load();
    m_bRecording = m_runMode != PracticeMode::Plain;
    m_bHolding = false;
    m_aAwaited.clear();
    m_struck.reset();
    m_nRunMs = 0;
    // Stays -1 until the first AddRunTime, so a note before it takes the clock as it stands, 0.
    m_nStampNs = -1;
    m_aRecord.clear();
}

void CPracticeRun::EndRun() {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_bRecording = false;
    m_bHolding = false;
    m_aAwaited.clear();
}

bool CPracticeRun::IsRecording() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_bRecording;
}

void CPracticeRun::ContinueRun() {
    const std::lock_guard<std::mutex> lock(m_lock);
    // Unlike BeginRun, this keeps the clock, its stamp and the record, so a range round adds to
    // the same record.
    m_bRecording = m_runMode != PracticeMode::Plain;
    m_bHolding = false;
    m_aAwaited.clear();
    m_struck.reset();
}

void CPracticeRun::ReleaseHold() {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_bHolding = false;
    m_aAwaited.clear();
}

bool CPracticeRun::CompleteLocked() const {
    // True for an empty list, so an onset with no keys passes at once; the < 128 test keeps the
    // bitset index in range.
    return std::all_of(m_aAwaited.begin(), m_aAwaited.end(),
                       [this](uint8_t byKey) { return byKey < 128 && m_struck[byKey]; });
}

bool CPracticeRun::MayPlayOnset(const std::vector<uint8_t>& aKeys) {
    const std::lock_guard<std::mutex> lock(m_lock);
    // Keys struck before this call count: with 60 and 64 awaited and 60 struck early while the
    // accompaniment played, the song holds only until 64 is struck.
    m_aAwaited = aKeys;
    if (!CompleteLocked()) {
        m_bHolding = true;
        return false;
    }
    // Passed: the next onset asks for keys struck from now on.
    m_bHolding = false;
    m_aAwaited.clear();
    m_struck.reset();
    return true;
}

bool CPracticeRun::IsHolding() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_bHolding;
}

std::vector<uint8_t> CPracticeRun::AwaitedKeys() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_bHolding ? m_aAwaited : std::vector<uint8_t>{};
}

void CPracticeRun::AddRunTime(int64_t nMs, int64_t nNowNs) {
    const std::lock_guard<std::mutex> lock(m_lock);
    // Negative steps are dropped, so the clock never runs back.
    m_nRunMs += std::max<int64_t>(0, nMs);
    m_nStampNs = nNowNs;
}

int64_t CPracticeRun::RunMs() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_nRunMs;
}

std::vector<RunNote> CPracticeRun::Record() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_aRecord;
}

void CPracticeRun::OnMidiIn(const MidiInEvent& event) {
    if (event.m_kind != MidiInEvent::Kind::NoteOn || event.m_byKey > 127)
        return;
    // Copied under the lock and called after it is released, so WakeTimer takes its own lock
    // without m_lock held.
    std::function<void()> fnWake;
    RunNote note;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bRecording)
            return;
        note.m_byKey = event.m_byKey;
        // The value of the last AddRunTime; while the song plays, the time since its stamp is
        // added below in whole ms, at most 100: clock 4000 ms, note 37.8 ms after the stamp, gives
        // 4037.
        note.m_nRunMs = m_nRunMs;
        if (m_bHolding) {
            // The song stands still: so does its clock.
            const bool bAwaited =
                std::find(m_aAwaited.begin(), m_aAwaited.end(), event.m_byKey) != m_aAwaited.end();
            note.m_verdict = bAwaited ? RunNote::Verdict::Correct : RunNote::Verdict::Wrong;
            if (bAwaited) {
                m_struck.set(event.m_byKey);
                if (CompleteLocked())
                    fnWake = m_fnWake;
            }
        } else {
            // Between two ticks of a playing song: the time since the last one (a sleeping
            // timer wakes for the next event, at most a tenth of a second later).
            if (m_nStampNs >= 0 && event.m_nTime > m_nStampNs)
                note.m_nRunMs += std::min<int64_t>((event.m_nTime - m_nStampNs) / 1000000, 100);
            // Struck early for the coming onset, while the accompaniment still plays.
            if (m_runMode.load() == PracticeMode::Wait)
                m_struck.set(event.m_byKey);
        }
        // Every note-on of a recording run is kept, wrong ones included.
        m_aRecord.push_back(note);
        // Under the lock, so that a listener taken away is never called afterwards.
        if (m_pListener)
            m_pListener->OnRunNote(note);
    }
    if (fnWake)
        fnWake();
}
