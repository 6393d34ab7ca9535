// Practice through the real frame: the shortcuts, the speed box, the hand buttons and what
// sounds, with the output recorded and the sequencer on the external clock.
#include "ShellTestSupport.h"

#include "document/SampleSong.h"
#include "playback/SongCompiler.h"
#include "song/SongModel.h"
#include "ui/CommandIds.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <set>

namespace {

class PracticeTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QSettings().remove(QStringLiteral("practice"));
        ASSERT_TRUE(Start());
        Player().SetExternalClock(true);
        Frame().show();
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    void TearDown() override {
        ShellTest::TearDown();
        QSettings().remove(QStringLiteral("practice"));
    }

    CSequencer& Player() { return *Doc().m_pPlayer; }

    // A key pressed in the frame as a person presses it.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Frame().windowHandle(), key, mods);
        QCoreApplication::processEvents();
    }

    void Run(int nMs) {
        Player().RunTimerTicks(nMs);
        QCoreApplication::processEvents();
    }

    std::vector<int> Struck() const {
        std::vector<int> notes;
        for (uint32_t msg : m_pRecording->ShortMessages()) {
            if ((msg & 0xF0) == 0x90 && ((msg >> 16) & 0x7F) != 0) {
                notes.push_back(static_cast<int>((msg >> 8) & 0x7F));
            }
        }
        return notes;
    }

    QString HandButton(const char* name) {
        // The button shows the hand; its tool tip says the mode.
        return Frame().findChild<QToolButton*>(QLatin1String(name))->toolTip();
    }
    QString Status() {
        return Frame().findChild<QLabel*>(QStringLiteral("practiceStatus"))->text();
    }
};

} // namespace

TEST_F(PracticeTest, ShortcutsSlowTheSongAndSilenceAHandWhileItsKeysStillLight) {
    Doc().LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
    const int nTempo = Player().m_nTempo.load();
    auto* speedBox = Frame().findChild<QSpinBox*>(QStringLiteral("practiceSpeed"));
    ASSERT_NE(speedBox, nullptr);
    EXPECT_EQ(speedBox->value(), 100);
    EXPECT_EQ(HandButton("rightHand"), "右手: 演奏") << "each hand starts at play";

    for (int i = 0; i < 8; ++i) {
        Press(Qt::Key_Down, Qt::ControlModifier);
    }
    EXPECT_EQ(Player().m_nSpeed.load(), 60);
    EXPECT_EQ(speedBox->value(), 60);
    Press(Qt::Key_Up, Qt::ControlModifier);
    Press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Player().m_nSpeed.load(), 60);

    // The left hand muted; the right hand stepped all the way round, back to play.
    Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(HandButton("leftHand"), "左手: ミュート");
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(HandButton("rightHand"), "右手: ミュート");
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(HandButton("rightHand"), "右手: 練習");
    Press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(HandButton("rightHand"), "右手: 演奏");
    EXPECT_EQ(Status(),
              QStringLiteral("テンポ %1 ・ 速度 60% ・ 右手 演奏 ・ 左手 ミュート ・ 通常演奏")
                  .arg(nTempo));

    // The pitches each hand plays in the sample song.
    std::set<int> right;
    std::set<int> left;
    for (const PlayEvent& e : BuildPlayEvents(Doc().m_song)) {
        if (e.kind != PLAY_KEY_UP) {
            (e.hand == 0 ? right : left).insert(e.pitch + 12 * Doc().m_song.m_nOctaveShift);
        }
    }

    m_pRecording->Clear();
    Press(Qt::Key_Space);
    ASSERT_TRUE(Player().IsRunning());
    EXPECT_EQ(Doc().m_bKeyboardView, 1);
    Run(8000);
    const std::vector<int> struck = Struck();
    ASSERT_FALSE(struck.empty());
    for (int nPitch : struck) {
        EXPECT_TRUE(right.count(nPitch) == 1) << nPitch << " is not a note of the right hand";
    }
    Press(Qt::Key_Space);
    EXPECT_FALSE(Player().IsRunning());

    // Speed and hands leave the song as it was, and are remembered for the next run.
    EXPECT_EQ(Player().m_nTempo.load(), nTempo);
    EXPECT_FALSE(Doc().IsModified());
    const QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("practice/speed")).toInt(), 60);
    EXPECT_EQ(settings.value(QStringLiteral("practice/left_hand")).toString(), "mute");
}

TEST_F(PracticeTest, CtrlMTurnsTheMetronomeOnAndItsClicksSoundOnTheBeat) {
    Doc().LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
    auto* button = Frame().findChild<QToolButton*>(QStringLiteral("metronome"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isChecked()) << "off by default";
    // At the default width the hands and the metronome are in view, not in the overflow.
    ASSERT_LE(Frame().width(), 800);
    for (const char* name : {"rightHand", "leftHand", "metronome"}) {
        EXPECT_TRUE(Frame().findChild<QToolButton*>(QLatin1String(name))->isVisible()) << name;
    }
    auto clicks = [this] {
        int nClicks = 0;
        for (uint32_t msg : m_pRecording->ShortMessages()) {
            nClicks += (msg & 0xFF) == 0x99 && ((msg >> 16) & 0x7F) != 0 ? 1 : 0;
        }
        return nClicks;
    };

    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(Frame().Action(cmd::ID_METRONOME)->isChecked());
    m_pRecording->Clear();
    Press(Qt::Key_Space);
    ASSERT_TRUE(Player().IsRunning());
    // Two seconds hold a beat at any tempo the sample song may have (at least 30).
    Run(2000);
    EXPECT_GT(clicks(), 0);

    // Off from the tool bar: no click from then on, while the song plays on.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(Player().IsMetronomeOn());
    m_pRecording->Clear();
    Run(4000);
    EXPECT_EQ(clicks(), 0);
    EXPECT_FALSE(Struck().empty());
    Press(Qt::Key_Space);

    // The count-in from the menu; both remembered.
    Frame().Action(cmd::ID_COUNT_IN)->trigger();
    EXPECT_TRUE(Player().IsCountInOn());
    const QSettings settings;
    EXPECT_FALSE(settings.value(QStringLiteral("practice/metronome")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("practice/count_in")).toBool());
}
