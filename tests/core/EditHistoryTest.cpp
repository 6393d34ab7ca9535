/*
 * Checks that every kind of song edit becomes exactly one undo step: undo must restore the
 * serialized song byte for byte, and redo must bring back the edited bytes. The fixture builds a
 * four-measure song in one document, serializes it and loads those bytes into a second document,
 * so each test starts with an unmodified song and an empty history. Helpers such as InsertNote,
 * DeleteNote and the measure methods record their own step. Direct field changes are wrapped in a
 * CSongEdit object, and the change is recorded when that object leaves its scope. All comparisons
 * use SerializeSong, so only state that reaches the serialized bytes is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "document/CommandIds.h"
#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Follows next links nIndex times from the measure's first note and returns null if the measure
// doesn't exist or has too few notes, e.g. index 3 in a three-note measure.
NoteRec* NoteOf(CMelvoraDoc& doc, int32_t nMeasure, int nIndex) {
    MeasureRec* m = FindMeasure(doc.m_song, nMeasure);
    NoteRec* p = m ? m->firstNote : nullptr;
    for (int i = 0; p && i < nIndex; ++i) {
        p = p->next;
    }
    return p;
}

// Returns the first note in list order with that onset; unlike NoteOf it dereferences
// FindMeasure's result directly, so the measure must exist.
NoteRec* NoteAtOnset(CMelvoraDoc& doc, int32_t nMeasure, int32_t onset) {
    for (NoteRec* p = FindMeasure(doc.m_song, nMeasure)->firstNote; p; p = p->next) {
        if (p->onset == onset) {
            return p;
        }
    }
    return nullptr;
}

// InsertNote and the clef, key and time edits act on m_pCurMeasure, so each such edit calls this
// first.
void Show(CMelvoraDoc& doc, int32_t nMeasure) {
    doc.m_pCurMeasure = FindMeasure(doc.m_song, nMeasure);
}

// Four 4/4 measures with three notes each, the last note of measure 2 linked to the first of
// measure 3 (a chain across the bar line), fingers and hands on some notes.
void MakeSong(CMelvoraDoc& doc) {
    // Adds measures until there are four, whatever number a new document starts with.
    while (CountMeasures(doc.m_song) < 4) {
        AppendMeasure(doc.m_song);
    }
    for (int32_t m = 1; m <= 4; ++m) {
        Show(doc, m);
        for (int i = 0; i < 3; ++i) {
            // For i = 0, 1, 2 the onsets are 0, 216 and 72, each note 72 long; in measure 2 the
            // staff values are 120, 140 and 160. The note at 216 ends at 288, which is four beats
            // of 72.
            NoteRec* n = InsertNote(doc, 216 * (i % 2) + 72 * (i / 2), 100 + 20 * i + 10 * m, 72);
            // Fingers run from 0 to 3, so some notes are left with finger 0 for the fingering
            // cases to fill; only the third note of each measure gets hand 1.
            n->finger = static_cast<uint8_t>((m + i) % 4);
            n->hand = static_cast<uint8_t>(i == 2);
        }
    }
    // Measure 2's note at 216 ends at the bar line; measure 3 starts with a note at 0.
    ASSERT_EQ(LinkNotes(NoteAtOnset(doc, 2, 216), NoteAtOnset(doc, 3, 0), LINK_CHAIN), LINK_DONE);
}

class EditHistory : public ::testing::Test {
protected:
    // m_build is used only to produce the bytes; m_doc is loaded from them, so the tests never see
    // m_build's history or modified flag.
    void SetUp() override {
        MakeSong(m_build);
        m_initial = m_build.SerializeSong();
        m_doc.LoadSampleSong(m_initial, 12);
        ASSERT_EQ(CountMeasures(m_doc.m_song), 4);
        ASSERT_FALSE(m_doc.History().CanUndo());
        ASSERT_FALSE(m_doc.IsModified());
    }

    CMelvoraDoc m_build;
    CMelvoraDoc m_doc;
    // The baseline bytes that every full undo must reproduce.
    Bytes m_initial;
};

} // namespace

TEST_F(EditHistory, EveryKindOfEditUndoesAndRedoesAsOneStep) {
    struct Case {
        const char* name;
        EditKind kind;
        std::function<void(CMelvoraDoc&)> edit;
    };
    // In every CSongEdit here, a span of measures a to b is passed as a - 1 and b + 1, e.g.
    // measures 2 and 3 as 1, 4; appending after measure 4 passes 4, 4.
    const Case cases[] = {
        {"enter a note", EditKind::NoteEntry,
         [](CMelvoraDoc& d) {
             Show(d, 2);
             InsertNote(d, 144, 150, 36);
         }},
        {"enter a note sounding on into the next measure", EditKind::NoteEntry,
         [](CMelvoraDoc& d) {
             Show(d, 4);
             // 252 + 144 = 396, past the bar line at 288, so the note sounds past the end of its
             // measure.
             InsertNote(d, 252, 180, 144);
         }},
        {"delete a chained note", EditKind::NoteDelete,
         [](CMelvoraDoc& d) { DeleteNote(d, NoteAtOnset(d, 3, 0)); }},
        {"link across a bar line", EditKind::NoteLink,
         [](CMelvoraDoc& d) {
             CSongEdit edit(d, EditKind::NoteLink, 0, 2);
             // Measure 1's note at 216 ends on the bar line, where measure 2's note at 0 begins.
             ASSERT_EQ(LinkNotes(NoteAtOnset(d, 1, 216), NoteAtOnset(d, 2, 0), GLIDE_CHAIN),
                       LINK_DONE);
         }},
        {"separate a chain", EditKind::NoteLink,
         [](CMelvoraDoc& d) {
             CSongEdit edit(d, EditKind::NoteLink, 1, 4);
             ASSERT_EQ(LinkNotes(NoteAtOnset(d, 2, 216), NoteAtOnset(d, 3, 0), SEPARATE_CHAIN),
                       LINK_DONE);
         }},
        {"note dialog", EditKind::NoteSettings,
         [](CMelvoraDoc& d) {
             CSongEdit edit(d, EditKind::NoteSettings, 1, 3);
             NoteRec* n = NoteOf(d, 2, 2);
             n->finger = 5;
             n->hand = 0;
             n->octaveUp = 1;
             // Pitches are derived from the note's settings, so they are recomputed for the note's
             // measure after octaveUp changes.
             DerivePitches(d.m_song, n->measure);
         }},
        {"delete measures", EditKind::MeasureDelete,
         [](CMelvoraDoc& d) { d.DeleteMeasures(2, 3); }},
        {"delete every measure", EditKind::MeasureDelete,
         [](CMelvoraDoc& d) { d.DeleteMeasures(1, 4); }},
        {"insert a measure", EditKind::MeasureInsert, [](CMelvoraDoc& d) { d.InsertMeasure(3); }},
        {"copy measures", EditKind::MeasureCopy, [](CMelvoraDoc& d) { d.CopyMeasuresTo(2, 3, 2); }},
        {"move measures back", EditKind::MeasureMove,
         [](CMelvoraDoc& d) { d.MoveMeasuresTo(3, 4, 1); }},
        {"move a measure forward", EditKind::MeasureMove,
         [](CMelvoraDoc& d) { d.MoveMeasuresTo(1, 1, 4); }},
        {"clef", EditKind::Clef,
         [](CMelvoraDoc& d) {
             Show(d, 3);
             CSongEdit edit(d, EditKind::Clef, 2, 4);
             d.m_pCurMeasure->clef = 3;
             DerivePitches(d);
         }},
        {"key signature", EditKind::KeySignature,
         [](CMelvoraDoc& d) {
             Show(d, 1);
             CSongEdit edit(d, EditKind::KeySignature, 0, 2);
             d.m_pCurMeasure->keyKind = -1;
             d.m_pCurMeasure->keyCount = 3;
             DerivePitches(d);
         }},
        {"time signature", EditKind::TimeSignature,
         [](CMelvoraDoc& d) {
             Show(d, 4);
             CSongEdit edit(d, EditKind::TimeSignature, 3, 5);
             d.m_pCurMeasure->beatCount = 3;
         }},
        {"suggested fingering", EditKind::Fingering,
         [](CMelvoraDoc& d) { EXPECT_GT(SuggestDocFingering(d), 1); }},
        {"refingering every note", EditKind::Fingering,
         [](CMelvoraDoc& d) { EXPECT_GT(SuggestDocFingering(d, true), 1); }},
        {"append a measure", EditKind::MeasureAppend,
         [](CMelvoraDoc& d) {
             CSongEdit edit(d, EditKind::MeasureAppend, 4, 4);
             AppendMeasure(d.m_song);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case keeps the cases from seeing each other's history.
        CMelvoraDoc doc;
        doc.LoadSampleSong(m_initial, 12);
        c.edit(doc);
        const Bytes after = doc.SerializeSong();
        // An edit that changed nothing would make the undo checks pass trivially.
        ASSERT_NE(after, m_initial);
        ASSERT_EQ(doc.History().StepCount(), 1u);
        EXPECT_EQ(doc.History().UndoKind(), c.kind);
        EXPECT_TRUE(doc.IsModified());

        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.SerializeSong(), m_initial);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(doc.History().CanUndo());
        // The "delete every measure" case relies on undo leaving a current measure again.
        EXPECT_NE(doc.m_pCurMeasure, nullptr);

        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(doc.SerializeSong(), after);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(doc.History().CanRedo());
    }
}

TEST_F(EditHistory, AnEditThatChangesNothingRecordsNoStep) {
    {
        CSongEdit edit(m_doc, EditKind::Clef, 1, 4);
        // The flag is set inside the scope, yet with no song change the test expects neither a
        // step nor a modified document.
        m_doc.SetModifiedFlag();
    }
    EXPECT_FALSE(m_doc.History().CanUndo());
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(EditHistory, ModifiedFlagFollowsSaveUndoAndRedo) {
    ScratchDir dir("melvora-history");
    const std::string path = dir.File("song.mvr");
    Show(m_doc, 1);
    InsertNote(m_doc, 144, 150, 36);
    InsertNote(m_doc, 180, 170, 36);
    // The saved state is the song with both new notes in it.
    ASSERT_TRUE(m_doc.DoSave(path));
    EXPECT_FALSE(m_doc.IsModified());

    // This undo goes back past the saved state, and the redo returns to it.
    ASSERT_TRUE(m_doc.Undo());
    EXPECT_TRUE(m_doc.IsModified());
    ASSERT_TRUE(m_doc.Redo());
    EXPECT_FALSE(m_doc.IsModified()) << "redo came back to the saved song";

    // Undone past the save, then a new edit: the saved song can no longer come back.
    ASSERT_TRUE(m_doc.Undo());
    Show(m_doc, 2);
    // The new edit drops the redo branch, so the two-note saved state can no longer be reached.
    InsertNote(m_doc, 0, 130, 36);
    ASSERT_TRUE(m_doc.Undo());
    EXPECT_TRUE(m_doc.IsModified());

    // A change outside the history (the tempo) keeps the song modified through undo and redo.
    ASSERT_TRUE(m_doc.DoSave(path));
    m_doc.SetModifiedFlag();
    // Undo and redo land on the saved bytes again, but the test expects the flag to stay set.
    ASSERT_TRUE(m_doc.Undo());
    ASSERT_TRUE(m_doc.Redo());
    EXPECT_TRUE(m_doc.IsModified());

    // New and opening start a new history.
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    EXPECT_FALSE(m_doc.History().CanUndo());
    EXPECT_FALSE(m_doc.History().CanRedo());
    InsertNote(m_doc, 0, 130, 36);
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_FALSE(m_doc.History().CanUndo());
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(EditHistory, UndoIsRefusedWhileTheKeyboardIsShown) {
    Show(m_doc, 1);
    InsertNote(m_doc, 144, 150, 36);
    // With the keyboard shown, undo is both disabled as a command and refused when called
    // directly; redo stays disabled because nothing has been undone.
    m_doc.m_bKeyboardView = 1;
    EXPECT_FALSE(m_doc.IsCommandEnabled(cmd::ID_EDIT_UNDO));
    EXPECT_FALSE(m_doc.Undo());
    m_doc.m_bKeyboardView = 0;
    EXPECT_TRUE(m_doc.IsCommandEnabled(cmd::ID_EDIT_UNDO));
    EXPECT_FALSE(m_doc.IsCommandEnabled(cmd::ID_EDIT_REDO));
}

TEST_F(EditHistory, UndoFindsItsNotesAfterCompilingReorderedThem) {
    Show(m_doc, 2);
    InsertNote(m_doc, 0, 60, 36); // the highest note, entered last
    RenumberNotes(m_doc.m_song);  // compiling orders every measure by pitch
    ASSERT_TRUE(m_doc.Undo());
    // The test expects three notes, none of them at staffY 60: undo must remove the inserted note
    // itself, not whichever note now sits in its list position.
    EXPECT_EQ(CountNotes(FindMeasure(m_doc.m_song, 2)), 3);
    for (const NoteRec* n = FindMeasure(m_doc.m_song, 2)->firstNote; n; n = n->next) {
        EXPECT_NE(n->staffY, 60);
    }
    ASSERT_TRUE(m_doc.Redo());
    EXPECT_EQ(CountNotes(FindMeasure(m_doc.m_song, 2)), 4);
}

TEST_F(EditHistory, LongRandomSequenceUndoesToTheStartAndRedoesToTheEnd) {
    // A fixed seed makes the 400 edits the same on every run.
    std::mt19937 rng(22);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Holds each distinct serialized state in order, starting with the loaded song.
    std::vector<Bytes> states{m_doc.SerializeSong()};
    for (int i = 0; i < 400; ++i) {
        const int32_t nMeasures = CountMeasures(m_doc.m_song);
        const int32_t m = 1 + pick(nMeasures);
        Show(m_doc, m);
        MeasureRec* pMeasure = m_doc.m_pCurMeasure;
        const int nNotes = CountNotes(pMeasure);
        // Cases 0 and 1 both insert, so inserting is twice as likely; case 7 falls through to
        // default.
        switch (pick(8)) {
        case 0:
        case 1:
            // Onsets are multiples of 18 from 0 to 270 and lengths run from 18 to 144, so some
            // notes run past the bar line.
            InsertNote(m_doc, 18 * pick(16), 40 + 10 * pick(40), 18 * (1 + pick(8)));
            break;
        case 2:
            if (nNotes > 0) {
                DeleteNote(m_doc, NoteOf(m_doc, m, pick(nNotes)));
            }
            break;
        case 3:
            if (nNotes > 0) {
                CSongEdit edit(m_doc, EditKind::NoteSettings, m - 1, m + 1);
                NoteRec* n = NoteOf(m_doc, m, pick(nNotes));
                n->finger = static_cast<uint8_t>(pick(6));
                n->hand = static_cast<uint8_t>(pick(2));
            }
            break;
        case 4:
            if (nNotes > 0 && pMeasure->next && pMeasure->next->firstNote) {
                CSongEdit edit(m_doc, EditKind::NoteLink, m - 1, m + 2);
                // pick(3) - 1 passes -1, 0 or 1 as the link kind; the result is ignored, and a
                // refused link simply changes nothing.
                LinkNotes(NoteOf(m_doc, m, pick(nNotes)), pMeasure->next->firstNote, pick(3) - 1);
            }
            break;
        case 5: {
            // nLast is m or m + 1, clamped to the last measure.
            const int32_t nLast = std::min(nMeasures, m + pick(2));
            // Deletion removes at most two measures and happens only with three or more, so at
            // least one measure always remains and pick(nMeasures) never gets 0.
            if (pick(2) == 0 || nMeasures < 3) {
                m_doc.CopyMeasuresTo(m, nLast, 1 + pick(nMeasures));
            } else {
                m_doc.DeleteMeasures(m, nLast);
            }
            break;
        }
        case 6: {
            const int32_t nTarget = 1 + pick(nMeasures);
            if (nTarget < m || nTarget > m + 1) { // not a move in place, which changes nothing
                m_doc.MoveMeasuresTo(m, m, nTarget);
            } else {
                m_doc.InsertMeasure(nTarget);
            }
            break;
        }
        default: {
            CSongEdit edit(m_doc, EditKind::KeySignature, m - 1, m + 1);
            pMeasure->keyKind = 1;
            pMeasure->keyCount = pick(8);
            DerivePitches(m_doc);
            break;
        }
        }
        const Bytes now = m_doc.SerializeSong();
        // Only edits that changed the bytes count as a new state, and the next assertion requires
        // that edits which changed nothing recorded no step.
        if (now != states.back()) {
            states.push_back(now);
        }
        ASSERT_EQ(m_doc.History().StepCount(), states.size() - 1) << "edit " << i;
    }
    ASSERT_GT(states.size(), 200u);
    // Undoes from the last state back to states[0], checking each state on the way.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(m_doc.Undo());
        ASSERT_EQ(m_doc.SerializeSong(), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_FALSE(m_doc.Undo());
    // After undoing everything the song equals the loaded bytes, so it must be unmodified.
    EXPECT_FALSE(m_doc.IsModified());
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(m_doc.Redo());
        ASSERT_EQ(m_doc.SerializeSong(), states[i]) << "redo to state " << i;
    }
    EXPECT_FALSE(m_doc.Redo());
}
