/*
 * Builds songs whose measures can be told apart, applies delete, insert, copy and move edits
 * through CMelvoraDoc, and checks the order of the measures that result. After each edit it also
 * checks that the measure and note lists are well formed, that the document reset its current
 * measure and flagged a recompile, and how link and glide chains crossing bar lines are kept or
 * cut. MakeSong and Records must run before the edit, because Order marks copies by comparing
 * against the records that existed beforehand.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/MelvoraDoc.h"
#include "song/MeasureEditing.h"
#include "song/NoteRules.h"

namespace {

// A song of n measures, measure i with settings of its own and one note whose `reserved`
// field carries i, so that every measure can be recognised after an edit.
void MakeSong(CMelvoraDoc& doc, int n) {
    // Tops up whatever measures the document starts with until there are n.
    while (CountMeasures(doc.m_song) < n)
        AppendMeasure(doc.m_song);
    for (MeasureRec* m = doc.m_song.m_pFirstMeasure; m; m = m->next) {
        // Settings derive from the measure number so neighbours differ: measure 3 gets beatCount
        // 3, keyKind 1, keyCount 3 and clef 3.
        m->beatCount = m->number;
        m->keyKind = m->number % 2 ? 1 : -1;
        m->keyCount = m->number % 8;
        m->clef = static_cast<uint8_t>(m->number % 4);
        auto* note = new NoteRec{};
        // The reserved field tags the note with its measure's original number, which Order prints.
        note->reserved = m->number;
        note->onset = 0;
        note->length = 72;
        AppendNote(m, note);
    }
}

// The song as text: each measure by the tag of its first note, a prime for a copy (a record
// that was not in the song before), "new" for a measure without notes.
std::string Order(const CMelvoraDoc& doc, const std::set<const MeasureRec*>& before) {
    std::string s;
    for (const MeasureRec* m = doc.m_song.m_pFirstMeasure; m; m = m->next) {
        if (!s.empty())
            s += ' ';
        s += m->firstNote ? std::to_string(m->firstNote->reserved) : "new";
        // Copies are detected by pointer identity against the snapshot; measures without notes
        // print as "new" and never get a prime.
        if (m->firstNote && !before.count(m))
            s += '\'';
    }
    return s;
}

// Snapshot of measure addresses, taken before an edit so that Order can tell copies from
// originals.
std::set<const MeasureRec*> Records(const CMelvoraDoc& doc) {
    std::set<const MeasureRec*> set;
    for (const MeasureRec* m = doc.m_song.m_pFirstMeasure; m; m = m->next)
        set.insert(m);
    return set;
}

// Links both ways, numbers 1..N, notes owned by their measure.
void ExpectWellFormed(const CMelvoraDoc& doc) {
    ASSERT_NE(doc.m_song.m_pFirstMeasure, nullptr);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->prev, nullptr);
    int32_t number = 1;
    // Numbers must run 1, 2, 3 … without gaps after every edit, so every edit must renumber.
    for (const MeasureRec* m = doc.m_song.m_pFirstMeasure; m; m = m->next, ++number) {
        EXPECT_EQ(m->number, number);
        if (m->next) {
            EXPECT_EQ(m->next->prev, m);
        }
        // Each note's prev must be the note walked before it, and the measure's lastNote must be
        // the final note.
        const NoteRec* last = nullptr;
        for (const NoteRec* p = m->firstNote; p; p = p->next) {
            EXPECT_EQ(p->measure, m);
            EXPECT_EQ(p->prev, last);
            last = p;
        }
        EXPECT_EQ(m->lastNote, last);
    }
}

struct EditCase {
    const char* name;
    int measures;
    char op; // D delete, I insert, C copy, M move
    int32_t first, last, target;
    const char* order;
};

// Delete ignores target, and insert ignores first and last.
void Apply(CMelvoraDoc& doc, const EditCase& c) {
    switch (c.op) {
    case 'D':
        doc.DeleteMeasures(c.first, c.last);
        break;
    case 'I':
        doc.InsertMeasure(c.target);
        break;
    case 'C':
        doc.CopyMeasuresTo(c.first, c.last, c.target);
        break;
    default:
        doc.MoveMeasuresTo(c.first, c.last, c.target);
        break;
    }
}

class MeasureEdit : public ::testing::TestWithParam<EditCase> {};

} // namespace

TEST_P(MeasureEdit, GivesTheOrderAndFinishesAtMeasureOne) {
    const EditCase& c = GetParam();
    CMelvoraDoc doc;
    MakeSong(doc, c.measures);
    // The current measure is set to the last one and the compile flag is cleared, so the test can
    // see that the edit resets both.
    doc.m_pCurMeasure = FindMeasure(doc.m_song, c.measures);
    doc.m_bNeedsCompile = 0;
    const auto before = Records(doc);
    Apply(doc, c);
    EXPECT_EQ(Order(doc, before), c.order);
    ExpectWellFormed(doc);
    EXPECT_EQ(doc.m_pCurMeasure, doc.m_song.m_pFirstMeasure);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_bNeedsCompile, 1);
}

// Targets name a measure by its number before the edit, and the range lands in front of it: moving
// 2..3 before 6 gives "1 4 5 2 3 6 …", and moving 2..3 before 4 changes nothing. Copying 2..4 into
// its own range copies the original 2, 3 and 4.
INSTANTIATE_TEST_SUITE_P(
    Orders, MeasureEdit,
    ::testing::Values(EditCase{"DeleteAll", 5, 'D', 1, 5, 0, "new"},
                      EditCase{"DeleteLast", 5, 'D', 5, 5, 0, "1 2 3 4"},
                      EditCase{"DeleteFirst", 5, 'D', 1, 1, 0, "2 3 4 5"},
                      EditCase{"DeleteMiddle", 5, 'D', 2, 3, 0, "1 4 5"},
                      EditCase{"InsertBeforeFirst", 3, 'I', 0, 0, 1, "new 1 2 3"},
                      EditCase{"InsertBeforeLast", 5, 'I', 0, 0, 5, "1 2 3 4 new 5"},
                      EditCase{"CopyIntoItsOwnRange", 5, 'C', 2, 4, 3, "1 2 2' 3' 4' 3 4 5"},
                      EditCase{"CopyBeforeFirst", 3, 'C', 3, 3, 1, "3' 1 2 3"},
                      EditCase{"MoveForward", 10, 'M', 2, 3, 6, "1 4 5 2 3 6 7 8 9 10"},
                      EditCase{"MoveBack", 10, 'M', 6, 8, 2, "1 6 7 8 2 3 4 5 9 10"},
                      EditCase{"MoveLastToFront", 5, 'M', 4, 5, 1, "4 5 1 2 3"},
                      EditCase{"MoveInPlace", 5, 'M', 2, 3, 4, "1 2 3 4 5"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Deleting every measure must leave a single empty measure in 4/4 with key 0 and clef 0, not the
// settings of any deleted measure.
TEST(MeasureEditing, DeletingEveryMeasureLeavesOneDefaultMeasure) {
    CMelvoraDoc doc;
    MakeSong(doc, 4);
    doc.DeleteMeasures(1, 4);
    ASSERT_EQ(CountMeasures(doc.m_song), 1);
    const MeasureRec* m = doc.m_song.m_pFirstMeasure;
    EXPECT_EQ(m->number, 1);
    EXPECT_EQ(m->beatUnit, 4);
    EXPECT_EQ(m->beatCount, 4);
    EXPECT_EQ(m->keyKind, 0);
    EXPECT_EQ(m->keyCount, 0);
    EXPECT_EQ(m->clef, 0);
    EXPECT_EQ(m->firstNote, nullptr);
}

TEST(MeasureEditing, AnInsertedMeasureTakesTheSettingsOfTheMeasureInFrontOfIt) {
    for (int32_t target : {1, 5}) {
        CMelvoraDoc doc;
        MakeSong(doc, 6);
        // Before measure 1 the old measure 1 gives the settings, elsewhere the one in front.
        const MeasureRec* src = FindMeasure(doc.m_song, target == 1 ? 1 : target - 1);
        const int32_t beatCount = src->beatCount, keyKind = src->keyKind, keyCount = src->keyCount,
                      clef = src->clef;
        doc.InsertMeasure(target);
        const MeasureRec* m = FindMeasure(doc.m_song, target);
        EXPECT_EQ(m->firstNote, nullptr);
        EXPECT_EQ(m->beatCount, beatCount) << target;
        EXPECT_EQ(m->keyKind, keyKind) << target;
        EXPECT_EQ(m->keyCount, keyCount) << target;
        EXPECT_EQ(m->clef, clef) << target;
        EXPECT_EQ(CountMeasures(doc.m_song), 7);
    }
}

TEST(MeasureEditing, CopiesAreIndependentOfTheirSources) {
    CMelvoraDoc doc;
    MakeSong(doc, 4);
    MeasureRec* source = FindMeasure(doc.m_song, 2);
    // An extra note with finger, staccato and onset set, to check that copies carry these fields.
    auto* extra = new NoteRec{};
    extra->onset = 144;
    extra->length = 36;
    extra->finger = 3;
    extra->staccato = 1;
    AppendNote(source, extra);
    MeasureRec* empty = FindMeasure(doc.m_song, 3);
    // Measure 3 is emptied so that copying 2..3 also covers a measure with no notes.
    FreeMeasureNotes(doc, empty);
    // Copies 2..3 before measure 1: the new measure 1 copies the old 2, and the new measure 2
    // copies the emptied 3.
    doc.CopyMeasuresTo(2, 3, 1);

    MeasureRec* copy = FindMeasure(doc.m_song, 1);
    ASSERT_NE(copy, source);
    ASSERT_EQ(CountNotes(copy), 2);
    EXPECT_EQ(copy->beatCount, source->beatCount);
    EXPECT_EQ(copy->lastNote->finger, 3);
    EXPECT_EQ(copy->lastNote->staccato, 1);
    EXPECT_EQ(copy->lastNote->onset, 144);
    EXPECT_EQ(copy->lastNote->measure, copy);
    EXPECT_EQ(copy->next->firstNote, nullptr) << "an empty measure gives an empty copy";

    // Deleting a note of the copy leaves the source untouched, and the other way round.
    doc.m_pCurMeasure = copy;
    // The current measure is set to the note's own measure before each DeleteNote.
    DeleteNote(doc, copy->lastNote);
    EXPECT_EQ(CountNotes(source), 2);
    doc.m_pCurMeasure = source;
    DeleteNote(doc, source->firstNote);
    EXPECT_EQ(CountNotes(copy), 1);
    // After both deletions the copy keeps only its tagged note from the old measure 2.
    EXPECT_EQ(copy->firstNote->reserved, 2);
}

namespace {

// Every chain number that leads over a bar line meets its continuation, and every
// continuation has its start in the measure in front.
void ExpectChainsConsistent(const CMelvoraDoc& doc) {
    // A positive number starts chain n and -n continues it in the next measure. A start needs
    // either a second note with that number in its own measure or a continuation just after it.
    for (const MeasureRec* m = doc.m_song.m_pFirstMeasure; m; m = m->next)
        for (auto field : {&NoteRec::linkNo, &NoteRec::glideNo})
            for (const NoteRec* p = m->firstNote; p; p = p->next) {
                const int8_t n = p->*field;
                if (n < 0) {
                    bool found = false;
                    // A continuation is valid only if the previous measure holds the matching
                    // positive number.
                    for (const NoteRec* q = m->prev ? m->prev->firstNote : nullptr; q; q = q->next)
                        found |= q->*field == -n;
                    EXPECT_TRUE(found) << "measure " << m->number << " continues " << int(n);
                } else if (n > 0) {
                    int count = 0;
                    for (const NoteRec* q = m->firstNote; q; q = q->next)
                        count += q->*field == n;
                    bool continued = false;
                    for (const NoteRec* q = m->next ? m->next->firstNote : nullptr; q; q = q->next)
                        continued |= q->*field == -n;
                    EXPECT_TRUE(count > 1 || continued)
                        << "measure " << m->number << " lone chain note " << int(n);
                }
            }
}

// Chains over two bar lines of a 5-measure song: a link from measure 2 into two notes of
// measure 3, and a glissando from measure 4 into measure 5.
void MakeChainedSong(CMelvoraDoc& doc) {
    MakeSong(doc, 5);
    auto chainNote = [](MeasureRec* m, int32_t onset, int8_t link, int8_t glide) {
        auto* note = new NoteRec{};
        note->onset = onset;
        note->length = 72;
        note->linkNo = link;
        note->glideNo = glide;
        AppendNote(m, note);
    };
    chainNote(FindMeasure(doc.m_song, 2), 216, 1, 0);
    chainNote(FindMeasure(doc.m_song, 3), 72, -1, 0);
    chainNote(FindMeasure(doc.m_song, 3), 144, -1, 0);
    // Measure 3's tagged note also continues link 1, so measure 3 ends up holding three
    // continuation notes.
    FindMeasure(doc.m_song, 3)->firstNote->linkNo = -1; // the measure's own note starts the chain
    chainNote(FindMeasure(doc.m_song, 4), 216, 0, 1);
    chainNote(FindMeasure(doc.m_song, 5), 72, 0, -1);
}

} // namespace

// Each edit removes or separates one of the chained bar lines, for example deleting 3 leaves the
// link from 2 without a continuation. Consistency is checked before and after.
TEST(MeasureEditing, ChainsOverABarLineTheEditRemovesAreCut) {
    const EditCase cases[] = {
        {"", 5, 'D', 3, 3, 0, ""}, {"", 5, 'D', 2, 2, 0, ""}, {"", 5, 'I', 0, 0, 3, ""},
        {"", 5, 'C', 2, 3, 5, ""}, {"", 5, 'C', 3, 3, 1, ""}, {"", 5, 'M', 3, 4, 1, ""},
        {"", 5, 'M', 1, 2, 5, ""}, {"", 5, 'M', 4, 5, 2, ""}, {"", 5, 'D', 5, 5, 0, ""},
    };
    for (const EditCase& c : cases) {
        CMelvoraDoc doc;
        MakeChainedSong(doc);
        ExpectChainsConsistent(doc);
        Apply(doc, c);
        SCOPED_TRACE(std::string(1, c.op) + " " + std::to_string(c.first) + ".." +
                     std::to_string(c.last) + " @" + std::to_string(c.target));
        ExpectWellFormed(doc);
        ExpectChainsConsistent(doc);
    }
}

TEST(MeasureEditing, ChainsWhoseBarLineStaysAreKept) {
    CMelvoraDoc doc;
    MakeChainedSong(doc);
    // The old measure 2 becomes measure 1 and still ends with the note that starts link 1.
    doc.DeleteMeasures(1, 1); // bar lines 2|3 and 4|5 stay
    EXPECT_EQ(FindMeasure(doc.m_song, 1)->lastNote->linkNo, 1);
    EXPECT_EQ(FindMeasure(doc.m_song, 3)->lastNote->glideNo, 1);
    EXPECT_EQ(FindMeasure(doc.m_song, 4)->lastNote->glideNo, -1);

    // Cutting the link at 2|3: the two notes that continued it become a chain of their own,
    // the lone note in front loses its number.
    doc.InsertMeasure(2);
    EXPECT_EQ(FindMeasure(doc.m_song, 1)->lastNote->linkNo, 0);
    const MeasureRec* m = FindMeasure(doc.m_song, 3);
    std::vector<int32_t> links;
    for (const NoteRec* p = m->firstNote; p; p = p->next)
        links.push_back(p->linkNo);
    EXPECT_EQ(links, (std::vector<int32_t>{1, 1, 1}));
    ExpectChainsConsistent(doc);
}

TEST(MeasureEditing, MovingARangeToWhereItIsKeepsItsChains) {
    CMelvoraDoc doc;
    MakeChainedSong(doc);
    // Moving 3..4 in front of 5 leaves the order as it was, so no bar line changes and every chain
    // survives.
    doc.MoveMeasuresTo(3, 4, 5);
    EXPECT_EQ(FindMeasure(doc.m_song, 2)->lastNote->linkNo, 1);
    EXPECT_EQ(FindMeasure(doc.m_song, 3)->lastNote->linkNo, -1);
    EXPECT_EQ(FindMeasure(doc.m_song, 4)->lastNote->glideNo, 1);
    EXPECT_EQ(FindMeasure(doc.m_song, 5)->lastNote->glideNo, -1);
}
