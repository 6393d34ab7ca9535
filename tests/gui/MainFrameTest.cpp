#include "ShellTestSupport.h"

#include "playback/SongCompiler.h"
#include "song/NoteRules.h"
#include "ui/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// Ids of the buttons of a tool bar in order, 0 for a separator.
std::vector<int> ButtonIds(QToolBar* toolBar) {
    std::vector<int> ids;
    for (QAction* a : toolBar->actions()) {
        if (a->isSeparator()) {
            ids.push_back(0);
        } else if (a->data().isValid()) {
            ids.push_back(a->data().toInt());
        }
    }
    return ids;
}

// Adds a note to the current measure.
void AddNote(CMelvoraDoc& doc, int onset, int length) {
    InsertNote(doc, onset, 200, length);
}

} // namespace

TEST(MainFrameGeometry, FollowsTheScreen) {
    const struct {
        QSize screen;
        QRect frame;
    } cases[] = {
        {{800, 600}, {0, 0, 800, 570}},
        {{1280, 1024}, {220, 0, 840, 740}},
        {{1024, 768}, {92, 0, 840, 738}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMainFrame::PreCreateGeometry(c.screen), c.frame) << c.screen.width();
    }
}

// Run in a child process of this test program by the test below, on a screen of a given size:
// writes where the started program put its frame.
TEST_F(ShellTest, DISABLED_ReportsFrameGeometryToTheParentTest) {
    ASSERT_TRUE(Start());
    const QRect r = Frame().frameGeometry();
    QFile out(qEnvironmentVariable("MELVORA_FRAME_GEOMETRY_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("%1 %2 %3 %4")
                  .arg(r.x())
                  .arg(r.y())
                  .arg(r.width())
                  .arg(r.height())
                  .toUtf8());
}

TEST(MainFrameGeometry, RealFrameOnSmallAndLargeScreens) {
    const struct {
        QSize screen;
        QString frame;
    } cases[] = {
        {{800, 600}, QStringLiteral("0 0 800 570")},
        {{1280, 1024}, QStringLiteral("220 0 840 740")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile json(config);
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,)"
                                  R"("height":%2,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                       .arg(c.screen.width())
                       .arg(c.screen.height())
                       .toUtf8());
        json.close();
        const QString result = dir.filePath(QStringLiteral("geometry.txt"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MELVORA_FRAME_GEOMETRY_OUT"), result);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-platform"), QStringLiteral("offscreen:configfile=") + config,
                     QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ShellTest.DISABLED_ReportsFrameGeometry*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        QFile in(result);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(in.readAll()), c.frame) << c.screen.width();
    }
}

TEST_F(ShellTest, StartsWithBarsMenusAndANewSong) {
    ASSERT_TRUE(Start());
    CMainFrame& frame = Frame();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.frameGeometry(),
              CMainFrame::PreCreateGeometry(QGuiApplication::primaryScreen()->size()));

    // Tool bars in order, tool bar 5 on a row of its own.
    const std::vector<std::vector<int>> expected = {
        {57600, 57601, 57603, 57664, 57669},
        {250, 251, 252, 253, 254, 0, 255},
        {256, 257, 258, 259, 260},
        {261, 262, 263, 264, 0, 265},
        {266, 267, 268, 269, 0, 270, 271, 272, 273, 274, 275, 0, 276},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ButtonIds(frame.ToolBar(i)), expected[i]) << "tool bar " << i + 1;
    }
    EXPECT_TRUE(frame.toolBarBreak(frame.ToolBar(4)));
    EXPECT_FALSE(frame.toolBarBreak(frame.ToolBar(3)));
    EXPECT_EQ(frame.ToolBar(0)->findChild<QLabel*>(QStringLiteral("caption")), nullptr);
    EXPECT_NE(frame.ToolBar(4)->findChild<QLabel*>(QStringLiteral("caption")), nullptr);
    for (int id = 250; id <= 276; ++id) {
        EXPECT_FALSE(frame.Action(id)->toolTip().isEmpty()) << id;
    }

    // Menu bar texts as the program stores them, the sample command on the bar itself.
    QStringList titles;
    for (QAction* a : frame.menuBar()->actions()) {
        titles << a->text();
    }
    EXPECT_EQ(titles, QStringList({"ﾌｧｲﾙ(&F)", "編集(&E)", "表示(&V)", "ｻﾝﾌﾟﾙ(&S)", "運指(&G)",
                                   "練習(&P)", "ﾂｰﾙ(&T)", "ﾍﾙﾌﾟ(&H)"}));
    EXPECT_EQ(frame.menuBar()->actions()[3]->data().toInt(), cmd::ID_SAMPLE);
    EXPECT_EQ(frame.Action(cmd::ID_FILE_OPEN)->text(), "開く(&O)...\tCtrl+O");
    EXPECT_EQ(frame.Action(cmd::ID_APP_EXIT)->text(), "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)");

    // Accelerators.
    const struct {
        int id;
        QKeySequence key;
    } keys[] = {{57600, QKeySequence("Ctrl+N")},   {57601, QKeySequence("Ctrl+O")},
                {57603, QKeySequence("Ctrl+S")},   {57670, QKeySequence("F1")},
                {57669, QKeySequence("Shift+F1")}, {57680, QKeySequence("F6")},
                {57681, QKeySequence("Shift+F6")}};
    for (const auto& k : keys) {
        EXPECT_EQ(frame.Action(k.id)->shortcut(), k.key) << k.id;
    }

    // Status bar indicator panes.
    for (int id : {59142, 59137, 59138, 59139}) {
        EXPECT_NE(frame.StatusBar()->findChild<QLabel*>(QString::number(id)), nullptr) << id;
    }

    // A new song: one 4/4 measure, the measure bar at 1 of 1.
    EXPECT_EQ(CountMeasures(Doc().m_song), 1);
    EXPECT_EQ(Doc().m_pCurMeasure->beatCount, 4);
    EXPECT_EQ(Doc().m_bKeyboardView, 0);
    EXPECT_EQ(Scroll().minimum(), 1);
    EXPECT_EQ(Scroll().maximum(), 1);
    EXPECT_EQ(Scroll().value(), 1);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ShellTest, LineRightAppendsOnlyWhenTheLastMeasureIsUsed) {
    ASSERT_TRUE(Start());
    // An empty last measure that nothing reaches into: nothing is appended.
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(CountMeasures(Doc().m_song), 1);
    EXPECT_EQ(Scroll().maximum(), 1);

    // With a note in it, line right appends measure 2 like measure 1 and shows it.
    AddNote(Doc(), 0, 72);
    Doc().m_pCurMeasure->beatCount = 3;
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(CountMeasures(Doc().m_song), 2);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 2);
    EXPECT_EQ(Doc().m_pCurMeasure->beatCount, 3);
    EXPECT_EQ(Scroll().maximum(), 2);
    EXPECT_EQ(Scroll().value(), 2);

    // Measure 2 is empty, but a note of measure 1 reaches into it: line right appends.
    Doc().m_song.m_pFirstMeasure->firstNote->length = 300;
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(CountMeasures(Doc().m_song), 3);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 3);
    EXPECT_EQ(Scroll().value(), 3);

    // Line left moves back without changing the song; line right then moves forward again.
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 2);
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 3);
    EXPECT_EQ(CountMeasures(Doc().m_song), 3);
}

TEST_F(ShellTest, ArrowClicksWorkOnASongOfOneMeasure) {
    ASSERT_TRUE(Start());
    QScrollBar& sb = Scroll();
    const QPoint rightArrow(sb.width() - 3, sb.height() / 2);

    // Keyboard display: the right arrow restarts playback at the only measure.
    AddNote(Doc(), 0, 72);
    CSequencer& player = *Doc().m_pPlayer;
    player.SetExternalClock(true);
    ASSERT_EQ(Compile(Doc()), 0);
    Doc().m_bKeyboardView = 1;
    QTest::mouseClick(&sb, Qt::LeftButton, {}, rightArrow);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(sb.value(), 1);
    Frame().OnCommand(cmd::ID_SCORE_EDIT);

    // Score editing: the right arrow appends measure 2 after the used measure 1.
    QTest::mouseClick(&sb, Qt::LeftButton, {}, rightArrow);
    ASSERT_EQ(CountMeasures(Doc().m_song), 2);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 2);
    EXPECT_EQ(sb.maximum(), 2);
    EXPECT_EQ(sb.value(), 2);
    QTest::mouseClick(&sb, Qt::LeftButton, {}, QPoint(3, sb.height() / 2));
    EXPECT_EQ(Doc().m_pCurMeasure->number, 1);
    EXPECT_EQ(CountMeasures(Doc().m_song), 2);
}

TEST_F(ShellTest, TheBarAlwaysPointsAtTheMeasureShown) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 4; ++i) {
        AppendMeasure(Doc().m_song);
    }
    Bar().SetScrollRange(1, 5);
    // The scroll bar's own context menu ("scroll here") must not move the bar behind the
    // frame's back: choose its first entry if there is a menu at all.
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu->setActiveAction(menu->actions().first());
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    const QPoint atEnd(Scroll().width() - 30, Scroll().height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, atEnd, Scroll().mapToGlobal(atEnd));
    QApplication::sendEvent(&Scroll(), &e);
    QCoreApplication::processEvents();
    EXPECT_EQ(Scroll().value(), Doc().m_pCurMeasure->number);
}

TEST_F(ShellTest, PageAndThumbChooseMeasuresWithoutAppending) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 4; ++i) {
        AppendMeasure(Doc().m_song);
    }
    Bar().SetScrollRange(1, 5);

    const struct {
        int from;
        QAbstractSlider::SliderAction action;
        int to;
    } cases[] = {
        {1, QAbstractSlider::SliderPageStepAdd, 5},   {5, QAbstractSlider::SliderPageStepAdd, 5},
        {3, QAbstractSlider::SliderPageStepSub, 1},   {1, QAbstractSlider::SliderSingleStepSub, 1},
        {5, QAbstractSlider::SliderSingleStepAdd, 5},
    };
    for (const auto& c : cases) {
        Bar().SetScrollPos(c.from);
        Doc().m_pCurMeasure = FindMeasure(Doc().m_song, c.from);
        Scroll().triggerAction(c.action);
        EXPECT_EQ(Scroll().value(), c.to) << c.from << " " << c.action;
        EXPECT_EQ(Doc().m_pCurMeasure->number, c.to) << c.from << " " << c.action;
        EXPECT_EQ(CountMeasures(Doc().m_song), 5);
    }

    // Dragging the thumb only changes the label; the release chooses the measure.
    Bar().SetScrollPos(1);
    Doc().m_pCurMeasure = Doc().m_song.m_pFirstMeasure;
    Scroll().setSliderDown(true);
    Scroll().setSliderPosition(4);
    EXPECT_EQ(Bar().Label()->text(), "4 小節");
    EXPECT_EQ(Doc().m_pCurMeasure->number, 1);
    EXPECT_EQ(Scroll().value(), 1);
    Scroll().setSliderDown(false);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 4);
    EXPECT_EQ(Scroll().value(), 4);
}

TEST_F(ShellTest, KeyboardDisplayRestartsPlaybackAtTheChosenMeasure) {
    ASSERT_TRUE(Start());
    // Three measures with a note each, compiled as the play command does.
    for (int m = 1; m <= 3; ++m) {
        AddNote(Doc(), 0, 72);
        if (m < 3) {
            AppendMeasure(Doc().m_song);
            Doc().m_pCurMeasure = Doc().m_pCurMeasure->next;
        }
    }
    Doc().m_song.m_nProgram = 5;
    CSequencer& player = *Doc().m_pPlayer;
    player.SetExternalClock(true);
    ASSERT_EQ(Compile(Doc()), 0);
    Bar().SetScrollRange(1, 3);
    Bar().SetScrollPos(1);
    Doc().m_pCurMeasure = Doc().m_song.m_pFirstMeasure;
    Doc().m_bKeyboardView = 1;
    m_pRecording->Clear();

    // Stopped: the arrow still restarts playback at the neighbouring measure.
    ASSERT_FALSE(player.IsRunning());
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Scroll().value(), 2);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.GetTrack(0)->m_uCursor, player.GetTrack(0)->m_aMeasureOffsets[1]);
    EXPECT_EQ(m_pRecording->ShortMessages(), std::vector<uint32_t>{PackShortMsg(0xC0, 5, 0)});
    // The current measure follows the sequencer's markers, not the bar.
    EXPECT_EQ(Doc().m_pCurMeasure->number, 1);
    EXPECT_EQ(CountMeasures(Doc().m_song), 3);

    // Page left while running: stop (resetting the output), seek to 1, start again.
    m_pRecording->Clear();
    Scroll().triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(Scroll().value(), 1);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.GetTrack(0)->m_uCursor, player.GetTrack(0)->m_aMeasureOffsets[0]);
    EXPECT_GE(m_pRecording->Count(RecordedMidiEvent::Kind::Reset), 1u);

    // Dragging the thumb stops playback and shows the number.
    Scroll().setSliderDown(true);
    Scroll().setSliderPosition(3);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(Bar().Label()->text(), "3 小節");
    Scroll().setSliderDown(false);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.GetTrack(0)->m_uCursor, player.GetTrack(0)->m_aMeasureOffsets[2]);
    player.Stop();
}

TEST_F(ShellTest, EditingCommandsAreGreyedWhileTheKeyboardIsShown) {
    ASSERT_TRUE(Start());
    const std::vector<int> editing = {57600, 57601, 57603, 57604, 32911, 32913, 256, 257, 258,
                                      261,   262,   263,   264,   265,   266,   270, 276};
    const std::vector<int> always = {250, 251, 252, 253, 254, 255, 259, 260, 57664, 57665};
    for (int id : editing) {
        EXPECT_TRUE(Frame().Action(id)->isEnabled()) << id;
    }
    Doc().m_bKeyboardView = 1;
    Frame().UpdateCommandUI();
    for (int id : editing) {
        EXPECT_FALSE(Frame().Action(id)->isEnabled()) << id;
    }
    for (int id : always) {
        EXPECT_TRUE(Frame().Action(id)->isEnabled()) << id;
    }
    // The score-edit command leaves the keyboard display and enables them again.
    Frame().Action(cmd::ID_SCORE_EDIT)->trigger();
    EXPECT_EQ(Doc().m_bKeyboardView, 0);
    for (int id : editing) {
        EXPECT_TRUE(Frame().Action(id)->isEnabled()) << id;
    }
}

TEST_F(ShellTest, KeyboardDisplayLiesOnAWallOfWatermarkTiles) {
    ASSERT_TRUE(Start());
    CMelvoraView& view = *Frame().View();
    const QImage tile(QStringLiteral(":/bitmaps/141.png"));
    ASSERT_EQ(tile.size(), QSize(100, 30));
    Doc().m_bKeyboardView = 1;
    view.resize(450, 400);
    view.InvalidateErase();
    const QImage& surface = view.Surface();
    ASSERT_EQ(surface.size(), QSize(450, 400));
    // Tiles at x 0, 100, ..., 400 and y 0, 30, ...; the last column is cut at 450. The keyboard
    // lies over the wall from y 150 down.
    for (int y = 0; y < 150; y += 3) {
        for (int x = 0; x < 450; x += 7) {
            ASSERT_EQ(surface.pixel(x, y), tile.pixel(x % 100, y % 30)) << x << "," << y;
        }
    }
    // The score-edit display erases to the plain background.
    Frame().OnCommand(cmd::ID_SCORE_EDIT);
    EXPECT_EQ(view.Surface().pixel(0, 0), qRgb(255, 255, 255));
}
