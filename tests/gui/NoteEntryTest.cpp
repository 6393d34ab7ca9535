// Note entry on the real frame: the entry tools on their tool bar, clicks on the score, the note
// and link dialogs, read back from the song and from the view's surface.
#include "ShellTestSupport.h"

#include "document/MelvoraDoc.h"
#include "document/SampleSong.h"
#include "song/NoteRules.h"
#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Texts.h"
#include "view/ScoreDrawing.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <tuple>

namespace {

class NoteEntryTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
    }
    CMelvoraView& View() { return *Frame().View(); }
    const QImage& Surface() { return View().Surface(); }

    // Presses the tool-bar button of a command, as a person would.
    void ClickTool(int nId) {
        QAction* action = Frame().Action(nId);
        ASSERT_NE(action, nullptr) << nId;
        QWidget* button = Frame().ToolBar(4)->widgetForAction(action);
        ASSERT_NE(button, nullptr) << nId;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool Checked(int nId) { return Frame().Action(nId)->isChecked(); }

    // The client point of a tick and a row of the score.
    QPoint At(int tick, int row) { return {g_nScoreLeft + tick, g_nScoreTop + row + 4}; }
    // The lowest y note entry accepts: row 580.
    QPoint Lowest(int tick) { return {g_nScoreLeft + tick, g_nScoreBottom}; }
    void Click(QPoint pt, Qt::KeyboardModifiers flags = {}) {
        QTest::mouseClick(&View(), Qt::LeftButton, flags, pt);
    }
    // What a widget gets from a double click: press, release, press, double click, release.
    void DoubleClick(QPoint pt) {
        QTest::mousePress(&View(), Qt::LeftButton, {}, pt);
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, pt);
        QTest::mousePress(&View(), Qt::LeftButton, {}, pt);
        QTest::mouseDClick(&View(), Qt::LeftButton, {}, pt);
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, pt);
    }
    void RightDrag(QPoint from, QPoint to) {
        QTest::mousePress(&View(), Qt::RightButton, {}, from);
        QTest::mouseRelease(&View(), Qt::RightButton, {}, to);
    }
    // Answers the next dialogs: the hook gets the dialog and returns its result.
    void AnswerDialogs(CTemplateDialog::ModalHook hook) {
        CTemplateDialog::SetModalHook(std::move(hook));
    }
    void TearDown() override {
        CTemplateDialog::SetModalHook({});
        ShellTest::TearDown();
    }
    static void Check(CTemplateDialog& d, int id) {
        d.ControlAs<QAbstractButton>(id)->setChecked(true);
    }
    MeasureRec& M() { return *Doc().m_pCurMeasure; }
    // A second measure after the current one, with the view on the first.
    MeasureRec& AddNextMeasure() {
        AppendMeasure(Doc().m_song);
        View().InvalidateErase();
        return *M().next;
    }
    // The notes of a measure as (onset, staffY, length) in list order.
    static std::vector<std::tuple<int, int, int>> Notes(const MeasureRec& m) {
        std::vector<std::tuple<int, int, int>> v;
        for (const NoteRec* n = m.firstNote; n; n = n->next) {
            v.emplace_back(n->onset, n->staffY, n->length);
        }
        return v;
    }
};

} // namespace

TEST_F(NoteEntryTest, AccidentalToolsRedrawOnlyTheRuler) {
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    EXPECT_EQ(Surface().pixel(L + 10, T - 20), qRgb(0, 255, 0));
    EXPECT_TRUE(Checked(cmd::ID_ACC_NONE));
    EXPECT_FALSE(Checked(cmd::ID_TRIPLET));

    // A note added behind the view's back shows only when the whole score is drawn again.
    InsertNote(Doc(), 0, 200, 72);
    ClickTool(cmd::ID_ACC_SHARP);
    EXPECT_EQ(Doc().m_nEntryAccidental, 1);
    EXPECT_EQ(Surface().pixel(L + 10, T - 20), qRgb(0, 255, 255));
    EXPECT_EQ(Surface().pixel(L + 10, T + 207), qRgb(255, 255, 255)); // not repainted
    EXPECT_TRUE(Checked(cmd::ID_ACC_SHARP));
    EXPECT_FALSE(Checked(cmd::ID_ACC_NONE));

    const struct {
        int id;
        int accidental;
        QRgb colour;
    } cases[] = {{cmd::ID_ACC_FLAT, -1, qRgb(0, 192, 0)},
                 {cmd::ID_ACC_NATURAL, 10, qRgb(255, 255, 0)},
                 {cmd::ID_ACC_NONE, 0, qRgb(0, 255, 0)}};
    for (const auto& c : cases) {
        ClickTool(c.id);
        EXPECT_EQ(Doc().m_nEntryAccidental, c.accidental);
        EXPECT_EQ(Surface().pixel(L + 10, T - 20), c.colour) << c.id;
        EXPECT_TRUE(Checked(c.id));
    }
    // A length tool repaints the whole view: the note shows now.
    ClickTool(cmd::ID_LEN_EIGHTH);
    EXPECT_EQ(Surface().pixel(L + 10, T + 207), qRgb(0, 255, 0));
}

TEST_F(NoteEntryTest, LengthAndTripletToolsChangeRulerAndGrid) {
    ClickTool(cmd::ID_LEN_CLEAR);
    ClickTool(cmd::ID_LEN_QUARTER);
    ClickTool(cmd::ID_LEN_EIGHTH);
    EXPECT_EQ(Doc().m_nEntryLength, 108);
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    EXPECT_EQ(Surface().pixel(L + 106, T - 20), qRgb(0, 255, 0));
    EXPECT_EQ(Surface().pixel(L + 107, T - 20), qRgb(0, 0, 0));

    ClickTool(cmd::ID_TRIPLET);
    EXPECT_TRUE(Checked(cmd::ID_TRIPLET));
    EXPECT_EQ(Doc().m_nEntrySum, 72);
    EXPECT_EQ(Doc().m_nEntryLength, 24);
    EXPECT_EQ(Surface().pixel(L + 48, T + 14), qRgb(239, 239, 239));
    EXPECT_EQ(Surface().pixel(L + 36, T + 14), qRgb(255, 255, 255));
    ClickTool(cmd::ID_TRIPLET);
    EXPECT_FALSE(Checked(cmd::ID_TRIPLET));
    EXPECT_EQ(Doc().m_nEntryLength, 72);

    // The keyboard display greys all eleven tools.
    Doc().m_bKeyboardView = 1;
    Frame().UpdateCommandUI();
    for (int id = cmd::ID_ACC_SHARP; id <= cmd::ID_TRIPLET; ++id) {
        EXPECT_FALSE(Frame().Action(id)->isEnabled()) << id;
    }
    ClickTool(cmd::ID_LEN_HALF);
    EXPECT_EQ(Doc().m_nEntryLength, 72);
}

TEST_F(NoteEntryTest, ClicksEnterOnTheGridAndDrawAtOnce) {
    // A note added behind the view's back stays unseen: a click draws only its own bar.
    InsertNote(Doc(), 200, 400, 36);
    Doc().m_bNeedsCompile = 0;
    Doc().SetModifiedFlag(false);
    Click(QPoint(g_nScoreLeft + 24, g_nScoreTop + 212));
    ASSERT_EQ(CountNotes(&M()), 2);
    const NoteRec* n = M().firstNote;
    EXPECT_EQ(std::make_tuple(n->onset, n->staffY, n->length, int(n->hand)),
              std::make_tuple(18, 210, 72, 0));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().m_bNeedsCompile, 1);
    EXPECT_EQ(Surface().pixel(g_nScoreLeft + 30, g_nScoreTop + 216), qRgb(0, 255, 0));
    EXPECT_EQ(Surface().pixel(g_nScoreLeft + 210, g_nScoreTop + 406), qRgb(255, 255, 255));

    // Triplet tool with entry length 24: the grid is 24.
    ClickTool(cmd::ID_LEN_CLEAR);
    ClickTool(cmd::ID_TRIPLET);
    ClickTool(cmd::ID_LEN_QUARTER);
    Click(QPoint(g_nScoreLeft + 24, g_nScoreTop + 152));
    EXPECT_EQ(M().firstNote->next->onset, 24); // after the note at onset 18
    EXPECT_EQ(M().firstNote->next->length, 24);
}

TEST_F(NoteEntryTest, CollisionsRefuseANote) {
    Click(At(18, 210));
    Click(At(18, 210)); // the same place
    Click(At(80, 210)); // still inside the first note
    EXPECT_EQ(CountNotes(&M()), 1);
    Click(At(90, 210)); // where the first note ends
    EXPECT_EQ(CountNotes(&M()), 2);

    // Clef pair 0: middle C in the bass staff (row 340) is the note at row 220 in the treble.
    Click(At(144, 220));
    Click(At(144, 340));
    EXPECT_EQ(CountNotes(&M()), 3);
    Click(At(144, 350)); // B3 beside it
    EXPECT_EQ(CountNotes(&M()), 4);
    for (NoteRec* n = M().firstNote; n; n = n->next) {
        if (n->staffY == 220) {
            n->octaveUp = 1; // sounds an octave higher: no longer in the way
        }
    }
    Click(At(144, 340));
    EXPECT_EQ(CountNotes(&M()), 5);
    for (const NoteRec* n = M().firstNote; n; n = n->next) {
        EXPECT_EQ(n->hand, n->staffY > 280 ? 1 : 0);
    }
}

TEST_F(NoteEntryTest, OverhangsOfTheMeasuresAround) {
    MeasureRec& second = AddNextMeasure();
    MeasureRec& first = M();
    // A note of the first measure overhanging 36 ticks into the second.
    Doc().m_pCurMeasure = &second;
    View().InvalidateErase();
    auto* held = new NoteRec{};
    held->onset = 252;
    held->length = 72;
    held->staffY = 200;
    AppendNote(&first, held);
    Click(At(27, 200));
    EXPECT_EQ(CountNotes(&second), 0);
    Click(At(36, 200));
    EXPECT_EQ(CountNotes(&second), 1);

    // Back in the first measure: a note may sound on into the next one, but not past its end,
    // not into a note there in the same place, and it must start before the bar line.
    Doc().m_pCurMeasure = &first;
    View().InvalidateErase();
    ClickTool(cmd::ID_LEN_HALF);
    ClickTool(cmd::ID_LEN_HALF); // 288
    Click(At(144, 100));
    Click(At(216, 200)); // would run into the second measure's note at tick 36 of row 200
    Click(At(288, 120)); // on the bar line
    EXPECT_EQ(Notes(first),
              (std::vector<std::tuple<int, int, int>>{{144, 100, 288}, {252, 200, 72}}));
    second.beatCount = 2; // a shorter next measure shortens what may reach into it
    Click(At(216, 60));
    EXPECT_EQ(std::get<2>(Notes(first)[1]), 216);
}

TEST_F(NoteEntryTest, RefusedPlacesAndShiftDelete) {
    const struct {
        QPoint pt;
        const char* why;
    } refused[] = {
        {QPoint(1, 1), "left of the measure"},
        {At(10, -10), "above the staff"},
        {At(10, 580), "below the lowest row"},
        {Lowest(10), "row 580 has no key with a bass clef below"},
        {At(10, 290), "the gap between the staves"},
    };
    for (const auto& c : refused) {
        Click(c.pt);
        EXPECT_EQ(CountNotes(&M()), 0) << c.why;
    }
    M().clef = 1; // treble below: row 580 is a key
    Click(Lowest(10));
    EXPECT_EQ(CountNotes(&M()), 1);

    Click(At(100, 100), Qt::ShiftModifier); // empty place: nothing
    EXPECT_EQ(CountNotes(&M()), 1);
    ClickTool(cmd::ID_LEN_CLEAR);
    Click(At(100, 100)); // no length: nothing
    EXPECT_EQ(CountNotes(&M()), 1);
    Click(Lowest(20), Qt::ShiftModifier); // deletes even with the length cleared
    EXPECT_EQ(CountNotes(&M()), 0);
}

TEST_F(NoteEntryTest, NoteDialogSetsTheNoteAndRefusesAnOctaveClash) {
    Click(At(0, 150)); // C5
    int nDialogs = 0;
    QPoint ptDialog;
    AnswerDialogs([&](CTemplateDialog& d) {
        ++nDialogs;
        ptDialog = d.pos();
        const NoteRec* n = M().firstNote->staffY == 220 ? M().firstNote : M().lastNote;
        EXPECT_EQ(n->selected, 1);
        EXPECT_EQ(Surface().pixel(At(5, 220) + QPoint(0, 2)), qRgb(0, 0, 255));
        Check(d, 111); // finger 3
        Check(d, 106); // left hand
        Check(d, 114); // staccato
        Check(d, 116); // octave up: C4 becomes C5, which sounds at the same time
        return d.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    });
    // A double click on an empty place enters a note and opens its dialog.
    const QPoint pt = At(5, 220);
    DoubleClick(pt);
    EXPECT_EQ(nDialogs, 1);
    EXPECT_EQ(ptDialog, View().mapToGlobal(pt + QPoint(0, 10)));
    ASSERT_EQ(CountNotes(&M()), 2);
    NoteRec* n = M().firstNote->staffY == 220 ? M().firstNote : M().lastNote;
    EXPECT_EQ(n->finger, 3);
    EXPECT_EQ(n->hand, 1);
    EXPECT_EQ(n->staccato, 1);
    EXPECT_EQ(n->octaveUp, 255);
    EXPECT_EQ(n->pitch, 60);
    EXPECT_EQ(n->selected, 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(Doc().IsModified());

    // Without the other note the octave goes up; Cancel changes nothing.
    DeleteNote(Doc(), n == M().firstNote ? M().lastNote : M().firstNote);
    View().InvalidateErase();
    DoubleClick(pt);
    EXPECT_EQ(M().firstNote->octaveUp, 1);
    EXPECT_EQ(M().firstNote->pitch, 72);
    AnswerDialogs([&](CTemplateDialog& d) {
        Check(d, 108);
        d.reject();
        return int(QDialog::Rejected);
    });
    DoubleClick(pt);
    EXPECT_EQ(M().firstNote->finger, 3);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(NoteEntryTest, DoubleClickOnACarriedNoteOpensItsOwnNote) {
    MeasureRec& second = AddNextMeasure();
    MeasureRec& first = M();
    Click(At(252, 200)); // quarter from tick 252: 36 ticks carried into the second measure
    ASSERT_EQ(CountNotes(&first), 1);
    Doc().m_pCurMeasure = &second;
    View().InvalidateErase();
    AnswerDialogs([&](CTemplateDialog& d) {
        Check(d, 113);
        return d.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    });
    DoubleClick(At(10, 200));
    EXPECT_EQ(CountNotes(&second), 0); // the first click did not enter a note over it
    EXPECT_EQ(first.firstNote->finger, 5);
}

TEST_F(NoteEntryTest, LinkingAcrossTheBarLine) {
    MeasureRec& second = AddNextMeasure();
    Click(At(216, 200));
    Click(At(144, 200));
    auto* next = new NoteRec{};
    next->staffY = 200;
    next->length = 144;
    AppendNote(&second, next);
    View().InvalidateErase();
    NoteRec* last = M().lastNote;
    ASSERT_EQ(last->onset, 216);

    int nChoice = 0;
    int nDialogs = 0;
    AnswerDialogs([&](CTemplateDialog& d) {
        ++nDialogs;
        if (nDialogs == 1) {
            EXPECT_EQ(next->selected, 1);
            EXPECT_EQ(last->selected, 1);
            EXPECT_EQ(Surface().pixel(At(288 + 10, 200) + QPoint(0, 2)), qRgb(0, 0, 255));
        }
        Check(d, 142 + nChoice);
        return d.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    });
    // To the next measure's note, drawn right of the bar line.
    Doc().m_bNeedsCompile = 0;
    RightDrag(At(230, 200), At(288 + 10, 200));
    EXPECT_EQ(nDialogs, 1);
    EXPECT_NE(last->linkNo, 0);
    EXPECT_EQ(next->linkNo, -last->linkNo);
    EXPECT_EQ(next->selected, 0);
    EXPECT_EQ(Doc().m_bNeedsCompile, 1);
    EXPECT_TRUE(m_boxes.empty());

    // Refusals are told by cause: already linked, not following, not joined.
    const struct {
        int choice;
        QPoint from, to;
        TextId text;
    } refusals[] = {
        {0, At(230, 200), At(298, 200), TextId::LinkAlreadyLinked},
        {1, At(150, 200), At(298, 200), TextId::LinkNotFollowing},
        {2, At(150, 200), At(230, 200), TextId::LinkNotJoined},
    };
    for (const auto& r : refusals) {
        nChoice = r.choice;
        m_boxes.clear();
        RightDrag(r.from, r.to);
        ASSERT_EQ(m_boxes.size(), 1u) << r.choice;
        EXPECT_EQ(m_boxes[0].text, Text(r.text));
    }

    // No dialog backwards, onto the same note, onto an empty place, or from a note deleted while
    // the button was held.
    nDialogs = 0;
    RightDrag(At(230, 200), At(150, 200));
    RightDrag(At(230, 200), At(240, 200));
    RightDrag(At(150, 200), At(100, 100));
    QTest::mousePress(&View(), Qt::RightButton, {}, At(150, 200));
    Click(At(150, 200), Qt::ShiftModifier);
    QTest::mouseRelease(&View(), Qt::RightButton, {}, At(230, 200));
    EXPECT_EQ(nDialogs, 0);
}

TEST_F(NoteEntryTest, EndToEndTheSampleSongsFirstTwoMeasures) {
    // The sample's settings: 3/4, one sharp.
    M().beatCount = 3;
    M().keyKind = 1;
    M().keyCount = 1;
    View().InvalidateErase();
    struct Entry {
        int onset, row, length, finger;
    };
    // Lengths are chosen with the tools; each note is clicked in, its finger set in its dialog.
    const std::vector<std::vector<Entry>> measures = {
        {{0, 140, 72, 5},
         {72, 180, 36, 1},
         {108, 170, 36, 2},
         {144, 160, 36, 3},
         {180, 150, 36, 4},
         {0, 370, 144, 5},
         {0, 350, 144, 3},
         {0, 330, 144, 1},
         {144, 360, 72, 4}},
        {{0, 140, 72, 5}, {72, 180, 72, 1}, {144, 180, 72, 1}, {0, 350, 216, 3}},
    };
    auto chooseLength = [this](int length) {
        ClickTool(cmd::ID_LEN_CLEAR);
        for (auto [ticks, id] : {std::pair{144, cmd::ID_LEN_HALF},
                                 {72, cmd::ID_LEN_QUARTER},
                                 {36, cmd::ID_LEN_EIGHTH}}) {
            while (length >= ticks) {
                ClickTool(id);
                length -= ticks;
            }
        }
    };
    int finger = 0;
    AnswerDialogs([&](CTemplateDialog& d) {
        Check(d, 108 + finger);
        return d.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    });
    for (size_t i = 0; i < measures.size(); ++i) {
        if (i > 0) {
            Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd); // appends measure 2
        }
        for (const Entry& e : measures[i]) {
            chooseLength(e.length);
            Click(At(e.onset + 2, e.row));
            finger = e.finger;
            DoubleClick(At(e.onset + 2, e.row));
        }
    }
    const QString path = m_dir.filePath(QStringLiteral("two.mvr"));
    ASSERT_TRUE(Doc().DoSave(QFile::encodeName(path).toStdString()));

    // The saved song, read back, holds the sample's first two measures note for note.
    CMelvoraDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(QFile::encodeName(path).toStdString()));
    CMelvoraDoc sample;
    sample.LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
    auto fields = [](const MeasureRec* m) {
        std::vector<std::tuple<int, int, int, int, int, int, int>> v;
        for (const NoteRec* n = m->firstNote; n; n = n->next) {
            v.emplace_back(n->onset, n->staffY, n->length, n->pitch, n->hand, n->finger,
                           n->accidental);
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    ASSERT_EQ(CountMeasures(saved.m_song), 2);
    const MeasureRec* a = saved.m_song.m_pFirstMeasure;
    const MeasureRec* b = sample.m_song.m_pFirstMeasure;
    for (int k = 0; k < 2; ++k, a = a->next, b = b->next) {
        EXPECT_EQ(fields(a), fields(b)) << "measure " << k + 1;
        EXPECT_EQ(std::tie(a->beatCount, a->beatUnit, a->keyKind, a->keyCount, a->clef),
                  std::tie(b->beatCount, b->beatUnit, b->keyKind, b->keyCount, b->clef));
    }
}
