// The fingering menu on the real frame: a piece without fingers gets them, the user's fingers
// stay, and the message tells how many notes were fingered.
#include "ShellTestSupport.h"

#include "document/SampleSong.h"
#include "fingering/SongFingering.h"
#include "song/SongFile.h"
#include "ui/CommandIds.h"
#include "ui/Texts.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

// The built-in minuet with every finger taken away except those of its first measure.
QString WriteMinuetWithoutFingers(const QString& path, int& nKept) {
    CSong song;
    EXPECT_EQ(ReadSongFile(SampleSongBytes(), song), SongReadResult::Ok);
    nKept = 0;
    for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next)
        for (NoteRec* p = m->firstNote; p; p = p->next) {
            if (m == song.m_pFirstMeasure && p->finger != 0)
                ++nKept;
            else
                p->finger = 0;
        }
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(ar.Bytes().data()),
               static_cast<qint64>(ar.Bytes().size()));
    return path;
}

// The first-measure fingers of the song, in note order.
std::vector<int> FirstMeasureFingers(const CSong& song) {
    std::vector<int> fingers;
    for (const NoteRec* p = song.m_pFirstMeasure->firstNote; p; p = p->next)
        fingers.push_back(p->finger);
    return fingers;
}

} // namespace

class FingeringGuiTest : public ShellTest {
protected:
    // The menu item as a person finds it: the fingering menu of the menu bar.
    QAction* MenuItem(TextId text = TextId::MenuSuggestFingering) {
        for (QAction* top : Frame().menuBar()->actions()) {
            if (top->menu() && top->text() == Text(TextId::MenuFingering)) {
                for (QAction* item : top->menu()->actions()) {
                    if (item->text() == Text(text)) {
                        return item;
                    }
                }
            }
        }
        return nullptr;
    }
};

TEST_F(FingeringGuiTest, MenuCommandFingersTheWholeSongAndTellsHowMany) {
    int nKept = 0;
    const QString path = WriteMinuetWithoutFingers(m_dir.filePath(QStringLiteral("m.mvr")), nKept);
    ASSERT_TRUE(Start(path));
    ASSERT_GT(nKept, 0);
    const int nMissing = CountNotesWithoutFinger(Doc().m_song);
    ASSERT_EQ(nMissing, SAMPLE_SONG_NOTE_COUNT - nKept);
    const std::vector<int> kept = FirstMeasureFingers(Doc().m_song);
    Doc().m_bNeedsCompile = 0;

    QAction* item = MenuItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(m_boxes[0].text, Text(TextId::FingeringDoneFormat).arg(nMissing));
    EXPECT_EQ(CountNotesWithoutFinger(Doc().m_song), 0);
    EXPECT_EQ(FirstMeasureFingers(Doc().m_song), kept);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().m_bNeedsCompile, 1);

    // Asked again, there is nothing left to finger.
    m_boxes.clear();
    item->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Text(TextId::FingeringNothingToDo));
}

TEST_F(FingeringGuiTest, RefingerAllAsksFirstThenFingersEveryNote) {
    int nKept = 0;
    const QString path = WriteMinuetWithoutFingers(m_dir.filePath(QStringLiteral("m.mvr")), nKept);
    ASSERT_TRUE(Start(path));
    // The user's fingers, all set to the thumb where set, so that a new fingering shows.
    for (MeasureRec* m = Doc().m_song.m_pFirstMeasure; m; m = m->next) {
        for (NoteRec* n = m->firstNote; n; n = n->next) {
            if (n->finger != 0) {
                n->finger = 1;
            }
        }
    }
    QAction* item = MenuItem(TextId::MenuRefingerAll);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());

    // Declined: nothing changes.
    m_nextAnswers = {QMessageBox::No};
    item->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(m_boxes[0].text, Text(TextId::RefingerAllQuestion));
    EXPECT_EQ(CountNotesWithoutFinger(Doc().m_song), SAMPLE_SONG_NOTE_COUNT - nKept);
    EXPECT_FALSE(Doc().IsModified());

    // Accepted: every note is fingered anew, the thumbs set above included.
    m_boxes.clear();
    m_nextAnswers = {QMessageBox::Yes};
    item->trigger();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, Text(TextId::FingeringDoneFormat).arg(SAMPLE_SONG_NOTE_COUNT));
    EXPECT_EQ(CountNotesWithoutFinger(Doc().m_song), 0);
    int nThumbs = 0;
    for (MeasureRec* m = Doc().m_song.m_pFirstMeasure; m; m = m->next) {
        for (NoteRec* n = m->firstNote; n; n = n->next) {
            nThumbs += n->finger == 1;
        }
    }
    EXPECT_LT(nThumbs, SAMPLE_SONG_NOTE_COUNT / 2);
    EXPECT_TRUE(Doc().IsModified());
}
