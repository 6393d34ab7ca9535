// The learner's own notes in the real frame: the computer keyboard chosen in the sound dialog,
// keys pressed in both displays, what sounded and the marks on the keyboard display; the mouse
// on the keyboard; an input port that goes away.
#include "KeyboardLook.h"
#include "ShellTestSupport.h"

#include "playback/MidiInBackends.h"
#include "playback/MidiInChoice.h"
#include "settings/OutputDialog.h"
#include "ui/CommandIds.h"
#include "ui/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

class PlayedKeysTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        QSettings().clear();
        m_previousLister = COutputDialog::SetInputPortLister(
            [](std::string&) { return std::vector<std::string>(); });
        ASSERT_TRUE(Start());
        Doc().m_pPlayer->SetExternalClock(true);
    }
    void TearDown() override {
        CTemplateDialog::SetModalHook({});
        COutputDialog::SetInputPortLister(m_previousLister);
        ShellTest::TearDown();
        QSettings().clear();
    }

    CMelvoraView& View() { return *Frame().View(); }
    void Command(int nId) { Frame().Action(nId)->trigger(); }

    // A key as the keyboard sends it (bRepeat: the system's key repeat).
    void Key(QEvent::Type type, Qt::Key key, bool bRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), bRepeat);
        QCoreApplication::sendEvent(&View(), &event);
        QCoreApplication::processEvents();
    }
    void Press(Qt::Key key, bool bRepeat = false) { Key(QEvent::KeyPress, key, bRepeat); }
    void Release(Qt::Key key) { Key(QEvent::KeyRelease, key); }

    // Note-ons (positive key) and note-offs (negative key) the output got since the last look.
    std::vector<int> Sounded() {
        std::vector<int> notes;
        for (uint32_t msg : m_pRecording->ShortMessages()) {
            const int nKey = static_cast<int>((msg >> 8) & 0x7F);
            if ((msg & 0xF0) == 0x90 && ((msg >> 16) & 0x7F) != 0)
                notes.push_back(nKey);
            else if ((msg & 0xF0) == 0x80 || (msg & 0xF0) == 0x90)
                notes.push_back(-nKey);
        }
        m_pRecording->Clear();
        return notes;
    }

    // The colour in the middle of a key's mark, as the view's surface shows it.
    QColor MarkColour(int nPitch) {
        return View().Surface().pixelColor(View().Keyboard().PlayedMarkRect(nPitch).center());
    }

    MidiPortLister m_previousLister;
};

const QColor kRed(220, 0, 0);

} // namespace

TEST_F(PlayedKeysTest, ComputerKeyboardChosenInTheDialogPlaysInBothDisplaysAndMarksItsKeys) {
    // A song whose one note is lit on the keyboard display.
    const NoteRec* pNote = InsertNote(Doc(), 0, 190, 72);
    ASSERT_NE(pNote, nullptr);
    const int nSongKey = pNote->pitch;
    Doc().m_bNeedsCompile = 1;
    Command(cmd::ID_PLAY);
    for (int i = 0; i < 20; ++i)
        Doc().m_pPlayer->RunTimerTick();
    QCoreApplication::processEvents();
    ASSERT_EQ(Doc().m_bKeyboardView, 1);

    // The computer keyboard is chosen in the sound dialog, and remembered.
    CTemplateDialog::SetModalHook([](CTemplateDialog& d) {
        auto* inputs = d.ControlAs<QComboBox>(COutputDialog::IDC_INPUT_LIST);
        EXPECT_EQ(inputs->itemText(0), Text(TextId::InputNone));
        EXPECT_EQ(inputs->currentIndex(), 0);
        inputs->setCurrentIndex(inputs->findText(Text(TextId::InputComputerKeyboard)));
        QTest::mouseClick(d.ControlAs<QPushButton>(IDOK), Qt::LeftButton);
        return d.result();
    });
    Command(cmd::ID_SOUND_OUTPUT);
    EXPECT_EQ(QSettings().value("sound/input").toString(), "keyboard");
    EXPECT_EQ(Doc().m_pMidiIn->Name(), "keyboard");
    Sounded();

    // Q plays middle C with a red mark; the key repeat strikes nothing; release ends both.
    const QColor before = MarkColour(60);
    Press(Qt::Key_Q);
    EXPECT_EQ(Sounded(), std::vector<int>({60}));
    EXPECT_EQ(MarkColour(60), kRed);
    EXPECT_TRUE(View().IsPlayedKeyMarked(60));
    Press(Qt::Key_Q, true);
    EXPECT_EQ(Sounded(), std::vector<int>());
    Release(Qt::Key_Q);
    EXPECT_EQ(Sounded(), std::vector<int>({-60}));
    EXPECT_EQ(MarkColour(60), before);

    // A black key, one octave up (".").
    Press(Qt::Key_Period);
    Press(Qt::Key_2);
    EXPECT_EQ(Sounded(), std::vector<int>({73}));
    EXPECT_EQ(MarkColour(73), kRed);

    // The mouse on the key the song lights: the mark in the hand's colour.
    const QPoint at = View().Keyboard().PlayedMarkRect(nSongKey).center();
    const QColor songKey = MarkColour(nSongKey);
    QTest::mousePress(&View(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sounded(), std::vector<int>({nSongKey}));
    EXPECT_EQ(MarkColour(nSongKey), pNote->hand == 0 ? QColor(0, 110, 0) : QColor(0, 40, 190));
    QTest::mouseRelease(&View(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sounded(), std::vector<int>({-nSongKey}));
    EXPECT_EQ(MarkColour(nSongKey), songKey);

    // Losing the focus releases the key still held.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&View(), &focusOut);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sounded(), std::vector<int>({-73}));
    EXPECT_FALSE(View().IsPlayedKeyMarked(73));

    // In the score display the keys play too; other keys and commands stay as they were.
    Command(cmd::ID_SCORE_EDIT);
    Sounded();
    Press(Qt::Key_Z);
    Press(Qt::Key_A);
    Release(Qt::Key_Z);
    EXPECT_EQ(Sounded(), std::vector<int>({60, -60}));
}

TEST_F(PlayedKeysTest, AnInputThatGoesIsReportedOnceAndInputBecomesNone) {
    auto pScript = std::make_unique<CScriptedMidiIn>();
    CScriptedMidiIn& script = *pScript;
    std::string strError;
    ASSERT_EQ(Doc().m_pMidiIn->Open(std::move(pScript), strError), 0);
    View().CheckInput();
    EXPECT_TRUE(m_boxes.empty());
    script.SetLost(true);
    View().CheckInput();
    View().CheckInput();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(Doc().m_pMidiIn->IsOpen());
    EXPECT_EQ(ChosenMidiInput(Doc().m_pPlayer->m_pMidiOut->m_options.m_strInput), "none");
}

// With an input chosen the keyboard display is there right after start-up, before any song has
// played: the keys played light and sound.
TEST_F(PlayedKeysTest, TheKeyboardDisplayIsUsableRightAfterStartUp) {
    ShellTest::TearDown();
    ShellTest::SetUp();
    QSettings().setValue("sound/input", "keyboard");
    ASSERT_TRUE(Start());
    ASSERT_EQ(Doc().m_pMidiIn->Name(), "keyboard");
    EXPECT_EQ(Doc().m_bKeyboardView, 1);
    EXPECT_FALSE(Doc().m_pPlayer->IsRunning());
    Sounded();
    const QColor before = MarkColour(60);
    Press(Qt::Key_Q);
    EXPECT_EQ(Sounded(), std::vector<int>({60}));
    EXPECT_EQ(MarkColour(60), kRed);
    Release(Qt::Key_Q);
    EXPECT_EQ(Sounded(), std::vector<int>({-60}));
    EXPECT_EQ(MarkColour(60), before);
}
