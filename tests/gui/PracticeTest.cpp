// Practice through the real frame: the shortcuts, the speed box, the hand buttons, the practice
// modes and what sounds, with the output recorded and the sequencer on the external clock.
#include "ShellTestSupport.h"

#include "document/SampleSong.h"
#include "playback/MidiInBackends.h"
#include "playback/SongCompiler.h"
#include "song/SongModel.h"
#include "ui/CommandIds.h"
#include "view/PracticeResults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

class PracticeTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QSettings().remove(QStringLiteral("practice"));
        // The results of the runs are kept in the test's own folder.
        const char* pszOld = std::getenv("XDG_DATA_HOME");
        m_oldData = pszOld ? std::optional<std::string>(pszOld) : std::nullopt;
        ::setenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8().constData(), 1);
        ASSERT_TRUE(Start());
        Player().SetExternalClock(true);
        Frame().show();
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    }
    void TearDown() override {
        ShellTest::TearDown();
        QSettings().remove(QStringLiteral("practice"));
        if (m_oldData)
            ::setenv("XDG_DATA_HOME", m_oldData->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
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
    QToolButton* ModeButton() {
        return Frame().findChild<QToolButton*>(QStringLiteral("practiceMode"));
    }

    // A person chooses the right hand to practise (Ctrl+1 twice: play -> mute -> practise) and
    // presses Ctrl+P nMode times (1 wait, 2 play along); the learner's keys come from a script,
    // not echoed, so that only the song's own notes reach the output.
    CScriptedMidiIn* PractiseRightHand(int nMode) {
        Doc().LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
        for (int i = 0; i < 2; ++i) {
            Press(Qt::Key_1, Qt::ControlModifier);
        }
        EXPECT_EQ(Player().GetHandMode(kRightHand), HandMode::Practise);
        for (int i = 0; i < nMode; ++i) {
            Press(Qt::Key_P, Qt::ControlModifier);
        }
        auto pSource = std::make_unique<CScriptedMidiIn>();
        CScriptedMidiIn* pScript = pSource.get();
        std::string strError;
        EXPECT_EQ(Doc().m_pMidiIn->Open(std::move(pSource), strError), 0);
        Doc().m_pMidiIn->SetEcho(false);
        return pScript;
    }

    // Strikes and releases keys at nNow (the script's clock).
    static void Strike(CScriptedMidiIn& script, int64_t nNow, const std::vector<uint8_t>& keys) {
        for (uint8_t byKey : keys) {
            script.Add(nNow, {0x90, byKey, 90});
            script.Add(nNow + 5, {0x80, byKey, 0});
        }
        script.AdvanceTo(nNow + 5);
    }

    // The results panel the run left open, with its totals.
    QString ResultTotals() {
        QCoreApplication::processEvents();
        auto* pPanel = Frame().View()->findChild<CPracticeResultsPanel*>();
        return pPanel ? pPanel->Totals()->text() : QString();
    }

    std::optional<std::string> m_oldData;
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

TEST_F(PracticeTest, CtrlPStepsTheModeWhichTheToolBarAndStatusBarShowAndTheSettingsKeep) {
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

TEST_F(PracticeTest, WaitModeOnTheSampleSongFollowsTheScriptedRightHand) {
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
    const PracticeSong practised = CollectPracticeNotes(
        Doc().m_song, PRACTISE_RIGHT, Player().m_nTempo, 100, Doc().m_song.m_nOctaveShift);
    ASSERT_FALSE(practised.notes.empty());

    CScriptedMidiIn* pScript = PractiseRightHand(1);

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
        if (uOnsets == 1) {
            // The first onset's keys are marked on the keyboard with the hand and finger.
            std::vector<std::tuple<int, int, int>> expected;
            for (uint8_t byKey : awaited) {
                const auto note =
                    std::find_if(practised.notes.begin(), practised.notes.end(),
                                 [&](const PracticeNote& n) { return n.pitch == byKey; });
                ASSERT_NE(note, practised.notes.end());
                expected.emplace_back(byKey, kRightHand, note->finger);
            }
            const auto marked = [this] {
                std::vector<std::tuple<int, int, int>> keys;
                for (const AwaitedKey& key : Frame().View()->AwaitedKeys()) {
                    keys.emplace_back(key.nPitch, key.nHand, key.nFinger);
                }
                return keys;
            };
            QTRY_VERIFY(marked() == expected);
        }
        // Before the chord is complete the left hand does not move on.
        const size_t uBefore = m_pRecording->ShortMessages().size();
        Player().RunTimerTicks(500);
        EXPECT_EQ(m_pRecording->ShortMessages().size(), uBefore);
        Strike(*pScript, nNow, awaited);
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

    // The run reached the song's end: the results panel judges it all correct, none marked.
    const QString totals = ResultTotals();
    EXPECT_TRUE(totals.contains(QStringLiteral("正確さ 100.0 %"))) << totals.toStdString();
    EXPECT_TRUE(totals.contains(QStringLiteral("ミス 0"))) << totals.toStdString();
    EXPECT_TRUE(Frame().View()->AwaitedKeys().empty());
}

TEST_F(PracticeTest, AWrongKeyInWaitModeFlashesRedAndCountsOnceInTheResults) {
    CScriptedMidiIn* pScript = PractiseRightHand(1);
    const CKeyboardDisplay& kb = Frame().View()->Keyboard();
    Frame().View()->SetMarkClock([] { return int64_t{0}; }); // the marks stand at full strength
    Press(Qt::Key_Space);
    int64_t nNow = 0;
    bool bWrongPlayed = false;
    while (Player().IsRunning() && nNow < 600000) {
        Run(10);
        nNow += 10;
        const std::vector<uint8_t> awaited = Player().m_practice.AwaitedKeys();
        if (awaited.empty()) {
            continue;
        }
        if (!bWrongPlayed) {
            bWrongPlayed = true;
            // A key a semitone above the first awaited one: it flashes red above its key.
            const uint8_t byWrong = static_cast<uint8_t>(awaited.front() + 1);
            Strike(*pScript, nNow, {byWrong});
            QCoreApplication::processEvents();
            ASSERT_FALSE(Player().m_practice.AwaitedKeys().empty())
                << "a wrong key does not advance";
            const QRect key = kb.KeyRect(byWrong);
            const int s = kb.g_nKeyboardScale;
            EXPECT_EQ(
                Frame().View()->Surface().pixelColor(key.center().x(), kb.g_nKeyboardTop - 6 * s),
                QColor(220, 0, 0));
            nNow += 10;
        }
        Strike(*pScript, nNow, awaited);
    }
    EXPECT_FALSE(Player().IsRunning());
    const QString totals = ResultTotals();
    EXPECT_TRUE(totals.contains(QStringLiteral("誤り 1"))) << totals.toStdString();
    EXPECT_TRUE(totals.contains(QStringLiteral("ミス 0"))) << totals.toStdString();
}

TEST_F(PracticeTest, APlayAlongNotePlayedLateGetsItsTickAndCountsLateWhenStopped) {
    CScriptedMidiIn* pScript = PractiseRightHand(2);
    const PracticeSong practised = CollectPracticeNotes(
        Doc().m_song, PRACTISE_RIGHT, Player().m_nTempo, 100, Doc().m_song.m_nOctaveShift);
    ASSERT_FALSE(practised.notes.empty());
    const PracticeNote first = practised.notes.front();
    const CKeyboardDisplay& kb = Frame().View()->Keyboard();
    Frame().View()->SetMarkClock([] { return int64_t{0}; });
    Press(Qt::Key_Space);
    ASSERT_TRUE(Player().IsRunning());
    // The first practised key 150 ms after it is due (late: beyond 75 ms, within the window);
    // every other key of its onset on time.
    const int64_t nLateMs = first.timeUs / 1000 + 150;
    std::vector<uint8_t> others;
    for (const PracticeNote& n : practised.notes) {
        if (n.timeUs == first.timeUs && n.pitch != first.pitch) {
            others.push_back(static_cast<uint8_t>(n.pitch));
        }
    }
    int64_t nNow = 0;
    while (Player().m_practice.RunMs() < first.timeUs / 1000) {
        Run(1);
        ++nNow;
    }
    Strike(*pScript, nNow, others);
    while (Player().m_practice.RunMs() < nLateMs) {
        Run(1);
        ++nNow;
    }
    Strike(*pScript, nNow, {static_cast<uint8_t>(first.pitch)});
    QCoreApplication::processEvents();
    // The late tick stands right of the key, above the keyboard.
    const QRect key = kb.KeyRect(first.pitch);
    const int s = kb.g_nKeyboardScale;
    EXPECT_EQ(
        Frame().View()->Surface().pixelColor(key.right() + 1 + 3 * s, kb.g_nKeyboardTop - 13 * s),
        QColor(250, 170, 0));
    Press(Qt::Key_Space); // stop
    ASSERT_FALSE(Player().IsRunning());
    const QString totals = ResultTotals();
    EXPECT_TRUE(totals.contains(QStringLiteral("遅い 1"))) << totals.toStdString();
    EXPECT_TRUE(totals.contains(QStringLiteral("誤り 0"))) << totals.toStdString();
}

TEST_F(PracticeTest, AWaitRunStoppedAtAnOnsetCountsOnlyWhatItReached) {
    CScriptedMidiIn* pScript = PractiseRightHand(1);
    Press(Qt::Key_Space);
    int64_t nNow = 0;
    int nOnsets = 0;
    size_t uStruck = 0;
    // The first two onsets played; the song then waits at the third and is stopped there.
    while (Player().IsRunning() && nNow < 60000) {
        Run(10);
        nNow += 10;
        const std::vector<uint8_t> awaited = Player().m_practice.AwaitedKeys();
        if (awaited.empty()) {
            continue;
        }
        if (++nOnsets == 3) {
            break;
        }
        Strike(*pScript, nNow, awaited);
        uStruck += awaited.size();
    }
    ASSERT_EQ(nOnsets, 3);
    Press(Qt::Key_Space);
    ASSERT_FALSE(Player().IsRunning());
    const QString totals = ResultTotals();
    EXPECT_TRUE(totals.contains(QStringLiteral("正解 %1、").arg(uStruck))) << totals.toStdString();
    EXPECT_TRUE(totals.contains(QStringLiteral("ミス 0"))) << totals.toStdString();
    EXPECT_TRUE(totals.contains(QStringLiteral("正確さ 100.0 %"))) << totals.toStdString();
}
