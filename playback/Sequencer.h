// The sequencer: plays compiled event streams in real time on a 1 ms clock.
//
// CSequencer owns the MIDI output device and its tracks (playback/SequencerTrack.h). Every timer
// tick turns one elapsed millisecond into stream ticks (480 to the quarter note) at the current
// tempo, rate and practice speed, lets every unfinished track play the events that have fallen
// due, sends their channel messages to the device and hands three notifications to the transport
// through ISequencerNotify.
//
// Threads: the UI thread starts, stops, rewinds, seeks and replaces tracks; the timer thread
// runs the ticks. It does not wake every millisecond: it sleeps until the tick on which the next
// event falls due (or a command such as a tempo change or Stop wakes it), then runs the ticks
// that passed at once, so every message leaves on the same millisecond as with one wake-up per
// tick. Stop from the UI thread waits for a running tick to finish. A tick may stop or restart
// the sequencer itself (end of song, range repeat). With SetExternalClock(true) there is no
// timer thread: the caller advances time with RunTimerTick (one millisecond) or RunTimerTicks
// (tests, offline rendering).
#pragma once

#include "playback/MidiOutDevice.h"
#include "playback/PracticeRun.h"
#include "playback/SequencerTrack.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the program does with one hand of the song: plays it, keeps it silent with its keys lit
// (mute), or leaves it to the learner, silent and lit (practise).
enum class HandMode : int32_t { Play = 0, Mute = 1, Practise = 2 };
// The next mode of the hand's command: play -> mute -> practise -> play.
HandMode NextHandMode(HandMode mode);
inline constexpr int kRightHand = 0; // the hand numbers of the key display records
inline constexpr int kLeftHand = 1;

// Notification numbers, as the view's events know them.
inline constexpr int WM_SEQ_MEASURE = 0x401;
inline constexpr int WM_SEQ_KEY = 0x402;
inline constexpr int WM_SEQ_END = 0x403;

// The five bytes of a key display record: black flag, key down, key index, hand, finger.
using KeyDisplayRec = std::array<uint8_t, 5>;

// Receives the sequencer's notifications. Called on the timer thread, in stream order: an
// implementation must only queue them (the GUI posts events) and must not block or call back
// into the sequencer.
class ISequencerNotify {
public:
    virtual ~ISequencerNotify() = default;
    // WM_SEQ_MEASURE: a measure marker was played; nMeasure is its value.
    virtual void OnSeqMeasure(int32_t nMeasure) = 0;
    // WM_SEQ_KEY: a key display record was played.
    virtual void OnSeqKey(const KeyDisplayRec& rec) = 0;
    // WM_SEQ_END: the song has played to its end.
    virtual void OnSeqEnd() = 0;
};

class CSequencer {
public:
    CSequencer();
    virtual ~CSequencer();
    CSequencer(const CSequencer&) = delete;
    CSequencer& operator=(const CSequencer&) = delete;

    std::unique_ptr<CMidiOutDevice> m_pMidiOut; // the output device
    ISequencerNotify* m_pView = nullptr;        // receives the notifications; may be null
    // The octave shift of the whole song (-1, 0 or +1, the transport's): every note number sent
    // is raised by 12 times it, read at the moment the message is played. Null: none.
    const std::atomic<int32_t>* m_pOctaveShift = nullptr;
    int32_t m_nTimerPeriod = 1;          // timer period in milliseconds
    std::atomic<uint32_t> m_uTimerId{0}; // non-zero exactly while running
    mutable std::mutex m_pLock;          // held by the timer tick
    int32_t m_nAccumulator = 0;          // remainder of the tick arithmetic
    int32_t m_nActiveTracks = 0;         // tracks not finished since the last Start
    std::vector<std::unique_ptr<CSequencerTrack>> m_pTracks;
    std::atomic<int32_t> m_nRate{480};    // 480 normally, 240 at half speed
    std::atomic<int32_t> m_nTempo{120};   // quarter notes per minute; positive
    std::atomic<int32_t> m_nSpeed{100};   // practice speed in percent (SetSpeed)
    int32_t m_nRangeFirst = 1;            // first measure of the play range
    int32_t m_nRangeLast = 1;             // last measure of the play range
    std::atomic<int32_t> m_bRangeMode{0}; // non-zero while a range repeats
    // The practice run: its mode, the wait gate, its clock and the learner's notes. Every Start
    // from outside a tick begins a run; a range round continues it.
    CPracticeRun m_practice;

    // 0 started, 1 already running, 2 nothing to play, 3 no timer.
    int Start();
    void Stop();
    bool IsRunning() const;
    void RewindAll();
    void RewindAllToRange();
    void SeekAllToMeasure(int nMeasure);
    // 0, or 1 if a track cannot map the range.
    int SetRange(int nFirst, int nLast);
    bool AnyTrackAtEnd();
    void TrackFinished();
    // Both stop a running sequencer first.
    void DeleteTracks();
    // Appends a track (owned from now on) and returns it.
    CSequencerTrack* AddTrack(std::unique_ptr<CSequencerTrack> pTrack);
    CSequencerTrack* GetTrack(int nIndex) const;
    int GetTrackCount() const { return static_cast<int>(m_pTracks.size()); }

    // The tempo, and the practice speed (clamped to 25-150 %, the song's tempo untouched): both
    // act at once during playback, from the millisecond they are set.
    void SetTempo(int32_t nTempo);
    void SetSpeed(int32_t nPercent);
    // The mode of a hand (kRightHand or kLeftHand); a hand not played is silent from its next
    // note on, its keys still light. Each hand starts at play.
    void SetHandMode(int nHand, HandMode mode);
    HandMode GetHandMode(int nHand) const;
    // A hand the program does not sound (the tracks ask for every note they strike).
    bool IsHandSilent(int nHand) const {
        return nHand >= 0 && nHand < 2 && (m_uSilentHands.load() & (1u << nHand)) != 0;
    }
    // The practice mode of the runs started from now on (plain play, wait, play along).
    void SetPracticeMode(PracticeMode mode) { m_practice.SetMode(mode); }
    PracticeMode GetPracticeMode() const { return m_practice.Mode(); }
    // A run in wait mode with a practised hand: the song holds at every onset of a practised hand
    // until the learner has played it.
    bool WaitsForLearner() const;
    // A hand the learner practises (the tracks ask for every key-down in wait mode).
    bool IsHandPractised(int nHand) const {
        return nHand >= 0 && nHand < 2 && (m_uPractisedHands.load() & (1u << nHand)) != 0;
    }
    static constexpr int32_t kMinSpeed = 25;
    static constexpr int32_t kMaxSpeed = 150;

    // The metronome: the clicks a compiled song carries on the percussion channel (channel 10)
    // sound only while it is on, at its own volume (0-100 %, scaling the clicks' velocities).
    // Both act from the next click on.
    void SetMetronome(bool bOn) { m_bMetronome = bOn; }
    bool IsMetronomeOn() const { return m_bMetronome.load(); }
    void SetClickVolume(int32_t nPercent) { m_nClickVolume = std::clamp(nPercent, 0, 100); }
    int32_t GetClickVolume() const { return m_nClickVolume.load(); }
    // The velocity a click of the stream leaves with (0: not struck).
    uint8_t ClickVelocity(uint8_t byVelocity) const;
    // Count-in: when on, every Start (a run, a resume, each round of a range) first plays one
    // measure of nBeats clicks nBeatTicks stream ticks apart, the first accented, in the
    // sequencer's time (tempo and speed apply), and the tracks wait until it is over. Off by
    // default.
    void SetCountIn(bool bOn) { m_bCountIn = bOn; }
    bool IsCountInOn() const { return m_bCountIn.load(); }
    // The measure counted in (the song's first measure); set only while stopped.
    void SetCountInMeasure(int32_t nBeats, int32_t nBeatTicks);
    bool InCountIn() const { return m_nCountInBeat >= 0; }
    // The percussion channel's notes: GM high and low wood block.
    static constexpr uint8_t kClickStatus = 0x99;
    static constexpr uint8_t kClickAccentKey = 76;
    static constexpr uint8_t kClickKey = 77;
    static constexpr uint8_t kClickAccentVelocity = 127;
    static constexpr uint8_t kClickVelocity = 90;

    // nPeriods timer ticks taken as one: the arithmetic and the due events. Only exact when no
    // event falls due before the last of them (PeriodsUntilDue). Returns false on a fault (a
    // tempo that is not positive or too large to give a quarter note of at least 1 ms).
    bool OnTimerTick(int nPeriods = 1);
    // What the timer runs every period: OnTimerTick, and Stop if it fails.
    void RunTimerTick();
    // nPeriods timer ticks, run in steps from one due event to the next: the same messages on
    // the same ticks as nPeriods calls of RunTimerTick. Stops early when the sequencer stops.
    void RunTimerTicks(int64_t nPeriods);
    // Timer ticks from now until the next event of any track falls due (at least 1; at most
    // kMaxSleepPeriods, so that a value written straight into m_nTempo or m_nRate acts soon).
    int PeriodsUntilDue() const;
    static constexpr int kMaxSleepPeriods = 100;
    // How often the timer thread has woken since this sequencer was made (benchmarks, tests).
    int64_t WakeCount() const { return m_nWakeCount.load(); }

    // Where the song stands, in stream ticks (the first track's position; 0 without tracks).
    // While the timer thread plays, the time since its last tick is added at the current tempo,
    // rate and speed (never past the next event due, and not during a count-in), so that a
    // drawing that follows the song moves smoothly between the ticks that play events. With the
    // external clock it is exactly where the ticks run so far have brought the track.
    double PlayPosition();
    // Changes whenever the tracks are replaced, so that what was worked out from them is redone.
    uint32_t TrackGeneration() const { return m_uTrackGeneration.load(); }

    // External clock: no timer thread; Start only marks the sequencer running and the caller
    // calls RunTimerTick once per period while IsRunning(). Set only while stopped.
    void SetExternalClock(bool bExternal);

    // Notifications, as the tracks raise them.
    void NotifyMeasure(int32_t nMeasure);
    void NotifyKey(const uint8_t* pRecord);
    void NotifyEnd();

private:
    bool InTick() const;
    void StopTimerThread();
    void TimerThreadMain(int64_t nStartNs);
    // Wakes a sleeping timer thread to look at the time of its next event again.
    void WakeTimer();
    // nPeriods ticks taken as one step (OnTimerTick), and Stop if it fails.
    void RunStep(int nPeriods);
    // Runs f with the tracks safe from the timer thread (called from outside a tick).
    template <class F> void WithTracks(F&& f);

    // Count-in: plays the clicks that fall due in nTicks stream ticks. Once it is over, the
    // ticks past its end for the tracks (0 on the very tick it ends: the tracks then play what
    // is due at once, as on the first tick of a run); -1 while it goes on.
    int64_t RunCountIn(int64_t nTicks);
    void SendClick(uint8_t byKey, uint8_t byVelocity, bool bDown);

    bool m_bExternalClock = false;
    int64_t m_nLastTickNs = 0; // monotonic time of the last tick run (or of Start)
    std::atomic<uint32_t> m_uTrackGeneration{0};
    uint32_t m_uNextTimerId = 1;
    std::atomic<bool> m_bMetronome{false};
    std::atomic<int32_t> m_nClickVolume{80};
    std::atomic<bool> m_bCountIn{false};
    int32_t m_nCountInBeats = 4;       // beats of the measure counted in
    int32_t m_nCountInBeatTicks = 480; // stream ticks of one of its beats
    int32_t m_nCountInBeat = -1;       // next beat of a count-in under way; -1 none
    int64_t m_nCountInTicks = 0;       // stream ticks of it played so far
    std::thread m_timerThread;
    std::atomic<bool> m_bQuitTimer{false}; // asks the timer thread to leave
    std::mutex m_wakeLock;                 // guards m_bWake for m_wakeCv
    std::condition_variable m_wakeCv;      // the timer thread sleeps on it until its deadline
    bool m_bWake = false;                  // a command asks the sleeping thread to look again
    std::atomic<int64_t> m_nWakeCount{0};
    std::atomic<uint32_t> m_uSilentHands{0};    // bit 0 the right hand, bit 1 the left
    std::atomic<uint32_t> m_uPractisedHands{0}; // the same bits, for the practised hands
    std::array<HandMode, 2> m_aHandModes{HandMode::Play, HandMode::Play};
};

// Appends a track that plays these stream bytes as they are, its measure table read from them
// (tests, benchmarks and fuzzing build tracks this way; a compiled song's track records its
// table as it is written), and returns it.
CSequencerTrack* AddStreamTrack(CSequencer& seq, std::vector<uint8_t> aStream);
