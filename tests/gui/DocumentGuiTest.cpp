/*
 * Opens, saves and closes songs through the shell's main frame, with file dialogs and message
 * boxes replaced by hooks. The ShellTest fixture records each box in m_boxes and answers it from
 * m_nextAnswers, and m_dir holds the files the tests write. WriteSong builds a song in memory and
 * writes its serialized bytes so that Start or the open command can load it. TearDown clears the
 * file-dialog hook before the fixture's own teardown, because the hooks capture locals of the test
 * that set them.
 */
#include "ShellTestSupport.h"

#include "song/NoteRules.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"

#include <QAction>
#include <QFile>

namespace {

// A failed open ends only this helper, not the calling test, because a fatal assertion returns
// from the void function it is in.
void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

} // namespace

class DocumentGuiTest : public ShellTest {
protected:
    void TearDown() override {
        SetFileDialogHook({});
        ShellTest::TearDown();
    }

    // A three-measure song with one note, written to a file.
    QString WriteSong(const QString& name) {
        CMelvoraDoc song;
        // A new document starts with one measure, so two appends make three.
        AppendMeasure(song.m_song);
        AppendMeasure(song.m_song);
        InsertNote(song, 0, 200, 72);
        const QString path = m_dir.filePath(name);
        WriteFile(path, song.SerializeSong());
        return path;
    }
};

TEST_F(DocumentGuiTest, ASongOnTheCommandLineOpensInTheNewWindow) {
    ASSERT_TRUE(Start(WriteSong(QStringLiteral("three.mvr"))));
    EXPECT_EQ(CountMeasures(Doc().m_song), 3);
    // The measure bar spans all three measures and starts on the first.
    EXPECT_EQ(Scroll().maximum(), 3);
    EXPECT_EQ(Scroll().value(), 1);
    EXPECT_TRUE(Frame().windowTitle().startsWith(QStringLiteral("three")));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DocumentGuiTest, AnUnreadableSongOnTheCommandLineLeavesAUsableNewSong) {
    // A song file cut short in its first measure, and a path that does not exist.
    std::vector<uint8_t> bytes = CMelvoraDoc().SerializeSong();
    // Dropping the last 6 bytes cuts the song off inside its only measure.
    bytes.resize(bytes.size() - 6);
    const QString truncated = m_dir.filePath(QStringLiteral("cut.mvr"));
    WriteFile(truncated, bytes);
    for (const QString& path : {truncated, m_dir.filePath(QStringLiteral("missing.mvr"))}) {
        m_boxes.clear();
        ASSERT_TRUE(Start(path)) << path.toStdString();
        EXPECT_TRUE(Frame().isVisible());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
        // Neither failure leaves a partial song behind: the window holds a fresh song of one empty
        // measure after a single warning.
        EXPECT_EQ(CountMeasures(Doc().m_song), 1);
        EXPECT_EQ(Doc().m_song.m_pFirstMeasure->firstNote, nullptr);
        EXPECT_TRUE(Frame().Action(cmd::ID_FILE_OPEN)->isEnabled());
        // Destroys the application so that the next Start begins from nothing.
        m_pApp.reset();
    }
}

TEST_F(DocumentGuiTest, ClosingAModifiedSongAsksAndCancelKeepsTheWindow) {
    ASSERT_TRUE(Start());
    InsertNote(Doc(), 0, 200, 72);
    ASSERT_TRUE(Doc().IsModified());
    // Cancel at the save question must make close() fail and keep the window.
    m_nextAnswers = {QMessageBox::Cancel};
    EXPECT_FALSE(Frame().close());
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

    // Yes saves through the save dialog, then the window closes.
    const QString target = m_dir.filePath(QStringLiteral("saved.mvr"));
    SetFileDialogHook([&](FileDialogKind kind, const QString&) -> std::optional<QString> {
        EXPECT_EQ(kind, FileDialogKind::Save);
        return target;
    });
    // Yes first goes through the save dialog hook, writes the target file and only then lets the
    // window close.
    m_nextAnswers = {QMessageBox::Yes};
    EXPECT_TRUE(Frame().close());
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(DocumentGuiTest, OpenCommandAndSampleCommandGoThroughTheirDialogs) {
    ASSERT_TRUE(Start());
    const QString path = WriteSong(QStringLiteral("opened.mvr"));
    SetFileDialogHook([&](FileDialogKind kind, const QString&) -> std::optional<QString> {
        EXPECT_EQ(kind, FileDialogKind::Open);
        return path;
    });
    Frame().Action(cmd::ID_FILE_OPEN)->trigger();
    EXPECT_EQ(CountMeasures(Doc().m_song), 3);
    EXPECT_EQ(Scroll().maximum(), 3);

    // Sample: Cancel at the sample question leaves an empty new song.
    m_boxes.clear();
    // The sample question comes up as an information box; Cancel leaves the song as it was, here
    // the one-measure new song.
    m_nextAnswers = {QMessageBox::Cancel};
    Frame().Action(cmd::ID_SAMPLE)->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(CountMeasures(Doc().m_song), 1);

    // OK loads it: its own title, the measure bar over all its measures.
    m_nextAnswers = {QMessageBox::Ok};
    Frame().Action(cmd::ID_SAMPLE)->trigger();
    EXPECT_GT(CountMeasures(Doc().m_song), 30);
    EXPECT_EQ(Scroll().maximum(), CountMeasures(Doc().m_song));
    EXPECT_EQ(Frame().windowTitle(),
              QString::fromStdString(Doc().GetTitle()) + QStringLiteral(" - Melvora"));
    // A freshly loaded sample counts as unmodified.
    EXPECT_FALSE(Doc().IsModified());
}
