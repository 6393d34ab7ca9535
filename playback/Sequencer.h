// The sequencer: plays compiled event streams in real time on a 1 ms timer.
//
// CSequencer owns the MIDI output device and its tracks. Every timer tick turns one elapsed
// millisecond into stream ticks (480 to the quarter note) at the current tempo and rate, lets
// every unfinished track play the events that have fallen due, sends their channel messages to
// the device and hands three notifications to the view through ISequencerNotify.
//
// Threads: the UI thread starts, stops, rewinds, seeks and replaces tracks; the timer thread
// runs the tick. Stop from the UI thread waits for a running tick to finish. A tick may stop
// or restart the sequencer itself (end of song, range repeat). With SetExternalClock(true)
// there is no timer thread: the caller advances time by calling RunTimerTick once per
// millisecond (tests, offline rendering).
#pragma once

#include "playback/MidiOutDevice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Octave shift of the whole song (-1, 0 or +1): every note number the sequencer sends is raised
// by 12 times this value, read at the moment the message is played.
extern std::atomic<int32_t> g_nOctaveShift;
// Continuous playback of the play list is on: the sequencer reports the end of a song only
// while it is set.
extern std::atomic<int32_t> g_bContinuousPlay;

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
    // WM_SEQ_END: the song has ended while continuous playback is on.
    virtual void OnSeqEnd() = 0;
};

class CSequencer;

class CSequencerTrack {
public:
    explicit CSequencerTrack(CSequencer* pOwner);

    CSequencer* m_pOwner;
    uint32_t m_uLength = 0;                  // valid bytes in m_aEvents
    int32_t m_nMarkerCount = 0;              // measure markers found by BuildMeasureTable
    std::vector<uint8_t> m_aEvents;          // the event stream
    std::vector<uint32_t> m_aMeasureOffsets; // entry i: offset of the delta before marker i+1
    std::vector<int32_t> m_aMarkerMeasures;  // entry i: the measure number marker i+1 carries
    uint32_t m_uCursor = 0;                  // offset of the next byte to read
    int32_t m_nElapsed = 0;                  // ticks received, not yet used up by delta times
    uint8_t m_byRunningStatus = 0;           // last status byte seen
    uint32_t m_uDeltaCachePos = 0;           // offset at which m_nDeltaCache was decoded
    int32_t m_nDeltaCache = 0;               // delta time decoded at m_uDeltaCachePos
    uint32_t m_uRangeStartPos = 0;           // offset where the play range starts
    uint32_t m_uRangeEndPos = 0;             // offset at which the play range ends
    bool m_bFinished = false;                // the end of the track has been played

    void Rewind();
    void RewindToRange();
    void SeekToMeasure(int nMeasure);
    void Arm();
    // The cursor has reached the end of the readable stream (m_uLength, or the bytes actually
    // held if m_uLength claims more).
    bool AtEnd() const { return m_uCursor >= StreamEnd(); }
    void Advance(int nTicks);
    int SetRangePositions();
    // Index of the first measure marker whose measure number is nMeasure or more: the marker of
    // that measure, or of the next one with notes when it has none. -1 when no marker follows.
    int FindMarker(int nMeasure) const;
    // Where the range of measures nFirst..nLast starts and ends in the stream. 1 when the range
    // lies outside the song or holds no note (it would end where it starts), else 0.
    int FindRangePositions(int nFirst, int nLast, uint32_t& uStart, uint32_t& uEnd) const;
    void BuildMeasureTable();

    // Decodes a variable-length quantity at uPos and moves uPos past it. Returns false (and
    // leaves the value undefined) when the quantity runs past the end of the stream.
    bool ReadVarLen(uint32_t& uPos, uint32_t& uValue) const;

private:
    // Size of the readable stream: m_uLength, but never past the bytes actually held.
    uint32_t StreamEnd() const;
    void ResetPlayState(uint32_t uCursor);
    // Plays the event at the cursor. Returns false when the stream is damaged.
    bool PlayMetaEvent();
    bool PlaySysExEvent();
    bool PlayChannelMessage();
    // A damaged stream: the track stops cleanly as if its end had been played.
    void FinishDamaged();
};

class CSequencer {
public:
    CSequencer();
    virtual ~CSequencer();
    CSequencer(const CSequencer&) = delete;
    CSequencer& operator=(const CSequencer&) = delete;

    std::unique_ptr<CMidiOutDevice> m_pMidiOut; // the output device
    ISequencerNotify* m_pView = nullptr;        // receives the notifications; may be null
    int32_t m_nTimerPeriod = 1;                 // timer period in milliseconds
    std::atomic<uint32_t> m_uTimerId{0};        // non-zero exactly while running
    mutable std::mutex m_pLock;                 // held by the timer tick
    int32_t m_nAccumulator = 0;                 // remainder of the tick arithmetic
    int32_t m_nActiveTracks = 0;                // tracks not finished since the last Start
    std::vector<std::unique_ptr<CSequencerTrack>> m_pTracks;
    std::atomic<int32_t> m_nRate{480};    // 480 normally, 240 at half speed
    std::atomic<int32_t> m_nTempo{120};   // quarter notes per minute; positive
    int32_t m_nRangeFirst = 1;            // first measure of the play range
    int32_t m_nRangeLast = 1;             // last measure of the play range
    std::atomic<int32_t> m_bRangeMode{0}; // non-zero while a range repeats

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

    // One timer tick: the arithmetic and the due events. Returns false on a fault (a tempo
    // that is not positive or too large to give a quarter note of at least 1 ms).
    bool OnTimerTick();
    // What the timer runs every period: OnTimerTick, and Stop if it fails.
    void RunTimerTick();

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
    // Runs f with the tracks safe from the timer thread (called from outside a tick).
    template <class F> void WithTracks(F&& f);

    bool m_bExternalClock = false;
    uint32_t m_uNextTimerId = 1;
    std::thread m_timerThread;
    std::atomic<bool> m_bQuitTimer{false}; // asks the timer thread to leave
};
