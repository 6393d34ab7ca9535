// Judging a learner's playing against the song: the practised key-downs of the song on the run's
// clock, and one set of rules that matches the learner's note-ons to them.
//
// Every time is in microseconds on the run's clock: the song's time at the practice speed, as
// the sequencer plays it (the tempo's quarter note in whole milliseconds, half-speed sections,
// the speed scaling the rate), from the start of the song.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class CSong;

// The hands practised: bit (1 << hand) for each hand number (0 right, 1 left).
enum PracticeHands : uint32_t {
    PRACTISE_RIGHT = 1u << 0,
    PRACTISE_LEFT = 1u << 1,
    PRACTISE_BOTH = PRACTISE_RIGHT | PRACTISE_LEFT,
};

// One key-down the learner is to play.
struct PracticeNote {
    int64_t timeUs = 0;
    int32_t pitch = 0;   // MIDI note number, the song's octave shift applied
    int32_t measure = 0; // number of the measure it falls in
    uint8_t hand = 0;    // 0 right, 1 left
    uint8_t finger = 0;  // 0 none, 1-5
};

// Where a measure with notes starts on the run's clock.
struct PracticeMeasure {
    int64_t startUs = 0;
    int32_t measure = 0;
};

// The practised key-downs of a song in time order (stable: a chord keeps the song's order), and
// the start of every measure that has notes (of any hand), in time order.
struct PracticeSong {
    std::vector<PracticeNote> notes;
    std::vector<PracticeMeasure> measures;
};

// The key-downs of the chosen hands as the song compiler plays them, at nTempo quarter notes a
// minute and nSpeedPercent (held to the sequencer's 25-150 %), every pitch raised by
// 12 x nOctaveShift. Notes struck softly to continue a tie or a glissando, and the glissando's
// run, are not practised: the learner holds or slides them. Renumbers the song. An unusable
// tempo (one that gives no whole millisecond to the quarter note) gives an empty result.
PracticeSong CollectPracticeNotes(CSong& song, uint32_t uHands, int32_t nTempo,
                                  int32_t nSpeedPercent, int32_t nOctaveShift = 0);

// One of the learner's note-ons.
struct PlayedNote {
    int64_t timeUs = 0;
    int32_t pitch = 0;
};

// Play along judges timing; wait mode (the song's clock stands while it waits for the learner,
// so a struck key falls on the awaited onset) judges only whether each note was played.
enum class JudgeMode { PlayAlong, Wait };

enum class Verdict : uint8_t { Correct, Early, Late, Missed };

// Each practised key-down matches the learner's nearest unmatched note-on of its pitch within
// 250 ms on each side, a side cut to half the gap to the previous / next practised key-down of
// the same pitch where that is nearer; within 75 ms it is correct, further early or late.
inline constexpr int64_t kJudgeWindowUs = 250'000;
inline constexpr int64_t kJudgeCorrectUs = 75'000;

struct NoteJudgement {
    Verdict verdict = Verdict::Missed;
    int64_t offsetUs = 0; // played minus due; 0 when missed and in wait mode
    int32_t played = -1;  // index of the matching note-on, -1 when missed
};

// Counts of one measure, or of the whole run (measure 0).
struct JudgeCounts {
    int32_t measure = 0;
    int32_t correct = 0;
    int32_t early = 0;
    int32_t late = 0;
    int32_t missed = 0;
    int32_t wrong = 0;
    int64_t offsetSumUs = 0; // of the matched notes
    int32_t matched = 0;

    int32_t Practised() const { return correct + early + late + missed; }
    // Mean signed offset of the matched notes in ms (negative: early); 0 with none.
    double MeanOffsetMs() const;
    // correct / (practised + wrong) in percent; 0 when there is nothing to count.
    double Accuracy() const;
};

struct JudgeResult {
    std::vector<NoteJudgement> notes;  // one for each practised key-down, in the same order
    std::vector<int32_t> wrong;        // indices of the note-ons that matched nothing
    std::vector<JudgeCounts> measures; // measures with a practised or a wrong note, in order
    JudgeCounts total;
};

// Judges the learner's note-ons (in any order) against the practised key-downs. A wrong note
// counts in the measure whose start is the last at or before it (the first measure before the
// song starts).
JudgeResult JudgePerformance(const PracticeSong& song, std::span<const PlayedNote> played,
                             JudgeMode mode = JudgeMode::PlayAlong);

// The measures to practise next: the run's weakest measure (the lowest accuracy, the first of
// equals) with its neighbours on either side that are also below the run's accuracy, at most
// kWeakestRangeMeasures in all. {0, 0} when every measure was played without a fault.
inline constexpr int32_t kWeakestRangeMeasures = 4;
std::pair<int32_t, int32_t> WeakestMeasureRange(const JudgeResult& result);
