// The score as the file readers deliver it, before it becomes a song: measures with their time
// signature, key signature and clefs, and notes with their sounding pitch, onset and length on
// the song's grid (288 ticks to the whole note), staff, voice, finger and ties. What a reader
// had to approximate or leave out is counted in ImportNotices.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Limits on what an import accepts. Anything beyond them is refused, so that a hostile or
// broken file costs bounded memory and time.
inline constexpr uint64_t MAX_IMPORT_FILE_SIZE = 64u << 20;   // bytes of the file read
inline constexpr uint64_t MAX_IMPORT_XML_SIZE = 64u << 20;    // bytes of the score in an .mxl
inline constexpr uint64_t MAX_IMPORT_ZIP_ENTRIES = 10000;     // entries of an .mxl archive
inline constexpr uint64_t MAX_IMPORT_XML_ELEMENTS = 3000000;  // tags of a MusicXML document
inline constexpr uint64_t MAX_IMPORT_XML_MEMORY = 256u << 20; // bytes the XML parser may take
inline constexpr int32_t MAX_IMPORT_NOTES = 100000;           // notes of a score
inline constexpr int32_t MAX_IMPORT_MEASURES = 20000;         // measures of a score
inline constexpr int32_t MAX_IMPORT_PARTS = 64;               // parts of a MusicXML score
inline constexpr int32_t MAX_IMPORT_TRACKS = 1024;            // chunks of a MIDI file
inline constexpr int32_t MAX_IMPORT_MEASURE_NOTES = 4096;     // notes in one measure
inline constexpr int64_t MAX_IMPORT_SCORE_TICKS = 1LL << 31;  // length of the score in ticks

// Clefs of one staff.
enum class StaffClef : uint8_t { Treble, Bass };

struct ScoreMeasure {
    int64_t start = 0;     // ticks from the start of the score
    int32_t beatUnit = 4;  // time-signature denominator
    int32_t beatCount = 4; // time-signature numerator
    int32_t keyFifths = 0; // sharps (> 0) or flats (< 0)
    StaffClef upper = StaffClef::Treble;
    StaffClef lower = StaffClef::Bass;
};

// Hands of ScoreNote::hand.
inline constexpr int HAND_RIGHT = 0;
inline constexpr int HAND_LEFT = 1;
inline constexpr int HAND_UNKNOWN = -1; // to be split into hands

struct ScoreNote {
    int64_t onset = 0;  // ticks from the start of the score
    int32_t length = 0; // ticks
    int32_t pitch = 0;  // sounding MIDI note number
    int32_t hand = HAND_UNKNOWN;
    int32_t voice = 0;
    uint8_t finger = 0;    // 0 none, 1-5
    bool tieStart = false; // tied to the next note of the same pitch
    bool tieStop = false;  // tied from the previous note of the same pitch
    bool staccato = false;
    int8_t letter = -1; // written note letter C..B as 0..6, -1 when unknown
    int8_t alter = 0;   // written alteration of that letter
};

// What an import approximated or left out, counted by kind.
enum class ImportNotice : int {
    GraceNotesDropped,    // grace notes are not played
    TimingApproximated,   // notes whose onset or length was moved onto the song's grid
    PitchUnreachable,     // notes no staff position can give (outside the piano)
    TiesNotLinked,        // ties left unlinked: no chain number left in the measure
    TiesChained,          // ties held past the end of the next measure: link chains
    RepeatsWrittenOnce,   // 1 when the score has repeats: played once as written
    PartsMerged,          // parts merged and split into hands (no two-staff keyboard part)
    PartsIgnored,         // parts left out beside the keyboard part
    PercussionDropped,    // notes of percussion parts or the MIDI drum channel
    TempoChangesIgnored,  // tempo changes after the first tempo
    DuplicateNotesMerged, // notes sounding the same key at the same time
    LengthsShortened,     // notes longer than a song note can last
    ClefsApproximated,    // clefs other than treble and bass
    CueNotesSilent,       // cue notes: they take their time but are not played
    Count_
};

struct ImportNotices {
    std::array<int32_t, static_cast<size_t>(ImportNotice::Count_)> counts{};
    // The first measure (numbered from 1) of each kind counted with AddAt, 0 when none.
    std::array<int32_t, static_cast<size_t>(ImportNotice::Count_)> firstMeasures{};
    void Add(ImportNotice kind, int32_t n = 1) { counts[static_cast<size_t>(kind)] += n; }
    void AddAt(ImportNotice kind, int32_t measure) {
        Add(kind);
        int32_t& first = firstMeasures[static_cast<size_t>(kind)];
        first = first == 0 ? measure : std::min(first, measure);
    }
    int32_t FirstMeasure(ImportNotice kind) const {
        return firstMeasures[static_cast<size_t>(kind)];
    }
    void Set(ImportNotice kind) { counts[static_cast<size_t>(kind)] = 1; }
    int32_t Get(ImportNotice kind) const { return counts[static_cast<size_t>(kind)]; }
};

struct ImportScore {
    std::vector<ScoreMeasure> measures; // in order, each starting where the one before ends
    std::vector<ScoreNote> notes;       // in any order
    int32_t nTempo = 120;               // quarter notes per minute
    int32_t nProgram = 0;               // General MIDI program 0-127
    ImportNotices notices;
};

// Results of the readers and the importer. Every code but IMPORT_OK has a message text.
enum ImportResult : int {
    IMPORT_OK = 0,
    IMPORT_READ_FAILED = 1,    // the file cannot be read
    IMPORT_UNKNOWN_FORMAT = 2, // neither MusicXML nor a Standard MIDI File
    IMPORT_DAMAGED = 3,        // broken XML, zip or MIDI structure
    IMPORT_UNSUPPORTED = 4,    // a kind of score this program cannot take
    IMPORT_TOO_LARGE = 5,      // beyond one of the limits above
    IMPORT_NO_NOTES = 6,       // no note to play
};

// A refusal: the code and a detail for the message (a parser's words, a limit).
struct ImportError {
    int nCode = IMPORT_OK;
    std::string strDetail;
};
