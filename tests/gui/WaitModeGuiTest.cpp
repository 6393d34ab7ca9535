// The practice modes through the real frame: choosing one (Ctrl+P, the tool bar, the menu) and
// a wait-mode run of the sample song with the right hand played by a scripted input.
#include "ShellTestSupport.h"

#include "document/SampleSong.h"
#include "playback/MidiInBackends.h"
#include "playback/SongCompiler.h"
#include "ui/CommandIds.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <map>
#include <set>

namespace {

class WaitModeGuiTest : public ShellTest {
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
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Frame().windowHandle(), key, mods);
        QCoreApplication::processEvents();
    }
    QToolButton* ModeButton() {
        return Frame().findChild<QToolButton*>(QStringLiteral("practiceMode"));
    }
    QString Status() {
        return Frame().findChild<QLabel*>(QStringLiteral("practiceStatus"))->text();
    }
};

} // namespace

TEST_F(WaitModeGuiTest, CtrlPStepsTheModeWhichTheToolBarAndStatusBarShowAndTheSettingsKeep) {
    ASSERT_NE(ModeButton(), nullptr);
    ASSERT_LE(Frame().width(), 800);
    EXPECT_TRUE(ModeButton()->isVisible()) << "in view beside the hands at the default width";
    EXPECT_EQ(Player().GetPracticeMode(), PracticeMode::Plain);
    EXPECT_TRUE(Status().endsWith(QStringLiteral("通常演奏")));
    const struct {
        PracticeMode mode;
        const char* button;
        const char* name;
        const char* setting;
    } steps[] = {{PracticeMode::Wait, "待", "弾くまで待つ", "wait"},
                 {PracticeMode::PlayAlong, "合", "一緒に弾く", "play_along"},
                 {PracticeMode::Plain, "普", "通常演奏", "plain"}};
    for (const auto& step : steps) {
        Press(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(Player().GetPracticeMode(), step.mode);
        EXPECT_EQ(ModeButton()->text(), QString::fromUtf8(step.button));
        EXPECT_TRUE(Status().endsWith(QString::fromUtf8(step.name))) << Status().toStdString();
        EXPECT_EQ(QSettings().value(QStringLiteral("practice/mode")).toString(), step.setting);
    }
    // The tool button steps it too, and the menu chooses one at once.
    QTest::mouseClick(ModeButton(), Qt::LeftButton);
    EXPECT_EQ(Player().GetPracticeMode(), PracticeMode::Wait);
    auto* playAlong = Frame().menuBar()->findChild<QAction*>(QStringLiteral("practiceMode2"));
    ASSERT_NE(playAlong, nullptr);
    playAlong->trigger();
    EXPECT_EQ(Player().GetPracticeMode(), PracticeMode::PlayAlong);
    EXPECT_TRUE(playAlong->isChecked());
}

TEST_F(WaitModeGuiTest, WaitModeOnTheSampleSongFollowsTheScriptedRightHand) {
    Doc().LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
    // The right hand's key-downs, onset by onset, and the left hand's pitches as they sound.
    std::map<int64_t, std::set<int>> rightOnsets;
    std::multiset<int> left;
    for (const PlayEvent& e : BuildPlayEvents(Doc().m_song)) {
        if (e.kind == PLAY_KEY_UP) {
            continue;
        }
        if (e.hand == kRightHand) {
            rightOnsets[e.time].insert(e.pitch);
        } else {
            left.insert(e.pitch + 12 * Doc().m_song.m_nOctaveShift);
        }
    }
    ASSERT_FALSE(rightOnsets.empty());
    ASSERT_FALSE(left.empty());

    // A person: right hand to practise (Ctrl+1 three times goes play -> mute -> practise), wait
    // mode (Ctrl+P), the echo off so that only the song's own notes reach the output.
    for (int i = 0; i < 2; ++i) {
        Press(Qt::Key_1, Qt::ControlModifier);
    }
    ASSERT_EQ(Player().GetHandMode(kRightHand), HandMode::Practise);
    Press(Qt::Key_P, Qt::ControlModifier);
    auto pSource = std::make_unique<CScriptedMidiIn>();
    CScriptedMidiIn* pScript = pSource.get();
    std::string strError;
    ASSERT_EQ(Doc().m_pMidiIn->Open(std::move(pSource), strError), 0);
    Doc().m_pMidiIn->SetEcho(false);

    m_pRecording->Clear();
    Press(Qt::Key_Space);
    ASSERT_TRUE(Player().IsRunning());
    // The song runs until it holds; the script strikes what it waits for, a little later.
    int64_t nNow = 0;
    size_t uOnsets = 0;
    while (Player().IsRunning() && nNow < 600000) {
        Player().RunTimerTicks(10);
        nNow += 10;
        QCoreApplication::processEvents();
        const std::vector<uint8_t> awaited = Player().m_practice.AwaitedKeys();
        if (awaited.empty()) {
            continue;
        }
        ++uOnsets;
        // Before the chord is complete the left hand does not move on.
        const size_t uBefore = m_pRecording->ShortMessages().size();
        Player().RunTimerTicks(500);
        EXPECT_EQ(m_pRecording->ShortMessages().size(), uBefore);
        for (uint8_t byKey : awaited) {
            pScript->Add(nNow, {0x90, byKey, 90});
            pScript->Add(nNow + 5, {0x80, byKey, 0});
        }
        pScript->AdvanceTo(nNow + 5);
    }
    EXPECT_FALSE(Player().IsRunning()) << "the song played to its end";
    EXPECT_EQ(uOnsets, rightOnsets.size()) << "it held once at every onset of the right hand";

    // The left hand sounded every note; the right hand none of its own.
    std::multiset<int> sounded;
    for (uint32_t msg : m_pRecording->ShortMessages()) {
        if ((msg & 0xF0) == 0x90 && (msg & 0x0F) != 9 && ((msg >> 16) & 0x7F) != 0) {
            sounded.insert(static_cast<int>((msg >> 8) & 0x7F));
        }
    }
    EXPECT_EQ(sounded, left);

    // After the run: the record holds each right-hand key once, all judged correct.
    const std::vector<RunNote> record = Player().m_practice.Record();
    size_t uKeys = 0;
    for (const auto& [nTime, keys] : rightOnsets) {
        uKeys += keys.size();
    }
    EXPECT_EQ(record.size(), uKeys);
    for (const RunNote& note : record) {
        EXPECT_EQ(note.m_verdict, RunNote::Verdict::Correct) << int(note.m_byKey);
    }
    // Each reached the view as its live judgement.
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(Frame().View()->LastLiveJudgement().m_byKey, record.back().m_byKey);
    EXPECT_EQ(Frame().View()->LastLiveJudgement().m_verdict, RunNote::Verdict::Correct);
}
