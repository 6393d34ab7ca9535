// A practice run: the mode it is played in, the gate that holds the song in wait mode, the
// run's own clock and the record of the learner's notes.
//
// Wait mode: at each onset of a practised hand the sequencer asks MayPlayOnset with the keys of
// that onset; the song's clock holds until every one of them has been struck since the previous
// onset was passed (in any order). A key held from before counts only when struck again; a key
// struck while the song holds that the onset does not ask for is wrong and counts for nothing.
// The learner's note-ons come from the input device's thread (OnMidiIn); the one that completes
// an awaited onset calls the wake function, so that the sleeping sequencer goes on at once.
//
// The run's clock is the song's time at the practice speed, in milliseconds since the run
// started: the sequencer adds the time it plays (AddRunTime) and none while the song holds, so
// in wait mode it is the clock that stops. Each note-on is recorded on that clock.
//
// Threads: the sequencer's tick, the input thread and the UI thread; everything is under the
// run's own lock, and the wake function is called outside it.
#pragma once

#include "playback/MidiInDevice.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// How a run is practised: plain play (the song plays, nothing is awaited or recorded), wait
// (the song waits for the practised hands) or play along (the song keeps its speed).
enum class PracticeMode : int32_t { Plain = 0, Wait = 1, PlayAlong = 2 };
// The next mode of the mode command: plain play -> wait -> play along -> plain play.
PracticeMode NextPracticeMode(PracticeMode mode);

// One note-on of the learner during a run.
struct RunNote {
    uint8_t m_byKey = 0;
    int64_t m_nRunMs = 0; // on the run's clock
    // Wait mode: struck while the song held, the key is one the onset asks for (true) or not
    // (false, a wrong note). Notes struck while the song plays on are not told apart yet.
    enum class Verdict : uint8_t { None, Correct, Wrong } m_verdict = Verdict::None;
};

// Receives each recorded note of a run, on the input thread, under the run's lock. It must
// only queue what it gets (the window posts an event).
class IRunListener {
public:
    virtual ~IRunListener() = default;
    virtual void OnRunNote(const RunNote& note) = 0;
};

class CPracticeRun : public IMidiInListener {
public:
    // The mode of the runs begun from now on; a run keeps the mode it began with.
    void SetMode(PracticeMode mode) { m_mode = mode; }
    PracticeMode Mode() const { return m_mode.load(); }
    PracticeMode RunMode() const { return m_runMode.load(); }
    // Called when an awaited onset is complete (the sequencer wakes its timer).
    void SetWake(std::function<void()> fnWake);
    void SetListener(IRunListener* pListener);

    // A run starts in the chosen mode: the record, the clock and the gate start afresh. A
    // practised run (wait or play along) records the learner's notes.
    void BeginRun();
    // The run has stopped; notes that come now are not recorded.
    void EndRun();
    bool IsRecording() const;
    // A round of a range starts: the gate forgets the onset it held; the record and the clock
    // go on.
    void ContinueRun();
    // The song no longer waits (no hand is practised any more): it goes on from the onset.
    void ReleaseHold();

    // The sequencer reached an onset whose practised keys are aKeys. True when it may play it
    // now: every key has been struck since the last onset passed. Otherwise the song holds
    // until a call returns true.
    bool MayPlayOnset(const std::vector<uint8_t>& aKeys);
    bool IsHolding() const;
    // The keys of the onset the song holds at (empty while it plays on).
    std::vector<uint8_t> AwaitedKeys() const;

    // The song played nMs more (not called while it holds). nNowNs: when, on the monotonic
    // clock, so that a note between two ticks gets its place between them; -1 on an external
    // clock, where notes take the clock as it stands.
    void AddRunTime(int64_t nMs, int64_t nNowNs);
    int64_t RunMs() const;
    // The learner's note-ons of the run so far, in the order they came.
    std::vector<RunNote> Record() const;

    // From the input device: note-ons open the gate and are recorded.
    void OnMidiIn(const MidiInEvent& event) override;

private:
    bool CompleteLocked() const;

    mutable std::mutex m_lock;
    std::atomic<PracticeMode> m_mode{PracticeMode::Plain};
    std::atomic<PracticeMode> m_runMode{PracticeMode::Plain};
    std::function<void()> m_fnWake;
    IRunListener* m_pListener = nullptr;
    bool m_bRecording = false;
    bool m_bHolding = false;
    std::vector<uint8_t> m_aAwaited;
    std::bitset<128> m_struck; // keys struck since the last onset passed
    int64_t m_nRunMs = 0;
    int64_t m_nStampNs = -1; // when m_nRunMs was last brought up to date; -1 external clock
    std::vector<RunNote> m_aRecord;
};
