// Play, play range and stop through the real frame, with the output recorded and the sequencer
// driven one millisecond at a time.
#include "KeyboardLook.h"
#include "ShellTestSupport.h"

#include "playback/SongCompiler.h"
#include "song/NoteRules.h"
#include "song/SongFile.h"
#include "song/SongModel.h"
#include "ui/CommandIds.h"
#include "view/PlayRangeDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>

namespace {

class TransportTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        Player().SetExternalClock(true);
    }
    void TearDown() override {
        CTemplateDialog::SetModalHook({});
        ShellTest::TearDown();
    }

    CSequencer& Player() { return *Doc().m_pPlayer; }

    // Measures 1..n of 4/4 with one quarter note at the start of each, except the empty ones.
    // Returns the note number of each measure (0 for an empty one).
    std::vector<int> MakeSong(int n, std::vector<int> empty = {}) {
        std::vector<int> pitches;
        for (int m = 1; m <= n; ++m) {
            int pitch = 0;
            if (std::find(empty.begin(), empty.end(), m) == empty.end()) {
                pitch = InsertNote(Doc(), 0, 200 - 10 * m, 72)->pitch;
            }
            pitches.push_back(pitch);
            if (m < n) {
                AppendMeasure(Doc().m_song);
                Doc().m_pCurMeasure = Doc().m_pCurMeasure->next;
            }
        }
        Doc().m_pCurMeasure = Doc().m_song.m_pFirstMeasure;
        Doc().m_bNeedsCompile = 1;
        Frame().SetMeasureBarRange(1, n, 1);
        return pitches;
    }

    void Command(int nId) { Frame().Action(nId)->trigger(); }

    // Runs the sequencer for nMs milliseconds and delivers its notifications.
    void Run(int nMs) {
        for (int i = 0; i < nMs && Player().IsRunning(); ++i) {
            Player().RunTimerTick();
        }
        QCoreApplication::processEvents();
    }

    // Note numbers struck since the recording was last cleared.
    std::vector<int> Struck() const {
        std::vector<int> notes;
        for (uint32_t msg : m_pRecording->ShortMessages()) {
            if ((msg & 0xF0) == 0x90 && ((msg >> 16) & 0x7F) != 0) {
                notes.push_back(static_cast<int>((msg >> 8) & 0x7F));
            }
        }
        return notes;
    }
};

} // namespace

TEST_F(TransportTest, PlayStopResumeEndAndPlayAgain) {
    const std::vector<int> p = MakeSong(4);
    Doc().m_song.m_nProgram = 7;
    m_pRecording->Clear();

    Command(cmd::ID_PLAY);
    EXPECT_EQ(Doc().m_bKeyboardView, 1);
    EXPECT_FALSE(Frame().Action(cmd::ID_FILE_NEW)->isEnabled()) << "editing greyed at once";
    ASSERT_TRUE(Player().IsRunning());
    EXPECT_EQ(m_pRecording->ShortMessages().front(), PackShortMsg(0xC0, 7, 0));
    Command(cmd::ID_PLAY); // play while playing: nothing
    EXPECT_EQ(m_pRecording->Count(RecordedMidiEvent::Kind::Short), 1u);

    Run(2100); // into measure 2: its note sounds
    EXPECT_EQ(Struck(), (std::vector<int>{p[0], p[1]}));
    EXPECT_EQ(Scroll().value(), 2);
    Command(cmd::ID_STOP);
    EXPECT_FALSE(Player().IsRunning());
    EXPECT_GE(m_pRecording->Count(RecordedMidiEvent::Kind::Reset), 1u);
    EXPECT_EQ(Doc().m_bKeyboardView, 1) << "stop keeps the keyboard display";

    // Resume: the interrupted note of measure 2 is not struck again.
    m_pRecording->Clear();
    Command(cmd::ID_PLAY);
    Run(10000);
    EXPECT_FALSE(Player().IsRunning()) << "the song ended";
    EXPECT_EQ(Struck(), (std::vector<int>{p[2], p[3]}));
    EXPECT_EQ(Doc().m_bKeyboardView, 1);

    // After the end: from the beginning.
    m_pRecording->Clear();
    Command(cmd::ID_PLAY);
    Run(100);
    EXPECT_EQ(Struck(), (std::vector<int>{p[0]}));
    Command(cmd::ID_STOP);

    // The score-edit command brings the editing commands back.
    Command(cmd::ID_SCORE_EDIT);
    EXPECT_TRUE(Frame().Action(cmd::ID_FILE_NEW)->isEnabled());
}

TEST_F(TransportTest, RangeDialogRefusesBadRangesAndTheRangeRepeats) {
    const std::vector<int> p = MakeSong(5, {4});
    // Each answer: the values to enter; what the dialog showed is recorded.
    std::vector<std::pair<int, int>> answers = {{3, 2}, {6, 6}, {1, 6}, {4, 4}, {2, 3}};
    std::vector<std::pair<QString, QString>> shown;
    std::vector<int> maxima;
    CTemplateDialog::SetModalHook([&](CTemplateDialog& d) {
        auto& dlg = static_cast<CPlayRangeDialog&>(d);
        auto* first = dlg.ControlAs<QLineEdit>(CPlayRangeDialog::IDC_FIRST);
        auto* last = dlg.ControlAs<QLineEdit>(CPlayRangeDialog::IDC_LAST);
        shown.emplace_back(first->text(), last->text());
        maxima.push_back(dlg.ControlAs<CUpDown>(CPlayRangeDialog::IDC_LAST_SPIN)->Upper());
        if (answers.empty()) {
            return static_cast<int>(QDialog::Rejected);
        }
        first->setText(QString::number(answers.front().first));
        last->setText(QString::number(answers.front().second));
        answers.erase(answers.begin());
        return dlg.TryAccept() ? static_cast<int>(QDialog::Accepted)
                               : static_cast<int>(QDialog::Rejected);
    });
    m_pRecording->Clear();
    Command(cmd::ID_PLAY_RANGE);

    // Reversed, first beyond the song, last beyond the song, a range without notes: each warned
    // and the dialog back with the values as entered.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], (std::pair<QString, QString>{"1", "1"}));
    EXPECT_EQ(shown[1], (std::pair<QString, QString>{"3", "2"}));
    EXPECT_EQ(shown[4], (std::pair<QString, QString>{"4", "4"}));
    EXPECT_EQ(maxima[0], 5) << "every measure is offered, also the empty one";
    ASSERT_EQ(m_boxes.size(), 4u);
    for (const auto& box : m_boxes) {
        EXPECT_EQ(box.icon, QMessageBox::Warning);
    }

    ASSERT_TRUE(Player().IsRunning());
    EXPECT_EQ(Player().m_bRangeMode.load(), 1);
    EXPECT_EQ(Doc().m_bKeyboardView, 1);
    // Two turns. Measure 4 has no notes, so a turn runs on to where measure 5 begins: 6 s.
    Run(8100);
    EXPECT_TRUE(Player().IsRunning());
    EXPECT_EQ(Struck(), (std::vector<int>{p[1], p[2], p[1], p[2]}));
    Command(cmd::ID_PLAY_RANGE); // while playing: nothing
    EXPECT_EQ(shown.size(), 5u);
    Command(cmd::ID_STOP);

    // Play after play range: the range is off and the song runs on to its end.
    m_pRecording->Clear();
    Command(cmd::ID_PLAY);
    EXPECT_EQ(Player().m_bRangeMode.load(), 0);
    Run(20000);
    EXPECT_FALSE(Player().IsRunning());
    EXPECT_EQ(Struck(), (std::vector<int>{p[4]})) << "measure 3 is not struck again";

    // The dialog opens with the last range; cancelling changes nothing.
    shown.clear();
    Command(cmd::ID_PLAY_RANGE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::pair<QString, QString>{"2", "3"}));
    EXPECT_FALSE(Player().IsRunning());
}

TEST_F(TransportTest, AMeasureChosenOnTheBarLeavesTheRepeatingRange) {
    const std::vector<int> p = MakeSong(5);
    CTemplateDialog::SetModalHook([](CTemplateDialog& d) {
        auto& dlg = static_cast<CPlayRangeDialog&>(d);
        dlg.ControlAs<QLineEdit>(CPlayRangeDialog::IDC_FIRST)->setText("2");
        dlg.ControlAs<QLineEdit>(CPlayRangeDialog::IDC_LAST)->setText("3");
        return dlg.TryAccept() ? static_cast<int>(QDialog::Accepted)
                               : static_cast<int>(QDialog::Rejected);
    });
    Command(cmd::ID_PLAY_RANGE);
    Run(2500);
    ASSERT_EQ(Player().m_bRangeMode.load(), 1);

    // The last measure (End, as the bar's thumb): it plays and the song ends there, without
    // jumping back into measures 2-3.
    m_pRecording->Clear();
    Command(cmd::ID_MEASURE_LAST);
    EXPECT_EQ(Scroll().value(), 5);
    EXPECT_EQ(Player().m_bRangeMode.load(), 0);
    Run(20000);
    EXPECT_FALSE(Player().IsRunning());
    EXPECT_EQ(Struck(), (std::vector<int>{p[4]}));

    // With the output lost the bar warns as Play does instead of playing into silence.
    Player().m_pMidiOut->Close();
    m_boxes.clear();
    Command(cmd::ID_MEASURE_FIRST);
    EXPECT_FALSE(Player().IsRunning());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
}

TEST_F(TransportTest, SeekingFindsMeasuresByNumberAcrossAnEmptyMeasure) {
    const std::vector<int> p = MakeSong(4, {2});
    Command(cmd::ID_PLAY);
    Command(cmd::ID_STOP);
    // Line right while stopped: measure 2 is empty, so playback starts at measure 3.
    Scroll().setValue(1);
    m_pRecording->Clear();
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Scroll().value(), 2);
    ASSERT_TRUE(Player().IsRunning());
    Run(100);
    EXPECT_EQ(Struck(), (std::vector<int>{p[2]}));
    EXPECT_EQ(Scroll().value(), 3) << "the bar follows the music";
    // Measure 4 is found although its marker is the third.
    m_pRecording->Clear();
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Run(100);
    EXPECT_EQ(Struck(), (std::vector<int>{p[3]}));
    EXPECT_EQ(Doc().m_pCurMeasure->number, 4);
}

TEST_F(TransportTest, NothingToPlayAndNoOutputAreExplained) {
    Command(cmd::ID_PLAY); // a new song has no notes
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(Doc().m_bKeyboardView, 0);
    MakeSong(1);
    Player().m_pMidiOut->Close();
    Command(cmd::ID_PLAY);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].icon, QMessageBox::Warning);
    EXPECT_TRUE(m_boxes[1].text.contains("MIDI"));
    EXPECT_EQ(Doc().m_bKeyboardView, 0);
    EXPECT_FALSE(Player().IsRunning());
    // Stop with nothing playing still ends continuous playback.
    Doc().m_pTransport->m_bContinuousPlay = 1;
    Command(cmd::ID_STOP);
    EXPECT_EQ(Doc().m_pTransport->State(), TransportState::Stopped);
}

TEST_F(TransportTest, ASongEditedBeyondWhatItMayCompileToIsNotPlayed) {
    MakeSong(1);
    // Glissando notes long enough for a run over the whole keyboard, one more than the song may
    // compile to; as if entered, so only Play finds out.
    MeasureRec* pMeasure = Doc().m_song.m_pFirstMeasure;
    for (int64_t i = 0; i < MAX_SONG_KEY_EVENTS / 254 + 1; ++i) {
        auto* pNote = new NoteRec{*pMeasure->firstNote};
        pNote->next = pNote->prev = nullptr;
        pNote->length = 288;
        pNote->glideNo = 1;
        AppendNote(pMeasure, pNote);
    }
    Doc().SetModifiedFlag();
    m_pRecording->Clear();

    for (const int nCommand : {cmd::ID_PLAY, cmd::ID_PLAY_RANGE}) {
        Command(nCommand);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(m_boxes[0].text.contains(QString::number(MAX_SONG_KEY_EVENTS)));
        EXPECT_FALSE(Player().IsRunning());
        EXPECT_EQ(Player().GetTrack(0), nullptr); // nothing compiled
        EXPECT_EQ(Doc().m_bKeyboardView, 0);
        EXPECT_TRUE(m_pRecording->Events().empty());
        m_boxes.clear();
    }

    // Cut back to one note, the song plays.
    FreeMeasureNotes(pMeasure);
    const int nPitch = InsertNote(Doc(), 0, 150, 72)->pitch;
    Doc().m_bNeedsCompile = 1;
    Command(cmd::ID_PLAY);
    EXPECT_TRUE(m_boxes.empty());
    Run(50);
    EXPECT_EQ(Struck(), (std::vector<int>{nPitch}));
}

TEST_F(TransportTest, PlaybackGoingOnElsewhereLeavesNoKeyOfTheStoppedOneLit) {
    const std::vector<int> p = MakeSong(4);
    CMelvoraView& view = *Frame().View();
    const auto look = [&](int pitch) {
        KeyPos pos;
        EXPECT_TRUE(KeyIndex(pitch, pos));
        return LookAtKey(view, pos.black != 0, pos.index);
    };
    Command(cmd::ID_PLAY);
    Run(100);
    ASSERT_NE(look(p[0]), kPlainKey) << "measure 1 sounds";

    // A measure chosen on the bar while the note of measure 1 is held: measure 2 has no key lit
    // but its own.
    Scroll().triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(look(p[0]), kPlainKey);
    Run(100);
    EXPECT_NE(look(p[1]), kPlainKey);
    EXPECT_EQ(Scroll().value(), 2);
    Command(cmd::ID_STOP);

    // A range elsewhere: the key measure 2 left lit goes dark before the range plays.
    CTemplateDialog::SetModalHook([](CTemplateDialog& d) {
        auto& dlg = static_cast<CPlayRangeDialog&>(d);
        dlg.ControlAs<QLineEdit>(CPlayRangeDialog::IDC_FIRST)->setText("4");
        dlg.ControlAs<QLineEdit>(CPlayRangeDialog::IDC_LAST)->setText("4");
        return dlg.TryAccept() ? static_cast<int>(QDialog::Accepted)
                               : static_cast<int>(QDialog::Rejected);
    });
    Command(cmd::ID_PLAY_RANGE);
    EXPECT_EQ(look(p[1]), kPlainKey);
    Run(100);
    EXPECT_NE(look(p[3]), kPlainKey);
    Command(cmd::ID_STOP);
}
