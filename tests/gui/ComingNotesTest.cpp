// The keyboard display's practice marks read back from the view's surface: the coming notes
// falling towards their keys while a song plays, the awaited keys, and the flashes and timing
// ticks of the learner's notes.
#include "KeyboardLook.h"
#include "ShellTestSupport.h"

#include "song/NoteRules.h"
#include "ui/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <cmath>

namespace {

class ComingNotesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        Doc().m_pPlayer->SetExternalClock(true);
        Frame().resize(1000, 700);
        QCoreApplication::processEvents();
    }

    CMelvoraView& View() { return *Frame().View(); }
    const QImage& Surface() { return View().Surface(); }
    const CKeyboardDisplay& Kb() { return View().Keyboard(); }

    // What the space above the keyboard shows where nothing is drawn: the wall of tiles.
    static QRgb Wall(int x, int y) {
        static const QImage tile =
            QImage(QStringLiteral(":/bitmaps/141.png")).convertToFormat(QImage::Format_RGB32);
        return tile.pixel(x % 100, y % 30);
    }
    // The keyboard display with the song stopped at its start (nothing compiled: no bars).
    void ShowKeyboard() {
        Doc().m_bKeyboardView = 1;
        View().InvalidateErase();
    }
    QRgb HandColour(int nHand) { return Kb().g_dcKeyboard.pixel(158, nHand == 0 ? 5 : 38); }

    static void Put(MeasureRec* m, int onset, int staffY, int hand, int finger) {
        auto* n = new NoteRec{};
        n->onset = onset;
        n->staffY = staffY;
        n->length = 72; // a quarter note
        n->hand = static_cast<uint8_t>(hand);
        n->finger = static_cast<uint8_t>(finger);
        AppendNote(m, n);
    }

    // A column inside the bar of a white key's note, clear of the finger digit.
    int BarColumn(const StreamNote& n) {
        return Kb().g_nKeyboardLeft + g_anWhiteKeyX[n.byIndex] + 2;
    }
};

} // namespace

TEST_F(ComingNotesTest, BarsFallTowardsTheirKeysInTheSongsTime) {
    // A right-hand quarter on beat 2 and a left-hand quarter on beat 2 of the next measure
    // (5 beats ahead: beyond the 4 shown).
    MeasureRec* first = Doc().m_pCurMeasure;
    Put(first, 72, 200, 0, 3);
    AppendMeasure(Doc().m_song);
    Put(first->next, 72, 400, 1, 2);
    DerivePitches(Doc().m_song, first);
    DerivePitches(Doc().m_song, first->next);
    Doc().m_bNeedsCompile = 1;
    Frame().Action(cmd::ID_PLAY)->trigger();
    CSequencer& player = *Doc().m_pPlayer;
    ASSERT_TRUE(player.IsRunning());
    EXPECT_TRUE(View().IsFrameTimerActive());

    const std::vector<StreamNote>& notes = View().ComingNotes().Notes();
    ASSERT_EQ(notes.size(), 2u);
    const StreamNote* pNear = &notes[0];
    const StreamNote* pFar = &notes[1];
    ASSERT_FALSE(pNear->byBlack || pFar->byBlack);
    ASSERT_NE(pNear->byIndex, pFar->byIndex);
    EXPECT_EQ(pNear->nEnd - pNear->nStart, 480); // a quarter note
    EXPECT_EQ(pFar->nStart - pNear->nStart, 4 * 480);
    // The song's clock up to one beat before the near note is due.
    while (player.PlayPosition() < static_cast<double>(pNear->nStart - 480)) {
        player.RunTimerTick();
    }
    ASSERT_EQ(player.PlayPosition(), static_cast<double>(pNear->nStart - 480));
    View().UpdateComingNotes();
    const int nKeyTop = Kb().g_nKeyboardTop;
    const double dBeat = View().ComingNotes().BeatHeight(Kb());
    ASSERT_GT(dBeat, 30);

    // Due in one beat: the bar's lower end one beat above the key, its upper end one beat (its
    // length) higher, in the right hand's colour.
    int x = BarColumn(*pNear);
    const int nBottom = nKeyTop - static_cast<int>(std::lround(dBeat));
    const int nTop = nKeyTop - static_cast<int>(std::lround(2 * dBeat));
    EXPECT_EQ(Surface().pixel(x, nBottom - 3), HandColour(0));
    EXPECT_EQ(Surface().pixel(x, nTop + 3), HandColour(0));
    EXPECT_EQ(Surface().pixel(x, nBottom + 2), Wall(x, nBottom + 2));
    EXPECT_EQ(Surface().pixel(x, nTop - 2), Wall(x, nTop - 2));
    // With its finger digit at the lower end.
    const QPoint glyph = CKeyboardDisplay::DigitGlyph(0, 3);
    EXPECT_EQ(Surface().copy(x + 1, nBottom - 15, 8, 14),
              Kb().g_dcKeyboard.copy(QRect(glyph, QSize(8, 14))));
    // Nothing for the note beyond the window.
    x = BarColumn(*pFar);
    for (int y = 0; y < nKeyTop; ++y) {
        ASSERT_EQ(Surface().pixel(x, y), Wall(x, y)) << y;
    }

    // The song moves on: the near note has sounded and gone, the far one comes in.
    while (player.PlayPosition() < static_cast<double>(pNear->nEnd) + 200 && player.IsRunning()) {
        player.RunTimerTick();
    }
    View().UpdateComingNotes();
    const double dPos = player.PlayPosition();
    const int nFarBottom =
        nKeyTop -
        static_cast<int>(std::lround((static_cast<double>(pFar->nStart) - dPos) * dBeat / 480));
    EXPECT_EQ(Surface().pixel(x, nFarBottom - 3), HandColour(1));
    EXPECT_EQ(Surface().pixel(x, nFarBottom + 2), Wall(x, nFarBottom + 2));
    x = BarColumn(*pNear);
    for (int y = 0; y < nKeyTop; ++y) {
        ASSERT_EQ(Surface().pixel(x, y), Wall(x, y)) << y;
    }

    // Stopped: the bars stand where the song stopped and no frame timer runs.
    Frame().Action(cmd::ID_STOP)->trigger();
    EXPECT_FALSE(View().IsFrameTimerActive());
    EXPECT_EQ(Surface().pixel(BarColumn(*pFar), nFarBottom - 3), HandColour(1));
}

TEST_F(ComingNotesTest, AwaitedKeysAreOutlinedWithTheirFingers) {
    ShowKeyboard();
    const QImage before = Surface().copy();
    const int nC4 = 60; // white key 23
    const QRect key = Kb().KeyRect(nC4);
    ASSERT_EQ(key,
              QRect(Kb().g_nKeyboardLeft + g_anWhiteKeyX[23], Kb().g_nKeyboardTop + 66, 14, 33));
    View().MarkAwaitedKeys({{nC4, 1, 4}, {61, 0, 2}});
    // An outline in the hand's colour, the digit where a lit key shows it, the key plain inside.
    EXPECT_EQ(Surface().pixel(key.topLeft()), HandColour(1));
    EXPECT_EQ(Surface().pixel(key.bottomRight()), HandColour(1));
    const QPoint inside(key.left() + 4, key.top() + 28);
    EXPECT_EQ(Surface().pixel(inside), before.pixel(inside));
    EXPECT_EQ(Surface().copy(key.left() + 3, key.top() + 10, 8, 14),
              Kb().g_dcKeyboard.copy(QRect(CKeyboardDisplay::DigitGlyph(1, 4), QSize(8, 14))));
    const QRect black = Kb().KeyRect(61);
    EXPECT_EQ(Surface().pixel(black.topLeft()), HandColour(0));
    // The song lighting the key leaves the mark on top; clearing the marks shows the lit key.
    View().OnSeqKey(KeyDisplayRec{0, 1, 23, 0, 1});
    EXPECT_EQ(Surface().pixel(key.topLeft()), HandColour(1));
    View().MarkAwaitedKeys({});
    EXPECT_EQ(LookAtKey(View(), false, 23), (KeyLook{0, 1}));
    EXPECT_EQ(Surface().copy(black), before.copy(black));
}

TEST_F(ComingNotesTest, FlashesAndTimingTicksFadeAway) {
    int64_t nNow = 1000;
    View().SetMarkClock([&nNow] { return nNow; });
    ShowKeyboard();
    const QImage before = Surface().copy();
    const int nKeyTop = Kb().g_nKeyboardTop;
    const auto above = [&](int nPitch, int dx) {
        const QRect key = Kb().KeyRect(nPitch);
        const int x = dx < 0 ? key.left() + dx : dx > 0 ? key.right() + dx : key.center().x();
        return QPoint(x, nKeyTop - 6);
    };
    // Right: the hand's colour above the key; wrong: red. Early: a tick left of the key; late:
    // right of it.
    View().FlashKey(60, 0);
    View().FlashKey(64, -1);
    View().MarkTiming(67, -40);
    View().MarkTiming(72, 55);
    EXPECT_TRUE(View().IsFrameTimerActive());
    EXPECT_EQ(Surface().pixel(above(60, 0)), HandColour(0));
    EXPECT_EQ(Surface().pixel(above(64, 0)), qRgb(220, 0, 0));
    EXPECT_EQ(Surface().pixel(above(67, -4)), qRgb(250, 170, 0));
    EXPECT_EQ(Surface().pixel(above(67, 4)), before.pixel(above(67, 4)));
    EXPECT_EQ(Surface().pixel(above(72, 4)), qRgb(250, 170, 0));
    // None of them touches the keys (the lit keys and the played-key dots stay as they are).
    const QRect keys(0, nKeyTop, Surface().width(), Surface().height() - nKeyTop);
    EXPECT_EQ(Surface().copy(keys), before.copy(keys));
    // The flashes are gone after their time, the ticks a little later.
    nNow += CMelvoraView::kFlashMs;
    View().UpdateComingNotes();
    EXPECT_EQ(Surface().pixel(above(60, 0)), before.pixel(above(60, 0)));
    EXPECT_NE(Surface().pixel(above(72, 4)), qRgb(250, 170, 0)) << "fading";
    EXPECT_NE(Surface().pixel(above(72, 4)), before.pixel(above(72, 4))) << "still seen";
    EXPECT_TRUE(View().IsFrameTimerActive());
    nNow += CMelvoraView::kTimingMarkMs;
    View().UpdateComingNotes();
    EXPECT_EQ(Surface(), before);
    EXPECT_FALSE(View().IsFrameTimerActive());
}
