// Judging a learner's note-ons against the practised key-downs of a small two-hand song.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "playback/PracticeJudge.h"
#include "song/SongModel.h"

namespace {

constexpr int32_t Q = TICKS_PER_QUARTER;
constexpr int64_t MS = 1000;

void AddNote(MeasureRec* m, int32_t pitch, int32_t onset, int32_t length, uint8_t hand) {
    auto* n = new NoteRec{};
    n->pitch = pitch;
    n->onset = onset;
    n->length = length;
    n->hand = hand;
    n->finger = static_cast<uint8_t>(1 + pitch % 5);
    AppendNote(m, n);
}

// Two 4/4 measures at 120 a minute (a quarter is 500 ms). Right hand: quarters C D E F | G A B C.
// Left hand: the chord C3 E3 held over measure 1, then G2 struck twice an eighth (250 ms) apart,
// so that the two strikes' windows are cut to 125 ms.
void MakeSong(CSong& song) {
    AppendMeasure(song);
    AppendMeasure(song);
    MeasureRec* m1 = song.m_pFirstMeasure;
    MeasureRec* m2 = m1->next;
    const int32_t aRight1[] = {60, 62, 64, 65}, aRight2[] = {67, 69, 71, 72};
    for (int i = 0; i < 4; ++i) {
        AddNote(m1, aRight1[i], i * Q, Q, 0);
        AddNote(m2, aRight2[i], i * Q, Q, 0);
    }
    AddNote(m1, 48, 0, 4 * Q, 1);
    AddNote(m1, 52, 0, 4 * Q, 1);
    AddNote(m2, 43, 0, Q / 2, 1);
    AddNote(m2, 43, Q / 2, Q / 2, 1);
    song.m_nTempo = 120;
}

using Edit = std::function<void(std::vector<PlayedNote>&)>;

// The note-on at time t ms of the given pitch.
PlayedNote* Find(std::vector<PlayedNote>& played, int32_t pitch, int64_t tMs) {
    for (PlayedNote& p : played)
        if (p.pitch == pitch && p.timeUs == tMs * MS)
            return &p;
    ADD_FAILURE() << "no note " << pitch << " at " << tMs;
    static PlayedNote none;
    return &none;
}

struct JudgeCase {
    std::string name;
    uint32_t uHands;
    int32_t nSpeed;
    JudgeMode mode;
    Edit edit; // turns the song's own key-downs (at the case's speed) into the learner's
    int correct, early, late, missed, wrong;
    std::vector<int> aWrongByMeasure; // measures 1 and 2
    double dMeanOffsetMs;
};

class PracticeJudgeTable : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(PracticeJudgeTable, CountsEachVerdict) {
    const JudgeCase& c = GetParam();
    CSong song;
    MakeSong(song);
    const PracticeSong practice = CollectPracticeNotes(song, c.uHands, 120, c.nSpeed);
    std::vector<PlayedNote> played;
    for (const PracticeNote& n : practice.notes)
        played.push_back({n.timeUs, n.pitch});
    if (c.edit)
        c.edit(played);

    const JudgeResult r = JudgePerformance(practice, played, c.mode);
    EXPECT_EQ(r.total.correct, c.correct);
    EXPECT_EQ(r.total.early, c.early);
    EXPECT_EQ(r.total.late, c.late);
    EXPECT_EQ(r.total.missed, c.missed);
    EXPECT_EQ(r.total.wrong, c.wrong);
    EXPECT_NEAR(r.total.MeanOffsetMs(), c.dMeanOffsetMs, 1e-9);
    const int nAll = c.correct + c.early + c.late + c.missed + c.wrong;
    EXPECT_DOUBLE_EQ(r.total.Accuracy(), 100.0 * c.correct / nAll);
    ASSERT_EQ(r.measures.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(r.measures[m].measure, static_cast<int32_t>(m + 1));
        EXPECT_EQ(r.measures[m].wrong, c.aWrongByMeasure[m]) << "measure " << m + 1;
    }
}

const JudgeCase kCases[] = {
    {"EqualToTheSong",
     PRACTISE_BOTH,
     100,
     JudgeMode::PlayAlong,
     nullptr,
     12,
     0,
     0,
     0,
     0,
     {0, 0},
     0.0},
    {"AllLateButTheFirst",
     PRACTISE_RIGHT,
     100,
     JudgeMode::PlayAlong,
     [](std::vector<PlayedNote>& p) {
         for (PlayedNote& n : p)
             if (n.timeUs > 0)
                 n.timeUs += 150 * MS;
     },
     1,
     0,
     7,
     0,
     0,
     {0, 0},
     7 * 150.0 / 8},
    {"MissingNote",
     PRACTISE_BOTH,
     100,
     JudgeMode::PlayAlong,
     [](std::vector<PlayedNote>& p) {
         PlayedNote* n = Find(p, 64, 1000);
         p.erase(p.begin() + (n - p.data()));
     },
     11,
     0,
     0,
     1,
     0,
     {0, 0},
     0.0},
    // The wrong key counts in the measure it falls in.
    {"WrongPitch",
     PRACTISE_BOTH,
     100,
     JudgeMode::PlayAlong,
     [](std::vector<PlayedNote>& p) { Find(p, 69, 2500)->pitch = 70; },
     11,
     0,
     0,
     1,
     1,
     {0, 1},
     0.0},
    // A chord rolled over 40 ms is still struck together.
    {"ChordSpreadOver40Ms",
     PRACTISE_BOTH,
     100,
     JudgeMode::PlayAlong,
     [](std::vector<PlayedNote>& p) {
         Find(p, 52, 0)->timeUs = 20 * MS;
         Find(p, 60, 0)->timeUs = 40 * MS;
     },
     12,
     0,
     0,
     0,
     0,
     {0, 0},
     60.0 / 12},
    // G2 at 2000 and 2250 ms, played at 2130 and 2350: the first strike's window ends at
    // 2125, so it is missed; the second takes the nearer 2350 (100 ms late) and 2130 is wrong.
    {"RepeatedPitchWindowCut",
     PRACTISE_LEFT,
     100,
     JudgeMode::PlayAlong,
     [](std::vector<PlayedNote>& p) {
         Find(p, 43, 2000)->timeUs = 2130 * MS;
         Find(p, 43, 2250)->timeUs = 2350 * MS;
     },
     2,
     0,
     1,
     1,
     1,
     {0, 1},
     100.0 / 3},
    // At half speed the song's own times double: G4 of measure 2 is due at 4 s.
    {"HalfSpeed",
     PRACTISE_BOTH,
     50,
     JudgeMode::PlayAlong,
     [](std::vector<PlayedNote>& p) {
         Find(p, 67, 4000);
         Find(p, 62, 1000)->timeUs += 60 * MS;
     },
     12,
     0,
     0,
     0,
     0,
     {0, 0},
     60.0 / 12},
    // Waiting, only the keys count: late strikes are correct and carry no offset.
    {"WaitModeIgnoresTiming",
     PRACTISE_RIGHT,
     100,
     JudgeMode::Wait,
     [](std::vector<PlayedNote>& p) {
         for (PlayedNote& n : p)
             n.timeUs += 150 * MS;
         p.push_back({2000 * MS, 66});
     },
     8,
     0,
     0,
     0,
     1,
     {0, 1},
     0.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PracticeJudgeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(PracticeJudge, CollectsHandFingerAndMeasureOfEachKeyDown) {
    CSong song;
    MakeSong(song);
    const PracticeSong p = CollectPracticeNotes(song, PRACTISE_LEFT, 120, 100, 1);
    ASSERT_EQ(p.notes.size(), 4u);
    EXPECT_EQ(p.notes[2].timeUs, 2000 * MS);
    EXPECT_EQ(p.notes[2].pitch, 43 + 12);
    EXPECT_EQ(p.notes[2].measure, 2);
    EXPECT_EQ(p.notes[2].hand, 1);
    EXPECT_EQ(p.notes[2].finger, 1 + 43 % 5);
    ASSERT_EQ(p.measures.size(), 2u);
    EXPECT_EQ(p.measures[1].startUs, 2000 * MS);
    // An unusable tempo gives nothing to practise rather than a division by zero.
    EXPECT_TRUE(CollectPracticeNotes(song, PRACTISE_BOTH, 0, 100).notes.empty());
    EXPECT_TRUE(CollectPracticeNotes(song, PRACTISE_BOTH, 70000, 100).notes.empty());
}

} // namespace
