// Continuous playback through the real frame: the play-list dialog and its panel, and the round
// through the list driven by end-of-song notifications.
#include "ShellTestSupport.h"

#include "playback/Playlist.h"
#include "ui/CommandIds.h"
#include "view/PlaylistDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

class PlaylistTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        Doc().m_pPlayer->SetExternalClock(true);
    }
    void TearDown() override {
        CPlaylistDialog::SetModalHook({});
        ShellTest::TearDown();
    }

    // Writes a song of one measure whose only note is at staff position y; returns its path.
    QString WriteSong(const QString& name, int staffY) {
        CMelvoraDoc song;
        InsertNote(song, 0, staffY, 36);
        const std::vector<uint8_t> bytes = song.SerializeSong();
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // Runs the play-list command; the hook works the dialog.
    void RunDialog(const std::function<void(CPlaylistDialog&)>& work) {
        CPlaylistDialog::SetModalHook([&](CPlaylistDialog& d) {
            work(d);
            return static_cast<int>(QDialog::Rejected);
        });
        Frame().Action(cmd::ID_PLAY_LIST)->trigger();
        CPlaylistDialog::SetModalHook({});
    }

    static void Click(CPlaylistDialog& d, int nId) {
        qobject_cast<QPushButton*>(d.Control(nId))->click();
    }
    static QStringList Shown(CPlaylistDialog& d) {
        QStringList lines;
        for (int i = 0; i < d.List()->count(); ++i) {
            lines << d.List()->item(i)->text();
        }
        return lines;
    }

    std::string FileName() const {
        const std::string& path = m_pApp->Document()->GetPathName();
        return path.substr(path.find_last_of('/') + 1);
    }

    // The song of the round that plays now, after an end of song notification.
    // The sequencer reports the end of the song (as its timer thread does) and the view takes
    // the notice.
    std::string NextAfterEnd() {
        Doc().m_pTransport->OnSeqEnd();
        QCoreApplication::processEvents();
        return FileName();
    }
};

} // namespace

TEST_F(PlaylistTest, PanelBuildsTheListAndOnlyItsOkAcceptsIt) {
    const QString a = WriteSong("a.mvr", 100);
    const QString b = WriteSong("b.mvr", 110);
    const QString c = WriteSong("c.mvl", 120);
    QFile(m_dir.filePath("notes.txt")).open(QIODevice::WriteOnly);

    RunDialog([&](CPlaylistDialog& d) {
        EXPECT_TRUE(Shown(d).isEmpty());
        // OK with an empty list: the dialog stays and nothing is accepted.
        Click(d, CPlaylistDialog::IDC_PANEL_OK);
        EXPECT_FALSE(d.Accepted());
        EXPECT_TRUE(d.isVisible() || d.result() == 0);
        // Selecting in the browser adds a song once; other files are not added.
        d.SetFolder(m_dir.path());
        QFileSystemModel* model = qobject_cast<QFileSystemModel*>(d.Browser()->model());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->rowCount(d.Browser()->rootIndex()) >= 3; }));
        const QModelIndex bIndex = model->index(b);
        d.Browser()->setCurrentIndex(bIndex);
        d.Browser()->setCurrentIndex(model->index(a));
        d.Browser()->setCurrentIndex(bIndex);
        d.OnSelectionChanged(m_dir.filePath("notes.txt"));
        EXPECT_EQ(Shown(d), (QStringList{b, a}));
        // Opening a file is refused: the dialog stays open on the same folder.
        emit d.Browser()->activated(bIndex);
        EXPECT_EQ(d.Folder(), m_dir.path());
        // Add all, twice: each song file once.
        Click(d, CPlaylistDialog::IDC_ADD_ALL);
        Click(d, CPlaylistDialog::IDC_ADD_ALL);
        EXPECT_EQ(Shown(d), (QStringList{b, a, c}));
        // Moving: up on the first and down on the last do nothing.
        d.List()->setCurrentRow(0);
        Click(d, CPlaylistDialog::IDC_MOVE_UP);
        d.List()->setCurrentRow(2);
        Click(d, CPlaylistDialog::IDC_MOVE_DOWN);
        EXPECT_EQ(Shown(d), (QStringList{b, a, c}));
        d.List()->setCurrentRow(1);
        Click(d, CPlaylistDialog::IDC_MOVE_UP);
        EXPECT_EQ(Shown(d), (QStringList{a, b, c}));
        EXPECT_EQ(d.List()->currentRow(), 0);
        Click(d, CPlaylistDialog::IDC_MOVE_DOWN);
        Click(d, CPlaylistDialog::IDC_MOVE_DOWN);
        EXPECT_EQ(Shown(d), (QStringList{b, c, a}));
        Click(d, CPlaylistDialog::IDC_REMOVE_ONE);
        EXPECT_EQ(Shown(d), (QStringList{b, c}));
        Click(d, CPlaylistDialog::IDC_REMOVE_ALL);
        EXPECT_TRUE(Shown(d).isEmpty());
        Click(d, CPlaylistDialog::IDC_ADD_ALL);
        Click(d, CPlaylistDialog::IDC_PANEL_OK);
    });
    // Accepted: the first song plays at once in the keyboard display.
    EXPECT_EQ(Doc().m_pTransport->m_aPlaylist.size(), 3u);
    EXPECT_EQ(Doc().m_pTransport->State(), TransportState::Continuous);
    EXPECT_EQ(FileName(), "a.mvr");
    EXPECT_TRUE(Doc().m_pPlayer->IsRunning());
    EXPECT_EQ(Doc().m_bKeyboardView, 1);
    EXPECT_FALSE(Frame().Action(cmd::ID_FILE_OPEN)->isEnabled());

    // Opening the dialog again stops the playback; cancel after editing keeps the old list.
    RunDialog([&](CPlaylistDialog& d) {
        EXPECT_EQ(Shown(d), (QStringList{a, b, c}));
        qobject_cast<QCheckBox*>(d.Control(CPlaylistDialog::IDC_RANDOM))->setChecked(true);
        Click(d, CPlaylistDialog::IDC_REMOVE_ALL);
        Click(d, CPlaylistDialog::IDC_PANEL_CANCEL);
    });
    EXPECT_FALSE(Doc().m_pPlayer->IsRunning());
    EXPECT_EQ(Doc().m_pTransport->State(), TransportState::Stopped);
    EXPECT_EQ(Doc().m_pTransport->m_aPlaylist.size(), 3u);
    EXPECT_EQ(Doc().m_pTransport->m_bRandomPlay, 0);
}

TEST_F(PlaylistTest, RoundGoesOnInOrderShuffledAndPastMissingSongs) {
    const QString a = WriteSong("a.mvr", 100);
    const QString b = WriteSong("b.mvr", 110);
    const QString c = WriteSong("c.mvr", 120);
    auto accept = [&](QStringList files, bool random) {
        RunDialog([&](CPlaylistDialog& d) {
            Click(d, CPlaylistDialog::IDC_REMOVE_ALL);
            for (const QString& f : files) {
                d.OnSelectionChanged(f);
            }
            qobject_cast<QCheckBox*>(d.Control(CPlaylistDialog::IDC_RANDOM))->setChecked(random);
            Click(d, CPlaylistDialog::IDC_PANEL_OK);
        });
    };

    // In list order, round after round.
    accept({a, b, c}, false);
    std::vector<std::string> played = {FileName()};
    for (int i = 0; i < 5; ++i) {
        played.push_back(NextAfterEnd());
    }
    EXPECT_EQ(played,
              (std::vector<std::string>{"a.mvr", "b.mvr", "c.mvr", "a.mvr", "b.mvr", "c.mvr"}));

    // The real end of a song moves on too: the sequencer posts the end while the list runs.
    CSequencer& player = *Doc().m_pPlayer;
    for (int ms = 0; ms < 5000 && player.IsRunning(); ++ms) {
        player.RunTimerTick();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(FileName(), "a.mvr");
    EXPECT_TRUE(player.IsRunning());

    // Shuffled: the order drawn once is kept in every round.
    accept({a, b, c}, true);
    std::vector<std::string> order;
    for (int32_t i : Doc().m_pTransport->m_pnPlayOrder) {
        order.push_back(std::string(1, static_cast<char>('a' + i)) + ".mvr");
    }
    played = {FileName()};
    for (int i = 0; i < 5; ++i) {
        played.push_back(NextAfterEnd());
    }
    EXPECT_EQ(played, (std::vector<std::string>{order[0], order[1], order[2], order[0], order[1],
                                                order[2]}));

    // A song that has gone is skipped with a note in the status bar; the round goes on.
    accept({a, b, c}, false);
    QFile::remove(b);
    played = {FileName()};
    for (int i = 0; i < 3; ++i) {
        played.push_back(NextAfterEnd());
    }
    EXPECT_EQ(played, (std::vector<std::string>{"a.mvr", "c.mvr", "a.mvr", "c.mvr"}));
    EXPECT_TRUE(Frame().statusBar()->currentMessage().contains("b.mvr"));
    EXPECT_TRUE(m_boxes.empty()) << "no message box stops the round";

    // Stop ends continuous playback: a late end notification starts nothing.
    Doc().m_pTransport->OnSeqEnd();
    Frame().Action(cmd::ID_STOP)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(FileName(), "c.mvr");
    EXPECT_FALSE(player.IsRunning());

    // No song of the list can play: continuous playback ends with a message.
    accept({a, c}, false);
    QFile::remove(a);
    QFile::remove(c);
    NextAfterEnd();
    EXPECT_FALSE(Doc().m_pTransport->IsContinuousPlay());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
}
