// Opening a MusicXML score through the File menu's open command: the score becomes a new
// untitled song, its summary is shown, and Save asks for a song file name.
#include "ShellTestSupport.h"

#include "fingering/SongFingering.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "texts/Texts.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"
#include "ui/Texts.h"

#include <QAction>
#include <QFile>

namespace {

QString Fixture(const char* name) {
    return QStringLiteral(MELVORA_TEST_DATA "/import/") + QString::fromUtf8(name);
}

class ScoreImportGuiTest : public ShellTest {
protected:
    void TearDown() override {
        SetFileDialogHook({});
        ShellTest::TearDown();
    }
};

TEST_F(ScoreImportGuiTest, OpenCommandImportsAScoreAndSaveAsksForASongFile) {
    ASSERT_TRUE(Start());
    QString next = Fixture("piano.musicxml");
    std::vector<std::pair<FileDialogKind, QString>> dialogs;
    SetFileDialogHook([&](FileDialogKind kind, const QString& proposed) -> std::optional<QString> {
        dialogs.emplace_back(kind, proposed);
        return next;
    });
    // The score has fingers on 6 of its 15 notes: the summary offers the rest; declined here.
    m_nextAnswers = {QMessageBox::No};
    Frame().Action(cmd::ID_FILE_OPEN)->trigger();

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("5 小節、右手 11 音、左手 4 音")))
        << m_boxes[0].text.toStdString();
    EXPECT_EQ(CountNotesWithoutFinger(Doc().m_song), 9);
    EXPECT_EQ(CountMeasures(Doc().m_song), 5);
    EXPECT_EQ(Scroll().maximum(), 5);
    EXPECT_EQ(Scroll().value(), 1);
    EXPECT_TRUE(
        Frame().windowTitle().startsWith(QString::fromUtf8(TextUtf8(TextId::UntitledTitle))))
        << Frame().windowTitle().toStdString();
    EXPECT_TRUE(Doc().IsModified());
    // The second measure: the tied G4 with finger 1 in the right hand, G2 with 5 in the left.
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(Doc().m_pCurMeasure->number, 2);
    std::vector<std::tuple<int, int, int>> notes;
    for (NoteRec* n = Doc().m_pCurMeasure->firstNote; n; n = n->next) {
        notes.emplace_back(n->pitch, n->hand, n->finger);
    }
    EXPECT_EQ(notes, (std::vector<std::tuple<int, int, int>>{{43, 1, 5}, {67, 0, 1}}));

    // Save asks for a song file name, proposing the score's.
    const QString target = m_dir.filePath(QStringLiteral("piano.mvr"));
    next = target;
    Frame().Action(cmd::ID_FILE_SAVE)->trigger();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].first, FileDialogKind::Save);
    EXPECT_EQ(dialogs[1].second, QStringLiteral("piano.mvr"));
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_EQ(ReadWholeFile(target.toStdString(), bytes, why), FileReadResult::Ok);
    CSong song;
    ASSERT_EQ(ReadSongFile(bytes, song), SongReadResult::Ok);
    EXPECT_EQ(CountAllNotes(song), 15);
    EXPECT_FALSE(Doc().IsModified());

    // A score that cannot be imported is reported and leaves the song as it was.
    m_boxes.clear();
    next = Fixture("bomb.mxl");
    Frame().Action(cmd::ID_FILE_OPEN)->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("bomb.mxl")));
    EXPECT_EQ(CountMeasures(Doc().m_song), 5);
    EXPECT_EQ(Doc().GetPathName(), target.toStdString());
}

TEST_F(ScoreImportGuiTest, ImportSummaryOffersFingersForTheNotesWithout) {
    ASSERT_TRUE(Start());
    SetFileDialogHook([](FileDialogKind, const QString&) -> std::optional<QString> {
        return Fixture("piano.musicxml");
    });
    m_nextAnswers = {QMessageBox::Yes};
    Frame().Action(cmd::ID_FILE_OPEN)->trigger();

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.endsWith(Text(TextId::ImportOfferFingeringFormat).arg(9)))
        << m_boxes[0].text.toStdString();
    EXPECT_EQ(CountNotesWithoutFinger(Doc().m_song), 0);
    EXPECT_TRUE(Doc().IsModified());
    // The score's own fingers stay: measure 2 still has G2 with 5 and G4 with 1.
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    std::vector<std::tuple<int, int, int>> notes;
    for (NoteRec* n = Doc().m_pCurMeasure->firstNote; n; n = n->next) {
        notes.emplace_back(n->pitch, n->hand, n->finger);
    }
    EXPECT_EQ(notes, (std::vector<std::tuple<int, int, int>>{{43, 1, 5}, {67, 0, 1}}));
}

TEST_F(ScoreImportGuiTest, AScoreForAnotherInstrumentIsOfferedThePiano) {
    ASSERT_TRUE(Start());
    // A MIDI file of one note played by a violin (program 41, 40 counted from 0).
    const QString path = m_dir.filePath(QStringLiteral("fugue.mid"));
    const QByteArray track("\0\xC0\x28\0\x90\x3C\x40\x83\x60\x80\x3C\0\0\xFF\x2F\0", 16);
    QByteArray file("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0", 21);
    file.append(static_cast<char>(track.size()));
    file.append(track);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    SetFileDialogHook(
        [&](FileDialogKind, const QString&) -> std::optional<QString> { return path; });
    // The summary names the violin and offers fingers (declined); then the piano (taken).
    m_nextAnswers = {QMessageBox::No, QMessageBox::Yes};
    Frame().Action(cmd::ID_FILE_OPEN)->trigger();

    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("プログラム 41")))
        << m_boxes[0].text.toStdString();
    EXPECT_TRUE(m_boxes[0].text.contains(QString::fromUtf8(GmProgramNameUtf8(40))));
    EXPECT_EQ(m_boxes[1].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_boxes[1].text, Text(TextId::ImportOfferPianoFormat)
                                   .arg(QString::fromUtf8(GmProgramNameUtf8(40)),
                                        QString::fromUtf8(GmProgramNameUtf8(0))));
    EXPECT_EQ(Doc().m_song.m_nProgram, 0);

    // Declined (after declining to save the song imported first), the song keeps the violin.
    m_boxes.clear();
    m_nextAnswers = {QMessageBox::No, QMessageBox::No, QMessageBox::No};
    Frame().Action(cmd::ID_FILE_OPEN)->trigger();
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_EQ(Doc().m_song.m_nProgram, 40);
}

} // namespace
