// A track of the sequencer: one event stream (delta times, channel messages, meta events and
// key display records), the place it plays from and the table of its measure markers.
#pragma once

#include <cstdint>
#include <vector>

class CSequencer;

// A key the stream lights, from its key-down record to the matching key-up record, in stream
// ticks from the start of the stream.
struct StreamNote {
    int64_t nStart = 0;
    int64_t nEnd = 0;
    uint8_t byBlack = 0; // the key display record's key: black flag and key index
    uint8_t byIndex = 0;
    uint8_t byHand = 0;   // 0 right, 1 left
    uint8_t byFinger = 0; // 0 none, 1-5
};

class CSequencerTrack {
public:
    explicit CSequencerTrack(CSequencer* pOwner);

    CSequencer* m_pOwner;
    uint32_t m_uLength = 0;                  // valid bytes in m_aEvents
    int32_t m_nMarkerCount = 0;              // measure markers found by BuildMeasureTable
    std::vector<uint8_t> m_aEvents;          // the event stream
    std::vector<uint32_t> m_aMeasureOffsets; // entry i: offset of the delta before marker i+1
    std::vector<int32_t> m_aMarkerMeasures;  // entry i: the measure number marker i+1 carries
    std::vector<int64_t> m_aMeasureTimes;    // entry i: stream ticks at m_aMeasureOffsets[i]
    uint32_t m_uCursor = 0;                  // offset of the next byte to read
    int32_t m_nElapsed = 0;                  // ticks received, not yet used up by delta times
    int64_t m_nStreamTime = 0;               // stream ticks of the deltas read up to the cursor
    uint8_t m_byRunningStatus = 0;           // last status byte seen
    uint32_t m_uDeltaCachePos = 0;           // offset at which m_nDeltaCache was decoded
    int32_t m_nDeltaCache = 0;               // delta time decoded at m_uDeltaCachePos
    uint32_t m_uRangeStartPos = 0;           // offset where the play range starts
    uint32_t m_uRangeEndPos = 0;             // offset at which the play range ends
    bool m_bFinished = false;                // the end of the track has been played
    int m_nRecordHand = -1; // hand of the key record just played, for the note that follows it
    // Wait mode: the events from m_uOnsetPos up to m_uOnsetEnd fall on one stream tick (the
    // onset); m_bOnsetPassed once the learner has played its practised keys (or it has none).
    uint32_t m_uOnsetPos = 0;
    uint32_t m_uOnsetEnd = 0;
    bool m_bOnsetPassed = true;
    bool m_bHeld = false;              // the song holds at that onset
    std::vector<uint8_t> m_aOnsetKeys; // the practised keys of that onset

    // Where the track stands in its stream's time: the stream ticks from its start to now.
    int64_t Position() const { return m_nStreamTime + m_nElapsed; }

    void Rewind();
    void RewindToRange();
    void SeekToMeasure(int nMeasure);
    // Ready to play from the cursor; false (and finished) when the track is at its end.
    bool Arm();
    // The cursor has reached the end of the readable stream (m_uLength, or the bytes actually
    // held if m_uLength claims more).
    bool AtEnd() const { return m_uCursor >= StreamEnd(); }
    void Advance(int nTicks);
    // When the next event is a measure marker (a run, a range round or a seek starts there), the
    // time before it is taken as passed, so that the measure starts at once: a count-in leads
    // straight into its first beat.
    void StartAtMarker();
    // Stream ticks still to come before the next event is played (at least 1, since an event
    // plays only on a tick that brings stream ticks); the largest value when none follows.
    int64_t TicksUntilDue();
    int SetRangePositions();
    // Index of the first measure marker whose measure number is nMeasure or more: the marker of
    // that measure, or of the next one with notes when it has none. -1 when no marker follows.
    int FindMarker(int nMeasure) const;
    // Where the range of measures nFirst..nLast starts and ends in the stream. 1 when the range
    // lies outside the song or holds no note (it would end where it starts), else 0.
    int FindRangePositions(int nFirst, int nLast, uint32_t& uStart, uint32_t& uEnd) const;
    void BuildMeasureTable();
    // Takes the measure table of its stream from the stream's writer, which records the markers
    // as it writes them, entry for entry as BuildMeasureTable would find them.
    void SetMeasureTable(std::vector<uint32_t> aOffsets, std::vector<int64_t> aTimes,
                         std::vector<int32_t> aMarkerMeasures);
    // Every key the stream lights, ordered by start (a key-down never released ends with the
    // stream). Records of a hand other than 0/1 or a key outside the keyboard are left out.
    std::vector<StreamNote> ListNotes() const;

    // Decodes a variable-length quantity at uPos and moves uPos past it. Returns false (and
    // leaves the value undefined) when the quantity runs past the end of the stream.
    bool ReadVarLen(uint32_t& uPos, uint32_t& uValue) const;

    // The keys that key-down records of practised hands strike in the events that fall on the
    // same stream tick as the event at uPos (as they would sound: the song's octave shift
    // applied, as the judging takes them). Returns the offset after the last of those events.
    uint32_t ScanOnset(uint32_t uPos, std::vector<uint8_t>& aKeys) const;

private:
    // Wait mode: true when the event at the cursor may play now; false while the song holds
    // for the learner at its onset.
    bool PassOnset();
    // The delta time before the event at the cursor.
    int32_t DeltaAtCursor() const;
    // A meta or system-exclusive event of the stream, as WalkEvents finds it.
    struct StreamEvent {
        int64_t nTimeBefore = 0; // stream ticks before its delta time
        int64_t nTime = 0;       // stream ticks at the event
        uint8_t byFirst = 0;     // 0xFF meta, 0xF0 system exclusive
        uint8_t byType = 0;      // the meta event's type
        uint32_t uPayload = 0;   // offset of its data
        uint32_t uLength = 0;    // bytes of its data
    };
    // Reads the stream from its start to its end (or to the first damaged event) and calls
    // onEvent for every meta and system-exclusive event; channel messages are stepped over.
    template <class F> void WalkEvents(F&& onEvent) const;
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
