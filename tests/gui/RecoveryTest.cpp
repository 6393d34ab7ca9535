// Unsaved edits survive a crash: a child program edits a song and is killed (with SIGKILL after
// its periodic write, or with SIGTERM as when the desktop session ends); the next start offers
// the recovery file, and restoring it gives the edited song, marked modified, under its own name.
#include "document/Recovery.h"
#include "ShellTestSupport.h"
#include "document/SampleSong.h"
#include "song/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gmock/gmock.h>

namespace {

class Recovery : public ShellTest {
protected:
    static std::vector<uint8_t> ReadAll(const QString& path) {
        std::vector<uint8_t> bytes;
        std::string why;
        ReadWholeFile(QFile::encodeName(path).toStdString(), bytes, why);
        return bytes;
    }
    // Waits up to 20 s for a file to appear.
    static bool WaitForFile(const QString& path) {
        for (int i = 0; i < 1000 && !QFile::exists(path); ++i) {
            QTest::qWait(20);
        }
        return QFile::exists(path);
    }
    // The recovery files of a state folder.
    static QStringList RecoveryFiles(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("unsaved-*.mvr")}, QDir::Files);
    }
    static bool WaitForRecoveryFile(const QString& folder) {
        for (int i = 0; i < 1000 && RecoveryFiles(folder).isEmpty(); ++i) {
            QTest::qWait(20);
        }
        return !RecoveryFiles(folder).isEmpty();
    }
};

} // namespace

// The child program of the test below: opens the song, makes an edit and runs until the end
// signal (or until killed).
TEST_F(Recovery, DISABLED_ChildEditsAndRuns) {
    const QString dir = QString::fromLocal8Bit(qgetenv("MELVORA_RECOVERY_TEST_DIR"));
    ASSERT_FALSE(dir.isEmpty());
    m_strRecoveryFolder = dir + "/state";
    ASSERT_TRUE(Start(dir + "/song.mvr"));
    if (qgetenv("MELVORA_RECOVERY_TEST_MODE") == "periodic") {
        m_pApp->SetRecoveryIntervalMs(50);
    }
    InsertNote(Doc(), 72, 220, 72);
    ASSERT_TRUE(Doc().IsModified());
    std::string why;
    ASSERT_EQ(WriteFileAtomically(QFile::encodeName(dir + "/expected.mvr").toStdString(),
                                  Doc().SerializeSong(), why),
              0);
    while (!m_pApp->EndRequested()) {
        QTest::qWait(20);
    }
}

TEST_F(Recovery, EditSurvivesTheProgramsEndAndIsRestoredAtTheNextStart) {
    const std::vector<uint8_t> original(SampleSongBytes().begin(), SampleSongBytes().end());
    for (const char* mode : {"periodic", "signal"}) {
        SCOPED_TRACE(mode);
        const QString dir = m_dir.filePath(QString::fromLatin1(mode));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString song = dir + "/song.mvr";
        std::string why;
        ASSERT_EQ(WriteFileAtomically(QFile::encodeName(song).toStdString(), original, why), 0);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MELVORA_RECOVERY_TEST_DIR"), dir);
        env.insert(QStringLiteral("MELVORA_RECOVERY_TEST_MODE"), QString::fromLatin1(mode));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=Recovery.DISABLED_ChildEditsAndRuns")});
        ASSERT_TRUE(child.waitForStarted());
        const bool bPeriodic = QByteArray(mode) == "periodic";
        // Killed at once after its periodic write; or ended by SIGTERM once it has edited.
        if (bPeriodic) {
            ASSERT_TRUE(WaitForRecoveryFile(dir + "/state"));
        }
        ASSERT_TRUE(WaitForFile(dir + "/expected.mvr"));
        ::kill(static_cast<pid_t>(child.processId()), bPeriodic ? SIGKILL : SIGTERM);
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), bPeriodic ? QProcess::CrashExit : QProcess::NormalExit);

        // The next start: the question, then the edited song under its own name, modified.
        m_strRecoveryFolder = dir + "/state";
        m_boxes.clear();
        m_nextAnswers = {QMessageBox::Yes};
        ASSERT_TRUE(Start());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("song.mvr")))
            << m_boxes[0].text.toStdString();
        EXPECT_EQ(Doc().GetPathName(), QFile::encodeName(song).toStdString());
        EXPECT_EQ(Doc().GetTitle(), "song.mvr");
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Doc().SerializeSong(), ReadAll(dir + "/expected.mvr"));
        EXPECT_EQ(ReadAll(song), original); // the song file itself was never touched

        // A clean close removes the recovery file.
        m_pApp.reset();
        EXPECT_THAT(RecoveryFiles(dir + "/state"), ::testing::IsEmpty());
    }
}
