// The in-memory song: a doubly linked list of measures, each owning a doubly
// linked list of notes, the values that hold for the whole song, and the
// operations on the measure list.
#pragma once

#include <cstdint>

// Model ticks: 288 to the whole note, 72 to the quarter.
inline constexpr int32_t TICKS_PER_WHOLE = 288;
inline constexpr int32_t TICKS_PER_QUARTER = TICKS_PER_WHOLE / 4;

// The keys of the piano: A0 to C8 as MIDI note numbers.
inline constexpr int32_t LOWEST_KEY = 21;
inline constexpr int32_t HIGHEST_KEY = 108;

struct NoteRec;

// One measure with its own time signature, key signature and clef pair.
struct MeasureRec {
    int32_t number = 1;    // 1-based position in the song
    int32_t beatUnit = 4;  // time-signature denominator
    int32_t beatCount = 4; // time-signature numerator
    int32_t keyKind = 0;   // 0 none, 1 sharps, -1 flats
    int32_t keyCount = 0;  // number of sharps or flats
    uint8_t clef = 0;      // clef pair: bit 1 bass clef on the upper staff, bit 0 treble below
    NoteRec* firstNote = nullptr;
    NoteRec* lastNote = nullptr;
    MeasureRec* prev = nullptr;
    MeasureRec* next = nullptr;
};

// One note. The defaults are those of a newly entered note.
struct NoteRec {
    MeasureRec* measure = nullptr; // owning measure
    int32_t playIndex = 0;         // running index in play order, set by renumbering
    int32_t pitch = 0;             // MIDI note number, derived from the staff position
    int32_t length = 0;            // duration in ticks
    int32_t onset = 0;             // start in ticks from the start of the measure
    int32_t staffY = 0;            // pixels below the top of the grand staff, 10 per step
    NoteRec* prev = nullptr;
    NoteRec* next = nullptr;
    uint8_t finger = 0;      // 0 none, 1-5 thumb to little finger
    uint8_t hand = 0;        // 0 right, 1 left
    int32_t linkGroup = -1;  // song-wide link chain group, -1 none
    int8_t linkNo = 0;       // link chain in this measure; -k continues chain k of the previous
    int32_t glideGroup = -1; // song-wide glissando chain group, -1 none
    int8_t glideNo = 0;      // glissando chain number, same convention as linkNo
    int32_t halfSpeed = -1;  // 1 on, -1 off
    uint8_t staccato = 255;  // 1 on, 255 off
    uint8_t octaveUp = 255;  // 1 on, 255 off
    int32_t reserved = -1;   // carried through files unchanged
    int32_t accidental = 0;  // 0 none, 1 sharp, -1 flat, 10 natural
    int32_t selected = 0;    // transient highlight, never saved
};

// A song: the head of its measure list and the song-wide values, as a song file holds them.
// It owns its measures (and through them their notes) and frees them when it goes away. A new
// CSong has no measures; AppendMeasure gives it its first.
//
// In a document the sequencer's m_nTempo and the transport's m_nOctaveShift are the values
// that play; the document copies them in from the song when it loads one and back when it
// writes one.
class CSong {
public:
    CSong() = default;
    ~CSong();
    CSong(const CSong&) = delete;
    CSong& operator=(const CSong&) = delete;
    // Takes the other song's measures and values; the other is left empty.
    CSong(CSong&& other) noexcept;
    CSong& operator=(CSong&& other) noexcept;

    MeasureRec* m_pFirstMeasure = nullptr; // head of the measure list
    int32_t m_nTempo = 120;                // quarter notes per minute
    int32_t m_nProgram = 0;                // General MIDI instrument 0-127
    int32_t m_nOctaveShift = 0;            // -1, 0 or +1: playback raises notes by 12 x this
    int32_t m_bLegacyFile = 0;             // read from the legacy layout: pitches an octave lower
};

// Length of a measure in ticks: 288 / beatUnit * beatCount (division first).
// A damaged beat unit of 0 yields 0 rather than dividing by zero, and a result beyond
// 32 bits is clamped.
int32_t MeasureLength(const MeasureRec* pMeasure);

// Adds one measure at the end of the song, copying the settings of the last one
// (a default 4/4 measure when the song is empty). Always returns 1.
int AppendMeasure(CSong& song);

// The first measure carrying this number, or null.
MeasureRec* FindMeasure(const CSong& song, int32_t number);

int32_t CountMeasures(const CSong& song);
int32_t CountNotes(const MeasureRec* pMeasure);
int32_t CountAllNotes(const CSong& song);

// Numbers pMeasure and every following measure consecutively from nFirst. Returns 0.
int RenumberMeasures(MeasureRec* pMeasure, int32_t nFirst);

// Unlinks measures numbered nFirst..nLast from the song and returns the detached
// chain, or null (nothing changed) when a number is missing or the range is reversed.
// Taking every measure leaves one fresh default measure in the song.
MeasureRec* DetachMeasures(CSong& song, int32_t nFirst, int32_t nLast);

// A new chain of deep copies of measures nFirst..nLast (numbered 0), or null.
MeasureRec* CopyMeasures(const CSong& song, int32_t nFirst, int32_t nLast);

// Links the chain in front of pTarget and renumbers. Returns 0, or 1 when either is null.
int InsertMeasuresBefore(CSong& song, MeasureRec* pChain, MeasureRec* pTarget);

// Links a note at the end of the measure's note list and makes the measure its owner.
void AppendNote(MeasureRec* pMeasure, NoteRec* pNote);

// Frees every note of the measure. Returns 1 when a note was freed, else 0 (the document's
// form of this operation marks the document changed on 1).
int FreeMeasureNotes(MeasureRec* pMeasure);

// Frees a detached chain of measures and their notes.
void FreeMeasureChain(MeasureRec* pChain);

// Frees all measures and notes and leaves the list empty. Returns 0.
int FreeSong(CSong& song);
