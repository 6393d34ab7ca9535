// Note entry on the real frame: the entry tools on their tool bar, clicks on the score, the note
// and link dialogs, read back from the song and from the view's surface.
#include "ShellTestSupport.h"

#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"
#include "ui/CommandIds.h"
#include "view/ScoreDrawing.h"

#include <QTest>
#include <QToolBar>
#include <QToolButton>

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
