/*
 * Exercises a song's measure list: appending with copied settings, detaching, deep copying and
 * inserting chains, with the song renumbered from 1 after each change. Also covers how long a
 * measure is in ticks, the state of a new document and freeing the notes of a measure. The helpers
 * grow a song with AppendMeasure, list its numbers in chain order and check that each prev link
 * mirrors the next link before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/MelvoraDoc.h"
#include "song/SongModel.h"

namespace {

// Grows the song to n default measures.
void MakeMeasures(CSong& song, int n) {
    // A fresh CSong has no measures; each AppendMeasure adds one at the end.
    while (CountMeasures(song) < n)
        AppendMeasure(song);
}

std::vector<int32_t> Numbers(const CSong& song) {
    std::vector<int32_t> v;
    for (const MeasureRec* p = song.m_pFirstMeasure; p; p = p->next)
        v.push_back(p->number);
    return v;
}

// Checks the links of the measure list both ways.
void ExpectConsistent(const CSong& song) {
    // An ASSERT in a void helper returns from this helper only, not from the calling test.
    ASSERT_NE(song.m_pFirstMeasure, nullptr);
    EXPECT_EQ(song.m_pFirstMeasure->prev, nullptr);
    for (const MeasureRec* p = song.m_pFirstMeasure; p; p = p->next)
        if (p->next) {
            EXPECT_EQ(p->next->prev, p);
        }
}

// Sets only the onset; AppendNote links the note last in the measure.
NoteRec* AddNote(MeasureRec* m, int32_t onset) {
    auto* n = new NoteRec{};
    n->onset = onset;
    AppendNote(m, n);
    return n;
}

} // namespace

// A new document starts with one measure in 4/4 with no key and clef 0, which is its current
// measure, an entry length of 72 (a quarter of the 288-tick measure) and a compile pending.
TEST(SongModel, NewDocumentHasOneDefaultMeasure) {
    CMelvoraDoc doc;
    ASSERT_EQ(CountMeasures(doc.m_song), 1);
    const MeasureRec* m = doc.m_song.m_pFirstMeasure;
    EXPECT_EQ(doc.m_pCurMeasure, m);
    EXPECT_EQ(m->number, 1);
    EXPECT_EQ(m->beatUnit, 4);
    EXPECT_EQ(m->beatCount, 4);
    EXPECT_EQ(m->keyKind, 0);
    EXPECT_EQ(m->keyCount, 0);
    EXPECT_EQ(m->clef, 0);
    EXPECT_EQ(m->firstNote, nullptr);
    EXPECT_EQ(m->next, nullptr);
    EXPECT_EQ(doc.m_nEntryLength, 72);
    EXPECT_EQ(doc.m_bNeedsCompile, 1);
    EXPECT_EQ(doc.m_song.m_nProgram, 0);
}

// The cases fit 288 / unit × count, so 8/7 gives 36 × 7 = 252. A unit of 0 gives 0, and results
// beyond int32 are clamped: unit 1 with 2147483647 beats gives INT32_MAX, and unit -1 gives
// INT32_MIN.
TEST(SongModel, MeasureLengthDividesFirst) {
    struct Case {
        int32_t unit, count, ticks;
    } cases[] = {{4, 4, 288},
                 {4, 3, 216},
                 {8, 6, 216},
                 {2, 2, 288},
                 {8, 7, 252},
                 {0, 4, 0},
                 {1, 2147483647, 2147483647},
                 {-1, 2147483647, -2147483647 - 1}};
    for (const Case& c : cases) {
        MeasureRec m;
        m.beatUnit = c.unit;
        m.beatCount = c.count;
        EXPECT_EQ(MeasureLength(&m), c.ticks) << c.count << "/" << c.unit;
    }
}

TEST(SongModel, AppendCopiesSettingsOfLastMeasure) {
    CSong song;
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    m->beatCount = 3;
    m->keyKind = 1;
    m->keyCount = 2;
    m->clef = 2;
    AddNote(m, 0);
    // AppendMeasure returns 1 after adding a measure.
    EXPECT_EQ(AppendMeasure(song), 1);
    const MeasureRec* n = m->next;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->prev, m);
    EXPECT_EQ(n->number, 2);
    // beatUnit was never changed and is still copied; notes are not copied, so the song still
    // counts one note.
    EXPECT_EQ(n->beatUnit, 4);
    EXPECT_EQ(n->beatCount, 3);
    EXPECT_EQ(n->keyKind, 1);
    EXPECT_EQ(n->keyCount, 2);
    EXPECT_EQ(n->clef, 2);
    EXPECT_EQ(n->firstNote, nullptr);
    EXPECT_EQ(CountAllNotes(song), 1);
}

// Each bad range returns nullptr and leaves the song as it was: a start after the end, an end past
// the last measure, or a start of 0 when numbering starts at 1.
TEST(SongModel, DetachRefusesBadRanges) {
    CSong song;
    MakeMeasures(song, 3);
    EXPECT_EQ(DetachMeasures(song, 3, 2), nullptr);
    EXPECT_EQ(DetachMeasures(song, 1, 7), nullptr);
    EXPECT_EQ(DetachMeasures(song, 0, 2), nullptr);
    EXPECT_EQ(CopyMeasures(song, 3, 1), nullptr);
    EXPECT_EQ(Numbers(song), (std::vector<int32_t>{1, 2, 3}));
}

// Each case starts from six measures; left holds the song's numbers afterwards. Detaching every
// measure still leaves the song with one new measure.
TEST(SongModel, DetachRenumbersTheRest) {
    struct Case {
        int32_t a, b;
        std::vector<int32_t> left;
        int detached;
    } cases[] = {
        {3, 4, {1, 2, 3, 4}, 2}, // middle
        {1, 2, {1, 2, 3, 4}, 2}, // from the head
        {5, 6, {1, 2, 3, 4}, 2}, // up to the end
        {1, 6, {1}, 6},          // everything: one fresh measure remains
    };
    for (const Case& c : cases) {
        CSong song;
        MakeMeasures(song, 6);
        MeasureRec* old5 = FindMeasure(song, 5);
        MeasureRec* chain = DetachMeasures(song, c.a, c.b);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->prev, nullptr);
        EXPECT_EQ(chain->number, c.a) << "detached measures keep their numbers";
        int n = 0;
        for (MeasureRec* p = chain; p; p = p->next)
            ++n;
        EXPECT_EQ(n, c.detached);
        EXPECT_EQ(Numbers(song), c.left);
        ExpectConsistent(song);
        // After measures 3 and 4 are taken out, the old measure 5 moves up to number 3.
        if (c.a == 3) {
            EXPECT_EQ(old5->number, 3);
        }
        FreeMeasureChain(chain);
    }
}

// A copy of measures 1 to 3 is a new chain whose head has number 0 until it is inserted; its notes
// are new objects that point at the copied measure and keep linkNo and selected.
TEST(SongModel, InsertBeforeAndCopyAreDeep) {
    CSong song;
    MakeMeasures(song, 3);
    AddNote(FindMeasure(song, 1), 0)->linkNo = 1;
    AddNote(FindMeasure(song, 1), 72)->selected = 1;
    AddNote(FindMeasure(song, 3), 0);

    MeasureRec* copy = CopyMeasures(song, 1, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->number, 0);
    EXPECT_EQ(CountNotes(copy), 2);
    EXPECT_EQ(copy->firstNote->measure, copy);
    EXPECT_EQ(copy->firstNote->linkNo, 1);
    EXPECT_EQ(copy->lastNote->selected, 1);
    EXPECT_NE(copy->firstNote, song.m_pFirstMeasure->firstNote);
    EXPECT_EQ(copy->next->firstNote, nullptr) << "empty measure copies empty";
    EXPECT_EQ(copy->next->lastNote, nullptr);
    EXPECT_EQ(CountNotes(copy->next->next), 1);

    // InsertMeasuresBefore returns 1 and adds nothing for a null chain or a null target, and
    // returns 0 after inserting; inserted before the head, the copy becomes the head and all six
    // measures are renumbered.
    EXPECT_EQ(InsertMeasuresBefore(song, nullptr, song.m_pFirstMeasure), 1);
    EXPECT_EQ(InsertMeasuresBefore(song, copy, nullptr), 1);
    ASSERT_EQ(InsertMeasuresBefore(song, copy, song.m_pFirstMeasure), 0);
    EXPECT_EQ(song.m_pFirstMeasure, copy);
    EXPECT_EQ(Numbers(song), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    ExpectConsistent(song);
    EXPECT_EQ(CountAllNotes(song), 6);

    // The last measure, detached and inserted before measure 2, becomes the second measure with
    // number 2.
    MeasureRec* one = DetachMeasures(song, 6, 6);
    ASSERT_EQ(InsertMeasuresBefore(song, one, FindMeasure(song, 2)), 0);
    EXPECT_EQ(song.m_pFirstMeasure->next, one);
    EXPECT_EQ(Numbers(song), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    ExpectConsistent(song);
}

// Freeing the notes of an empty measure leaves the document unmodified and the compile flag clear;
// freeing two notes sets both and empties the first and last links.
TEST(SongModel, FreeMeasureNotesMarksOnlyWhenSomethingWasFreed) {
    CMelvoraDoc doc;
    doc.m_bNeedsCompile = 0;
    FreeMeasureNotes(doc, doc.m_song.m_pFirstMeasure);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_bNeedsCompile, 0);
    AddNote(doc.m_song.m_pFirstMeasure, 0);
    AddNote(doc.m_song.m_pFirstMeasure, 10);
    FreeMeasureNotes(doc, doc.m_song.m_pFirstMeasure);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_bNeedsCompile, 1);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->firstNote, nullptr);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->lastNote, nullptr);
}
