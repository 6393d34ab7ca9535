// The note-entry tools' state: length sums capped at the measure, triplet snapping and clearing.
#include "document/EntryTools.h"
#include "document/MelvoraDoc.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The expected values of m_nEntrySum, m_nEntryLength and m_bTriplet after the step's action.
struct Step {
    int action; // ticks to add, 0 clear, -1 triplet toggle
    int sum, length, triplet;
};

// Dispatches each step by its action, then checks all three fields, so a failure names the case
// and the step.
void RunSteps(CMelvoraDoc& doc, const std::vector<Step>& steps, const char* name) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.action > 0) {
            AddEntryLength(doc, s.action);
        } else if (s.action == 0) {
            ClearEntryTools(doc);
        } else {
            ToggleTriplet(doc);
        }
        EXPECT_EQ(doc.m_nEntrySum, s.sum) << name << " step " << i;
        EXPECT_EQ(doc.m_nEntryLength, s.length) << name << " step " << i;
        EXPECT_EQ(doc.m_bTriplet, s.triplet) << name << " step " << i;
    }
}

} // namespace

// The caps are 72 ticks a beat: 288 in 4/4 and 216 in 3/4. With triplet on, the length is a third
// of the sum, and the sum snaps down. In the third case 108 becomes 72 with length 24, and a
// further 36 leaves it at 72. Turning triplet off restores length 72. In the last case, 36 + 144
// snaps to 144 with length 48.
TEST(EntryTools, LengthsAddUpAndTripletsSnap) {
    const struct {
        const char* name;
        int beatCount;
        std::vector<Step> steps;
    } cases[] = {
        {"dotted quarter", 4, {{0, 0, 0, 0}, {72, 72, 72, 0}, {36, 108, 108, 0}}},
        {"half capped in 4/4",
         4,
         {{0, 0, 0, 0}, {144, 144, 144, 0}, {144, 288, 288, 0}, {144, 288, 288, 0}}},
        {"half capped in 3/4", 3, {{0, 0, 0, 0}, {144, 144, 144, 0}, {144, 216, 216, 0}}},
        {"triplet rounds down and stays rounded",
         4,
         {{0, 0, 0, 0},
          {72, 72, 72, 0},
          {36, 108, 108, 0},
          {-1, 72, 24, 1},
          {36, 72, 24, 1},
          {-1, 72, 72, 0}}},
        {"triplet of a thirty-second", 4, {{0, 0, 0, 0}, {9, 9, 9, 0}, {-1, 9, 3, 1}}},
        {"triplet from nothing", 4, {{0, 0, 0, 0}, {-1, 0, 0, 1}, {72, 72, 24, 1}}},
        {"every triplet value",
         4,
         {{0, 0, 0, 0},
          {-1, 0, 0, 1},
          {18, 18, 6, 1},
          {18, 36, 12, 1},
          {144, 144, 48, 1},
          {144, 288, 96, 1},
          {0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        CMelvoraDoc doc;
        // The beat count sets the cap that AddEntryLength applies to the sum.
        doc.m_pCurMeasure->beatCount = c.beatCount;
        doc.m_nEntryAccidental = 1;
        RunSteps(doc, c.steps, c.name);
        EXPECT_EQ(doc.m_nEntryAccidental, 1) << c.name; // no tool here touches the accidental
    }
}
