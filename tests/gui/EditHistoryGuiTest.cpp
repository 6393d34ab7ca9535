// Undo and redo, finger digits in the score and moving through a piece, on the real frame.
#include "ShellTestSupport.h"
#include "document/MelvoraDoc.h"
#include "settings/MeasureRangeDialog.h"
#include "song/NoteRules.h"
#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Texts.h"
#include "view/GoToMeasureDialog.h"
#include "view/ScoreDrawing.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

// Start is followed by activating the window and waiting for it, so that the key clicks sent by
// Key reach the frame's shortcuts.
class EditHistoryGuiTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    void TearDown() override {
        // The modal hooks of these tests capture locals by reference, so the hook must not outlive
        // the test.
        CTemplateDialog::SetModalHook({});
        ShellTest::TearDown();
    }
    CMelvoraView& View() { return *Frame().View(); }
    const QImage& Surface() { return View().Surface(); }
    QPoint At(int tick, int row) { return {g_nScoreLeft + tick, g_nScoreTop + row + 4}; }
    void Click(QPoint pt) { QTest::mouseClick(&View(), Qt::LeftButton, {}, pt); }
    // The press and release before the double-click let the view see the first click as well.
    void DoubleClick(QPoint pt) {
        QTest::mousePress(&View(), Qt::LeftButton, {}, pt);
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, pt);
        QTest::mousePress(&View(), Qt::LeftButton, {}, pt);
        QTest::mouseDClick(&View(), Qt::LeftButton, {}, pt);
        QTest::mouseRelease(&View(), Qt::LeftButton, {}, pt);
    }
    // Keys go to the frame rather than the view, so the menu shortcuts are the ones that handle
    // them.
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(&Frame(), static_cast<Qt::Key>(key), mods);
    }
    QString ActionText(int nId) { return Frame().Action(nId)->text(); }
};

} // namespace

TEST_F(EditHistoryGuiTest, NotesFingerAndMeasureDeleteAreTakenBackWithCtrlZ) {
    Click(At(0, 200));
    Click(At(72, 220));
    // At the last measure the bar's right arrow appends a measure rather than stopping.
    Frame().OnHScroll(SB_LINERIGHT, 0); // the bar's right arrow adds measure 2
    ASSERT_EQ(Doc().m_pCurMeasure->number, 2);
    Click(At(0, 240));
    // The song after three note entries, the state that one redo must bring back exactly.
    const std::vector<uint8_t> afterNote = Doc().SerializeSong();

    // The note dialog gives the new note finger 4 and the left hand.
    CTemplateDialog::SetModalHook([](CTemplateDialog& d) {
        d.ControlAs<QAbstractButton>(112)->setChecked(true);
        d.ControlAs<QAbstractButton>(106)->setChecked(true);
        return d.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    });
    DoubleClick(At(10, 240));
    ASSERT_EQ(Doc().m_pCurMeasure->firstNote->finger, 4);
    // The undo item's text names the last action through the undo format.
    EXPECT_EQ(ActionText(cmd::ID_EDIT_UNDO),
              Text(TextId::MenuEditUndoFormat).arg(Text(TextId::EditNoteSettings)));

    // Measure 1 deleted through its dialog.
    CTemplateDialog::SetModalHook([](CTemplateDialog& d) {
        d.ControlAs<QLineEdit>(IDC_MEASURE_FIRST)->setText(QStringLiteral("1"));
        d.ControlAs<QLineEdit>(IDC_MEASURE_LAST)->setText(QStringLiteral("1"));
        return d.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    });
    Frame().OnCommand(cmd::ID_MEASURE_DELETE);
    ASSERT_EQ(CountMeasures(Doc().m_song), 1);
    EXPECT_EQ(ActionText(cmd::ID_EDIT_UNDO),
              Text(TextId::MenuEditUndoFormat).arg(Text(TextId::EditMeasureDelete)));

    // Three undos take back the measure delete, the note settings and the note entry in measure 2,
    // in that order, leaving two measures with measure 2 empty.
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(CountMeasures(Doc().m_song), 2);
    EXPECT_EQ(CountNotes(FindMeasure(Doc().m_song, 2)), 0);
    EXPECT_EQ(ActionText(cmd::ID_EDIT_REDO),
              Text(TextId::MenuEditRedoFormat).arg(Text(TextId::EditNoteEntry)));
    // One redo brings back the note entry; redo stays enabled because the note settings and the
    // delete are still ahead.
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Doc().SerializeSong(), afterNote);
    EXPECT_TRUE(Frame().Action(cmd::ID_EDIT_REDO)->isEnabled());

    const QString path = m_dir.filePath(QStringLiteral("undone.mvr"));
    ASSERT_TRUE(Doc().DoSave(path.toStdString()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The saved file holds exactly the serialized bytes, so undo and redo leave nothing extra
    // behind in the file.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), afterNote);

    // The keyboard display greys undo; the score-edit button brings it back.
    Frame().OnCommand(cmd::ID_PLAY);
    EXPECT_FALSE(Frame().Action(cmd::ID_EDIT_UNDO)->isEnabled());
    Frame().OnCommand(cmd::ID_SCORE_EDIT);
    EXPECT_TRUE(Frame().Action(cmd::ID_EDIT_UNDO)->isEnabled());
}

TEST_F(EditHistoryGuiTest, FingerDigitsForBothHandsOnEveryAccidentalColour) {
    MeasureRec& m = *Doc().m_pCurMeasure;
    struct Case {
        int accidental;
        int hand;
        int length; // 6: too short for the digit, which stands before the bar
    };
    // Each case gives accidental, hand and length; the notes start 45 ticks apart at row 200.
    const Case cases[] = {{0, 0, 36}, {1, 1, 36}, {-1, 0, 36}, {10, 1, 36}, {0, 1, 6}, {1, 0, 6}};
    int onset = 0;
    for (const Case& c : cases) {
        auto* n = new NoteRec{};
        n->onset = onset;
        n->staffY = 200;
        n->length = c.length;
        n->accidental = c.accidental;
        n->hand = static_cast<uint8_t>(c.hand);
        n->finger = 1; // "1": the middle column of the digit's second row is set
        AppendNote(&m, n);
        onset += 45;
    }
    View().InvalidateErase();
    const QImage withFingers = Surface().copy();
    onset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(onset);
        // Notes of 7 ticks or more hold the digit inside their bar, two ticks in; shorter ones put
        // it 4 ticks before the onset. The fifth case, at onset 180 with length 6, gives x = 176.
        const int x = c.length >= 7 ? onset + 2 : onset - 4;
        const QPoint digit(g_nScoreLeft + x + 1, g_nScoreTop + 200 + 1);
        EXPECT_EQ(withFingers.pixel(digit), qRgb(0, 0, 0));
        EXPECT_EQ(withFingers.pixel(digit + QPoint(0, 4)), qRgb(0, 0, 0)); // the foot of the 1
        const QPoint underline = digit + QPoint(-1, 6);
        if (c.length >= 7) {
            // Beside the digit the bar shows its accidental colour.
            EXPECT_EQ(withFingers.pixel(digit + QPoint(1, 1)), AccidentalColour(c.accidental));
            // Hand 1 draws a black underline, while hand 0 leaves the accidental colour under the
            // digit.
            EXPECT_EQ(withFingers.pixel(underline),
                      c.hand == 1 ? qRgb(0, 0, 0) : AccidentalColour(c.accidental));
        } else {
            EXPECT_EQ(withFingers.pixel(underline) == qRgb(0, 0, 0), c.hand == 1);
        }
        onset += 45;
    }

    // With the view menu's item off the score is exactly the drawing of notes without fingers.
    Frame().Action(cmd::ID_VIEW_FINGERS)->trigger();
    EXPECT_FALSE(View().ShowsFingers());
    const QImage off = Surface().copy();
    // The fingers must have changed pixels, or the equality below would prove nothing.
    EXPECT_NE(off, withFingers);
    for (NoteRec* n = m.firstNote; n; n = n->next) {
        n->finger = 0;
    }
    Frame().Action(cmd::ID_VIEW_FINGERS)->trigger();
    EXPECT_TRUE(View().ShowsFingers());
    // With fingers shown again but every finger 0, the picture must equal the one drawn with
    // fingers hidden.
    EXPECT_EQ(Surface(), off);
}

TEST_F(EditHistoryGuiTest, GoToMeasureKeepsItsBoundsAndPageKeysStep) {
    for (int i = 1; i < 40; ++i) {
        AppendMeasure(Doc().m_song);
    }
    // After 39 appends the song has 40 measures, and the bar is set to cover 1 to 40.
    Doc().GetHost()->SetMeasureBarRange(1, 40, 1);
    std::vector<QString> entries{QStringLiteral("0"), QStringLiteral("41"), QStringLiteral("30")};
    int nTries = 0;
    CTemplateDialog::SetModalHook([&](CTemplateDialog& d) {
        for (const QString& entry : entries) {
            d.ControlAs<QLineEdit>(CGoToMeasureDialog::IDC_MEASURE)->setText(entry);
            ++nTries;
            if (d.TryAccept()) {
                return QDialog::Accepted;
            }
        }
        return QDialog::Rejected;
    });
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(nTries, 3);
    // 0 and 41 lie outside 1 to 40, so each shows the range message and the hook goes on to the
    // next entry until 30 is accepted.
    EXPECT_EQ(m_boxes.size(), 2u) << "the range message for 0 and for 41";
    ASSERT_EQ(Doc().m_pCurMeasure->number, 30);
    EXPECT_EQ(Scroll().value(), 30);

    Key(Qt::Key_PageUp);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 29);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 31);
    Frame().OnHScroll(SB_THUMBPOSITION, 40);
    // Unlike the bar's right arrow, PageDown on the last measure does not append one.
    Key(Qt::Key_PageDown); // the last measure: nothing is added
    EXPECT_EQ(CountMeasures(Doc().m_song), 40);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 40);
}
