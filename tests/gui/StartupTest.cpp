#include "ShellTestSupport.h"

#include "app/SingleInstanceLock.h"
#include "document/SampleSong.h"
#include "song/FileAccess.h"
#include "song/NoteRules.h"
#include "song/SongModel.h"
#include "ui/CommandIds.h"
#include "ui/Texts.h"
#include "view/KeyboardDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <chrono>
#include <csignal>
#include <future>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(SingleInstanceLock, OneHolderAtATimeAndAbandonedLocksAreFree) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock"));
    CSingleInstanceLock first(path);
    CSingleInstanceLock second(path);
    ASSERT_TRUE(first.Lock());

    // The second copy gives up while the first holds the lock.
    EXPECT_FALSE(second.Lock(100));

    // It waits for the lock: released meanwhile by the first copy's exit, it takes it.
    std::thread exiting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.Unlock();
    });
    EXPECT_TRUE(second.Lock(600000));
    exiting.join();
    second.Unlock();

    // A copy that dies holding the lock leaves it free.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CSingleInstanceLock held(path);
        _exit(held.Lock(100) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(second.Lock(100));
}

TEST_F(ShellTest, ASecondCopyTellsTheUserAndEndsWithoutAWindow) {
    CSingleInstanceLock running(LockPath());
    ASSERT_TRUE(running.Lock());
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_pApp->MainFrame(), nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].parent, nullptr);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(running.IsLocked());

    // Once the first copy has gone, the next one starts.
    running.Unlock();
    m_boxes.clear();
    EXPECT_TRUE(Start());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ShellTest, ALockFileThatCannotBeMadeIsReportedAsSuch) {
    // A lock folder that does not exist: no other copy is running, and the message must not
    // claim that one is.
    m_strLockPath = m_dir.filePath(QStringLiteral("missing/melvora.lock"));
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_pApp->Lock().OpenError(), ENOENT);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_NE(m_boxes[0].text, Text(TextId::AlreadyRunning));
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("missing/melvora.lock")));
}

TEST_F(ShellTest, AMidiOutputThatCannotOpenEndsTheProgramWithAWarning) {
    m_pRecording->m_nFailOpen = -1;
    // The window comes first; the warning follows once the output has failed, over it.
    ASSERT_TRUE(StartWithoutWaiting());
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_FALSE(Frame().View()->WaitForOutput());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_boxes[0].parent, &Frame());
    // Declined: the program ends, and gives the lock back so that the user can try again.
    EXPECT_FALSE(Frame().isVisible());
    m_pApp->ExitInstance();
    CSingleInstanceLock again(LockPath());
    EXPECT_TRUE(again.Lock(100));
}

// The synthesizer's SoundFont loads while the window is already shown: a Play in that time is
// held with a note in the status bar and starts, from its first note, once the output is open.
TEST_F(ShellTest, PlayWhileTheOutputOpensStartsWhenItHasOpened) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    m_pRecording->m_fnBeforeOpen = [released] { released.wait(); };
    ASSERT_TRUE(StartWithoutWaiting());
    ASSERT_TRUE(Frame().isVisible());
    CMelvoraView& view = *Frame().View();
    EXPECT_TRUE(view.OutputPending());
    CSequencer& player = *Doc().m_pPlayer;
    player.SetExternalClock(true);
    InsertNote(Doc(), 0, 150, 72);
    Doc().m_bNeedsCompile = 1;
    Doc().m_song.m_nProgram = 5;

    Frame().Action(cmd::ID_PLAY)->trigger();
    EXPECT_EQ(Frame().statusBar()->currentMessage(), Text(TextId::PlayWaitingForSynth));
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(m_pRecording->Calls(RecordedMidiEvent::Kind::Open), 0);

    release.set_value();
    while (view.OutputPending()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_TRUE(player.IsRunning());
    EXPECT_TRUE(Frame().statusBar()->currentMessage().isEmpty());
    for (int i = 0; i < 10; ++i) {
        player.RunTimerTick();
    }
    const std::vector<uint32_t> sent = m_pRecording->ShortMessages();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], PackShortMsg(0xC0, 5, 0));
    EXPECT_EQ(sent[1] & 0xFFFF,
              PackShortMsg(0x90, Doc().m_song.m_pFirstMeasure->firstNote->pitch, 0));
    EXPECT_TRUE(m_boxes.empty());
}

// Stop while the output opens: nothing starts when it has opened.
TEST_F(ShellTest, StopWhileTheOutputOpensCancelsTheHeldPlay) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    m_pRecording->m_fnBeforeOpen = [released] { released.wait(); };
    ASSERT_TRUE(StartWithoutWaiting());
    InsertNote(Doc(), 0, 150, 72);
    Doc().m_bNeedsCompile = 1;
    Doc().m_pPlayer->SetExternalClock(true);
    Frame().Action(cmd::ID_PLAY)->trigger();
    Frame().Action(cmd::ID_STOP)->trigger();
    release.set_value();
    EXPECT_TRUE(Frame().View()->WaitForOutput());
    EXPECT_FALSE(Doc().m_pPlayer->IsRunning());
    EXPECT_TRUE(m_pRecording->ShortMessages().empty());
}

TEST_F(ShellTest, MeasureNotificationsMoveTheBarAndTheCurrentMeasure) {
    ASSERT_TRUE(Start());
    AppendMeasure(Doc().m_song);
    AppendMeasure(Doc().m_song);
    Bar().SetScrollRange(1, 3);
    // Posted from the sequencer's thread, handled in order on the UI thread.
    Doc().m_pTransport->OnSeqMeasure(2);
    Doc().m_pTransport->OnSeqMeasure(3);
    EXPECT_EQ(Scroll().value(), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Scroll().value(), 3);
    EXPECT_EQ(Bar().Label()->text(), "3 小節");
    EXPECT_EQ(Doc().m_pCurMeasure->number, 3);
}

TEST_F(ShellTest, ScoreEditCommandStopsPlaybackAndShowsWherePlaybackStood) {
    ASSERT_TRUE(Start());
    AppendMeasure(Doc().m_song);
    Bar().SetScrollRange(1, 2);
    Doc().m_bKeyboardView = 1;
    Doc().m_pCurMeasure = Doc().m_song.m_pFirstMeasure->next;
    Doc().m_pPlayer->m_nRate = 240;
    Doc().m_pTransport->m_bContinuousPlay = 1;
    m_pRecording->Clear();
    Frame().OnCommand(cmd::ID_SCORE_EDIT);
    EXPECT_EQ(Doc().m_bKeyboardView, 0);
    EXPECT_EQ(Doc().m_pPlayer->m_nRate, 480);
    EXPECT_FALSE(Doc().m_pTransport->IsContinuousPlay());
    EXPECT_EQ(Scroll().value(), 2);
    EXPECT_GE(m_pRecording->Count(RecordedMidiEvent::Kind::Reset), 1u);
}

TEST_F(ShellTest, ScoreEditCommandTakesMeasureMarkersStillQueued) {
    ASSERT_TRUE(Start());
    AppendMeasure(Doc().m_song);
    AppendMeasure(Doc().m_song);
    Bar().SetScrollRange(1, 3);
    Doc().m_bKeyboardView = 1;
    // Playback reached measure 3 just before the score-edit command stopped it.
    Doc().m_pTransport->OnSeqMeasure(3);
    Frame().OnCommand(cmd::ID_SCORE_EDIT);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 3);
    EXPECT_EQ(Scroll().value(), 3);
    // The score drawn is that of measure 3.
    EXPECT_EQ(Bar().Label()->text(), "3 小節");
}

TEST_F(ShellTest, MagnifierSwitchesTheKeyboardPictureAndResizeRecentres) {
    ASSERT_TRUE(Start());
    const CKeyboardDisplay& keyboard = Frame().View()->Keyboard();
    ASSERT_EQ(keyboard.g_nKeyboardScale, 1);
    EXPECT_EQ(keyboard.g_dcKeyboard.size(), QSize(189, 100));
    Frame().OnCommand(cmd::ID_MAGNIFIER);
    EXPECT_EQ(keyboard.g_nKeyboardScale, 2);
    EXPECT_EQ(keyboard.g_dcKeyboard.size(), QSize(378, 200));
    Frame().OnCommand(cmd::ID_MAGNIFIER);
    EXPECT_EQ(keyboard.g_nKeyboardScale, 1);
    EXPECT_EQ(keyboard.g_dcKeyboard.size(), QSize(189, 100));

    Frame().View()->Keyboard().g_bKeyboardRecentre = 0;
    Frame().View()->resize(Frame().View()->size() + QSize(10, 0));
    EXPECT_EQ(keyboard.g_bKeyboardRecentre, 1);
}

TEST(ProgramStart, AWriteBeyondTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
    QTemporaryDir dir;
    const std::string song =
        QFile::encodeName(dir.filePath(QStringLiteral("song.mvr"))).toStdString();
    const std::string out =
        QFile::encodeName(dir.filePath(QStringLiteral("song.mid"))).toStdString();
    std::string why;
    ASSERT_EQ(WriteFileAtomically(song, {SampleSongBytes().begin(), SampleSongBytes().end()}, why),
              0);
    // The program in a child under a limit far below the MIDI file it writes, with the signal
    // such a write raises as it stands by default.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string args[] = {"melvora", "--export-midi", song, out};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
        _exit(MelvoraMain(4, argv));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1); // told, and nothing left behind
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("song.mvr")});
}
