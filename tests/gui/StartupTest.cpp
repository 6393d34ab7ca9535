#include "ShellTestSupport.h"

#include "app/SingleInstanceLock.h"
#include "document/SampleSong.h"
#include "song/FileAccess.h"
#include "ui/CommandIds.h"
#include "ui/Texts.h"
#include "view/KeyboardDisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <chrono>
#include <csignal>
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
    EXPECT_FALSE(Start());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_pApp->MainFrame(), nullptr);
    // The lock is given back so that the user can try again.
    CSingleInstanceLock again(LockPath());
    EXPECT_TRUE(again.Lock(100));
}

TEST_F(ShellTest, MeasureNotificationsMoveTheBarAndTheCurrentMeasure) {
    ASSERT_TRUE(Start());
    AppendMeasure(Doc().m_song);
    AppendMeasure(Doc().m_song);
    Bar().SetScrollRange(1, 3);
    // Posted from the sequencer's thread, handled in order on the UI thread.
    Doc().m_pPlayer->m_pView->OnSeqMeasure(2);
    Doc().m_pPlayer->m_pView->OnSeqMeasure(3);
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
    g_bContinuousPlay = 1;
    m_pRecording->Clear();
    Frame().OnCommand(cmd::ID_SCORE_EDIT);
    EXPECT_EQ(Doc().m_bKeyboardView, 0);
    EXPECT_EQ(Doc().m_pPlayer->m_nRate, 480);
    EXPECT_EQ(g_bContinuousPlay, 0);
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
    Doc().m_pPlayer->m_pView->OnSeqMeasure(3);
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
