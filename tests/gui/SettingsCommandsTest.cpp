/*
 * Drives the measure, clef, key, time-signature, tempo, instrument and next-measure preview
 * commands through the frame window, answering their modal dialogs from a script instead of a
 * person. ScriptedDialogs installs the dialog hook for its lifetime and hands out one answer per
 * opening, and the answers are built from Ok, Cancel, Enter and ChooseListEntry. Each test builds
 * a song with GrowSong and InsertNote and issues a command through OnCommand or a tool-bar click.
 * It then checks the message boxes gathered in m_boxes, the measures and notes, the modified flag
 * and the measure scroll bar. PlayingTest runs the sequencer on a hand-advanced millisecond clock,
 * so recorded note-on times can be compared exactly.
 */
#include "ShellTestSupport.h"

#include "playback/SongCompiler.h"
#include "settings/MeasureRangeDialog.h"
#include "settings/SettingsCommands.h"
#include "settings/SongSettingsDialogs.h"
#include "song/NoteRules.h"
#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Texts.h"
#include "view/ScoreDrawing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <deque>
#include <functional>

namespace {

using DialogAnswer = std::function<int(CTemplateDialog&)>;

// Answers the dialogs the commands open, one answer per opening, in order.
class ScriptedDialogs {
public:
    // Every opening is counted, scripted or not. An opening past the script fails the test and
    // rejects the dialog, so the command goes on as if cancelled.
    explicit ScriptedDialogs(std::deque<DialogAnswer> answers) : m_answers(std::move(answers)) {
        CTemplateDialog::SetModalHook([this](CTemplateDialog& d) {
            ++m_nOpened;
            if (m_answers.empty()) {
                ADD_FAILURE() << "a dialog more than scripted";
                d.reject();
                return static_cast<int>(QDialog::Rejected);
            }
            DialogAnswer answer = std::move(m_answers.front());
            m_answers.pop_front();
            return answer(d);
        });
    }
    // Removing the hook on destruction ties the script to this object's scope, which is why later
    // tests put each command in its own block.
    ~ScriptedDialogs() { CTemplateDialog::SetModalHook({}); }
    int Opened() const { return m_nOpened; }
    // Tests expect 0 here: every scripted answer was used, so the command opened its dialog
    // exactly as often as scripted.
    size_t Left() const { return m_answers.size(); }

private:
    std::deque<DialogAnswer> m_answers;
    int m_nOpened = 0;
};

int Cancel(CTemplateDialog& d) {
    d.reject();
    return QDialog::Rejected;
}

// The dialog's own result is returned rather than a fixed Accepted, so the command sees whatever
// TryAccept settled on when it checked the fields.
int Ok(CTemplateDialog& d) {
    d.TryAccept();
    return d.result();
}

// Enters measure numbers into the range dialog (0: leave the field) and presses OK; checks
// first that the dialog shows what was entered the time before.
struct RangeEntry {
    int first, last, target;
};

// The shown numbers are checked before anything is typed, and a zero leaves its field as it was.
// Example: Enter({0,0,3}, {3,5,4}) expects 3, 5, 4, changes only the target to 3 and presses OK.
DialogAnswer Enter(RangeEntry entry, RangeEntry shown = {1, 1, 1}) {
    return [entry, shown](CTemplateDialog& d) {
        auto field = [&d](int id) { return d.ControlAs<QLineEdit>(id); };
        EXPECT_EQ(field(IDC_MEASURE_FIRST)->text().toInt(), shown.first);
        EXPECT_EQ(field(IDC_MEASURE_LAST)->text().toInt(), shown.last);
        EXPECT_EQ(field(IDC_MEASURE_TARGET)->text().toInt(), shown.target);
        if (entry.first)
            field(IDC_MEASURE_FIRST)->setText(QString::number(entry.first));
        if (entry.last)
            field(IDC_MEASURE_LAST)->setText(QString::number(entry.last));
        if (entry.target)
            field(IDC_MEASURE_TARGET)->setText(QString::number(entry.target));
        return Ok(d);
    };
}

// Appends measures until the count is reached; a song that already has as many or more is left
// alone.
void GrowSong(CMelvoraDoc& doc, int nMeasures) {
    while (CountMeasures(doc.m_song) < nMeasures) {
        AppendMeasure(doc.m_song);
    }
}

class SettingsTest : public ShellTest {
protected:
    // Only the texts, in the order the boxes appeared, so a case can compare its expected warnings
    // as one vector.
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const MessageBoxRequest& r : m_boxes) {
            texts.push_back(r.text);
        }
        return texts;
    }
};

} // namespace

TEST_F(SettingsTest, MeasureCommandsCheckInOrderAndReopenWithTheEnteredNumbers) {
    ASSERT_TRUE(Start());
    const QString first = Text(TextId::MeasureFirstTooLarge);
    const QString last = Text(TextId::MeasureLastTooLarge);
    const QString order = Text(TextId::MeasureRangeReversed);
    const QString target = Text(TextId::MeasureTargetTooLarge);
    const QString inside = Text(TextId::MeasureTargetInRange);
    // The dialog reopens after every refused entry, so a case expects one warning fewer than it
    // has entries, or one per entry when it ends cancelled.
    struct Case {
        const char* name;
        int command;
        std::vector<RangeEntry> entries; // the last one passes, unless bCancel
        bool bCancel;
        std::vector<QString> warnings;
        int measuresAfter;
    };
    // Traced on 8 measures. Delete: 5..3 is reversed, 9 is past the first field's limit, last 9 is
    // too large, and 2..3 passes, leaving 6. Move: target 4, then 3, then 5 each lie inside 3..5,
    // 9 is too large, and 1 passes, still 8. Insert checks only the target, so 9 fails and 8 gives
    // 9. Copy may land inside its own range: 2..4 at 3 gives 11.
    const Case cases[] = {
        {"delete",
         cmd::ID_MEASURE_DELETE,
         {{5, 3, 0}, {9, 9, 0}, {7, 9, 0}, {2, 3, 0}},
         false,
         {order, first, last},
         6},
        {"move",
         cmd::ID_MEASURE_MOVE,
         {{3, 5, 4}, {0, 0, 3}, {0, 0, 5}, {0, 0, 9}, {0, 0, 1}},
         false,
         {inside, inside, inside, target},
         8},
        {"insert", cmd::ID_MEASURE_INSERT, {{9, 9, 9}, {0, 0, 8}}, false, {target}, 9},
        {"copy cancelled", cmd::ID_MEASURE_COPY, {{1, 9, 1}}, true, {last}, 8},
        {"copy into its range", cmd::ID_MEASURE_COPY, {{2, 4, 3}}, false, {}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh song of 8 measures, with measure 5 current and the song
        // unmodified.
        Doc().OnNewDocument();
        GrowSong(Doc(), 8);
        Frame().SetMeasureBarRange(1, 8, 5);
        Doc().m_pCurMeasure = FindMeasure(Doc().m_song, 5);
        Doc().SetModifiedFlag(false);
        m_boxes.clear();

        std::deque<DialogAnswer> answers;
        // The first opening of each command is expected to show 1 in every field. Each later
        // opening shows the entry before, with zero fields carrying over: after {3,5,4}, the entry
        // {0,0,3} expects 3, 5, 4 and leaves 3, 5, 3 for the next.
        RangeEntry shown{1, 1, 1};
        for (const RangeEntry& e : c.entries) {
            answers.push_back(Enter(e, shown));
            shown = {e.first ? e.first : shown.first, e.last ? e.last : shown.last,
                     e.target ? e.target : shown.target};
        }
        // A cancelled case needs one more answer, because after its last refused entry the dialog
        // opens again and is cancelled there.
        if (c.bCancel) {
            answers.push_back(Cancel);
        }
        ScriptedDialogs dialogs(std::move(answers));
        Frame().OnCommand(c.command);
        EXPECT_EQ(dialogs.Left(), 0u);
        EXPECT_EQ(BoxTexts(), c.warnings);
        EXPECT_EQ(CountMeasures(Doc().m_song), c.measuresAfter);
        // A cancel must leave the song untouched: it is not modified and measure 5 is still
        // current.
        if (c.bCancel) {
            EXPECT_FALSE(Doc().IsModified());
            EXPECT_EQ(Doc().m_pCurMeasure->number, 5);
            continue;
        }
        // A command that ran goes back to measure 1 and resizes the scroll bar to 1..the new
        // count, positioned at 1.
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Doc().m_pCurMeasure, Doc().m_song.m_pFirstMeasure);
        EXPECT_EQ(Scroll().minimum(), 1);
        EXPECT_EQ(Scroll().maximum(), c.measuresAfter);
        EXPECT_EQ(Scroll().value(), 1);
    }
}

TEST_F(SettingsTest, MeasureDialogRefusesNumbersOutsideItsFieldsAndGreysByMode) {
    ASSERT_TRUE(Start());
    GrowSong(Doc(), 3);
    ScriptedDialogs dialogs({
        [](CTemplateDialog& d) {
            // Delete: the target part is greyed, the arrows step within 1..3 and wrap.
            EXPECT_FALSE(d.Control(IDC_MEASURE_TARGET)->isEnabled());
            EXPECT_TRUE(d.Control(IDC_MEASURE_FIRST)->isEnabled());
            EXPECT_TRUE(d.Control(IDC_MEASURE_TARGET_SPIN)->isEnabled());
            EXPECT_EQ(d.windowTitle(), Text(TextId::MeasureDeleteCaption));
            // The frame around the range lies under the fields it frames.
            for (int id : {IDC_MEASURE_FIRST, IDC_MEASURE_LAST}) {
                // Hit-testing each field's centre must return the field itself, so the group frame
                // drawn around it does not lie on top.
                EXPECT_EQ(d.childAt(d.Control(id)->geometry().center()), d.Control(id));
            }
            auto* spin = d.ControlAs<CUpDown>(IDC_MEASURE_FIRST_SPIN);
            // Stepping down from 1 wraps to 3, the song's last measure.
            spin->Step(-1);
            EXPECT_EQ(d.ControlAs<QLineEdit>(IDC_MEASURE_FIRST)->text(), "3");
            // 0 and 20001 are refused by the field itself; the dialog stays open.
            for (const char* bad : {"0", "20001", "x"}) {
                // Each refusal also shows a message, which is where the three boxes counted below
                // come from.
                d.ControlAs<QLineEdit>(IDC_MEASURE_LAST)->setText(bad);
                EXPECT_FALSE(d.TryAccept()) << bad;
            }
            return Cancel(d);
        },
        [](CTemplateDialog& d) {
            // In insert mode only the target is open: the first field and the whole range group
            // are greyed.
            EXPECT_FALSE(d.Control(IDC_MEASURE_FIRST)->isEnabled());
            EXPECT_FALSE(d.Control(IDC_MEASURE_RANGE_GROUP)->isEnabled());
            EXPECT_TRUE(d.Control(IDC_MEASURE_TARGET)->isEnabled());
            return Cancel(d);
        },
    });
    Frame().OnCommand(cmd::ID_MEASURE_DELETE);
    Frame().OnCommand(cmd::ID_MEASURE_INSERT);
    EXPECT_EQ(dialogs.Opened(), 2);
    EXPECT_EQ(m_boxes.size(), 3u); // the three field messages, no warning of the command
    // Both dialogs were cancelled, so the song keeps its 3 measures and stays unmodified.
    EXPECT_EQ(CountMeasures(Doc().m_song), 3);
    EXPECT_FALSE(Doc().IsModified());
}

// The end-to-end path a person takes: the tool-bar button, the dialog, the song.
TEST_F(SettingsTest, CopyingMeasuresFromTheToolBarButton) {
    ASSERT_TRUE(Start());
    GrowSong(Doc(), 4);
    Doc().m_pCurMeasure = FindMeasure(Doc().m_song, 2);
    // The arguments are onset, staff position and length, as the preview test below bears out.
    // This one note gives the copy of measure 2 something to carry.
    InsertNote(Doc(), 0, 200, 72);
    // Showing the frame lays out the tool bars, so the click reaches a real button.
    Frame().show();
    QToolButton* button = nullptr;
    // The copy action may sit on any of the first five tool bars; the first one that holds a
    // widget for it is used.
    for (int i = 0; i < 5 && !button; ++i) {
        if (QWidget* w =
                Frame().ToolBar(i)->widgetForAction(Frame().Action(cmd::ID_MEASURE_COPY))) {
            button = qobject_cast<QToolButton*>(w);
        }
    }
    ASSERT_NE(button, nullptr);
    // Copying measure 2 to position 1 puts the copy at 1 and pushes the original to 3, so 4
    // measures become 5.
    ScriptedDialogs dialogs({Enter({2, 2, 1})});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dialogs.Opened(), 1);
    ASSERT_EQ(CountMeasures(Doc().m_song), 5);
    EXPECT_EQ(CountNotes(FindMeasure(Doc().m_song, 1)), 1);
    EXPECT_EQ(CountNotes(FindMeasure(Doc().m_song, 3)), 1);
    // Different first-note pointers show that the copy holds its own notes instead of sharing the
    // original's.
    EXPECT_NE(FindMeasure(Doc().m_song, 1)->firstNote, FindMeasure(Doc().m_song, 3)->firstNote);
    EXPECT_EQ(Scroll().maximum(), 5);
    EXPECT_EQ(Doc().m_pCurMeasure->number, 1);
    EXPECT_TRUE(Frame().windowTitle().startsWith(QString::fromStdString(Doc().GetTitle())));
}

namespace {

// The index of the checked radio button of a group of two or three ids, -1 when none is.
int Checked(CTemplateDialog& d, std::initializer_list<int> ids) {
    int i = 0;
    for (int id : ids) {
        if (d.ControlAs<QRadioButton>(id)->isChecked())
            return i;
        ++i;
    }
    return -1;
}

// Selects a list entry by position and presses OK. The order is pinned by the tests: key index 8
// stores one flat, and time index 14 stores 6/8.
DialogAnswer ChooseListEntry(int id, int index) {
    return [id, index](CTemplateDialog& d) {
        d.ControlAs<QComboBox>(id)->setCurrentIndex(index);
        return Ok(d);
    };
}

} // namespace

TEST_F(SettingsTest, ClefKeyAndTimeDialogsOpenPresetFromTheStoredValues) {
    ASSERT_TRUE(Start());
    MeasureRec& m = *Doc().m_pCurMeasure;
    // Expected radio choices per stored clef: 0 is upper treble with lower bass, 1 is treble on
    // both, 2 is bass on both, and 3 is upper bass with lower treble. The value 7, outside these,
    // checks neither group.
    const struct {
        uint8_t clef;
        int upper, lower;
    } clefs[] = {{0, 0, 1}, {1, 0, 0}, {2, 1, 1}, {3, 1, 0}, {7, -1, -1}};
    for (const auto& c : clefs) {
        m.clef = c.clef;
        ScriptedDialogs dialogs({[&](CTemplateDialog& d) {
            EXPECT_EQ(Checked(d, {IDC_UPPER_TREBLE, IDC_UPPER_BASS}), c.upper) << int(c.clef);
            EXPECT_EQ(Checked(d, {IDC_LOWER_TREBLE, IDC_LOWER_BASS}), c.lower) << int(c.clef);
            return Cancel(d);
        }});
        Frame().OnCommand(cmd::ID_CLEF);
        EXPECT_EQ(dialogs.Opened(), 1);
    }
    // Kind 1 is sharps and -1 is flats in the 15-entry list. One sharp is index 1, two sharps
    // index 2, and n flats index 7 plus n, so three flats give 10. Other counts or kinds still
    // preset some entry, and the table pins which.
    const struct {
        int32_t kind, count, index;
    } keys[] = {{0, 0, 0},  {1, 2, 2},  {-1, 3, 10}, {1, 9, 1},
                {-1, 8, 8}, {-1, 0, 0}, {5, 3, 0},   {-1, 7, 14}};
    for (const auto& k : keys) {
        m.keyKind = k.kind;
        m.keyCount = k.count;
        ScriptedDialogs dialogs({[&](CTemplateDialog& d) {
            EXPECT_EQ(d.ControlAs<QComboBox>(IDC_KEY_LIST)->currentIndex(), k.index)
                << k.kind << " " << k.count;
            EXPECT_EQ(d.ControlAs<QComboBox>(IDC_KEY_LIST)->count(), 15);
            return Cancel(d);
        }});
        Frame().OnCommand(cmd::ID_KEY_SIGNATURE);
    }
    // 4/4 presets index 6, 6/8 index 14 and 12/8 index 20. A stored signature missing from the
    // list, such as 7/4, presets index 3, which stores 1/4.
    const struct {
        int32_t unit, count, index;
    } times[] = {{4, 4, 6},  {4, 7, 3}, {4, 1, 3}, {8, 6, 14}, {8, 12, 20},
                 {8, 13, 9}, {2, 3, 2}, {2, 5, 0}, {3, 4, 0}};
    for (const auto& t : times) {
        m.beatUnit = t.unit;
        m.beatCount = t.count;
        ScriptedDialogs dialogs({[&](CTemplateDialog& d) {
            EXPECT_EQ(d.ControlAs<QComboBox>(IDC_TIME_LIST)->currentIndex(), t.index)
                << t.count << "/" << t.unit;
            return Cancel(d);
        }});
        Frame().OnCommand(cmd::ID_TIME_SIGNATURE);
    }
    // Every dialog here was cancelled, so nothing changed and no warning appeared.
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SettingsTest, ClefAndKeyChangesRederiveThePitchesOfTheMeasure) {
    ASSERT_TRUE(Start());
    GrowSong(Doc(), 3);
    Doc().m_pCurMeasure = FindMeasure(Doc().m_song, 2);
    NoteRec* note = InsertNote(Doc(), 0, 160, 72); // middle line of the upper staff
    // Staff position 160 reads as 71 under clef 0 and no key.
    ASSERT_EQ(note->pitch, 71);
    Doc().SetModifiedFlag(false);
    // Clearing the compile flag first lets the final check prove that the commands set it.
    Doc().m_bNeedsCompile = 0;

    auto choose = [](int upper, int lower) {
        return [upper, lower](CTemplateDialog& d) {
            d.ControlAs<QRadioButton>(upper)->setChecked(true);
            d.ControlAs<QRadioButton>(lower)->setChecked(true);
            return Ok(d);
        };
    };
    // Each step reads the same staff position again. Under upper bass clef 160 is 50; back to
    // treble it is 71. One flat lowers it to 70, one sharp leaves 71, five flats give 70 again,
    // and no key gives 71.
    const struct {
        int command;
        DialogAnswer answer;
        int pitch;
        uint8_t clef;
        int32_t keyKind, keyCount;
    } steps[] = {
        {cmd::ID_CLEF, choose(IDC_UPPER_BASS, IDC_LOWER_TREBLE), 50, 3, 0, 0},
        {cmd::ID_CLEF, choose(IDC_UPPER_TREBLE, IDC_LOWER_BASS), 71, 0, 0, 0},
        {cmd::ID_KEY_SIGNATURE, ChooseListEntry(IDC_KEY_LIST, 8), 70, 0, -1, 1},
        {cmd::ID_KEY_SIGNATURE, ChooseListEntry(IDC_KEY_LIST, 1), 71, 0, 1, 1},
        {cmd::ID_KEY_SIGNATURE, ChooseListEntry(IDC_KEY_LIST, 12), 70, 0, -1, 5},
        {cmd::ID_KEY_SIGNATURE, ChooseListEntry(IDC_KEY_LIST, 0), 71, 0, 0, 0},
    };
    for (const auto& s : steps) {
        ScriptedDialogs dialogs({s.answer});
        Frame().OnCommand(s.command);
        const MeasureRec& m = *FindMeasure(Doc().m_song, 2);
        EXPECT_EQ(note->pitch, s.pitch);
        // The note keeps its staff position; only its pitch is derived again.
        EXPECT_EQ(note->staffY, 160);
        EXPECT_EQ(m.clef, s.clef);
        EXPECT_EQ(m.keyKind, s.keyKind);
        EXPECT_EQ(m.keyCount, s.keyCount);
    }
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().m_bNeedsCompile, 1);
    // Only the measure shown changed.
    for (int n : {1, 3}) {
        const MeasureRec& other = *FindMeasure(Doc().m_song, n);
        EXPECT_EQ(other.clef, 0);
        EXPECT_EQ(other.keyKind, 0);
    }
    // Reopening shows what was stored.
    FindMeasure(Doc().m_song, 2)->clef = 3;
    ScriptedDialogs reopen({[](CTemplateDialog& d) {
        EXPECT_TRUE(d.ControlAs<QRadioButton>(IDC_UPPER_BASS)->isChecked());
        EXPECT_TRUE(d.ControlAs<QRadioButton>(IDC_LOWER_TREBLE)->isChecked());
        return Ok(d);
    }});
    Frame().OnCommand(cmd::ID_CLEF);
    EXPECT_EQ(FindMeasure(Doc().m_song, 2)->clef, 3);
}

TEST_F(SettingsTest, TimeSignatureOnlyForAnEmptyMeasureAndClearsTheEntryTools) {
    ASSERT_TRUE(Start());
    GrowSong(Doc(), 3);
    Doc().m_pCurMeasure = FindMeasure(Doc().m_song, 2);
    NoteRec* note = InsertNote(Doc(), 0, 160, 72);
    // The entry tools are given nonzero state so the test can see which path clears it.
    Doc().m_nEntrySum = 36;
    Doc().m_nEntryLength = 24;
    Doc().m_bTriplet = 1;

    // A measure holding a note: the warning, no dialog, nothing changes.
    {
        ScriptedDialogs none({});
        Frame().OnCommand(cmd::ID_TIME_SIGNATURE);
        EXPECT_EQ(none.Opened(), 0);
    }
    // The one box is the has-notes warning, and the entry length and the 4/4 beat count stay as
    // they were.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{Text(TextId::TimeSignatureHasNotes)});
    EXPECT_EQ(Doc().m_nEntryLength, 24);
    EXPECT_EQ(Doc().m_pCurMeasure->beatCount, 4);

    // Emptied: cancel keeps the tools, OK stores the entry and clears them.
    DeleteNote(Doc(), note);
    Doc().SetModifiedFlag(false);
    {
        ScriptedDialogs dialogs({Cancel});
        Frame().OnCommand(cmd::ID_TIME_SIGNATURE);
    }
    EXPECT_EQ(Doc().m_bTriplet, 1);
    EXPECT_FALSE(Doc().IsModified());
    {
        ScriptedDialogs dialogs({ChooseListEntry(IDC_TIME_LIST, 14)});
        Frame().OnCommand(cmd::ID_TIME_SIGNATURE);
    }
    const MeasureRec& m = *FindMeasure(Doc().m_song, 2);
    EXPECT_EQ(m.beatUnit, 8);
    EXPECT_EQ(m.beatCount, 6);
    // Six eighths of 36 ticks make 216, against 288 for four quarters of 72 in 4/4.
    EXPECT_EQ(MeasureLength(&m), 216);
    EXPECT_EQ(Doc().m_nEntrySum, 0);
    EXPECT_EQ(Doc().m_nEntryLength, 0);
    EXPECT_EQ(Doc().m_bTriplet, 0);
    EXPECT_TRUE(Doc().IsModified());
    // The neighbouring measures keep 4/4.
    EXPECT_EQ(FindMeasure(Doc().m_song, 1)->beatCount, 4);
    EXPECT_EQ(FindMeasure(Doc().m_song, 3)->beatUnit, 4);

    // A stored 7/4 is not in the list: preset 1/4, and OK stores 1/4.
    Doc().m_pCurMeasure->beatUnit = 4;
    Doc().m_pCurMeasure->beatCount = 7;
    {
        ScriptedDialogs dialogs({Ok});
        Frame().OnCommand(cmd::ID_TIME_SIGNATURE);
    }
    EXPECT_EQ(Doc().m_pCurMeasure->beatUnit, 4);
    EXPECT_EQ(Doc().m_pCurMeasure->beatCount, 1);
}

namespace {

// Four measures of quarter notes at staff position 160 (pitch 71), compiled and ready to play
// on the external clock; the recorder stamps every message with the clock's millisecond.
class PlayingTest : public SettingsTest {
protected:
    void Prepare() {
        ASSERT_TRUE(Start());
        GrowSong(Doc(), 4);
        for (MeasureRec* m = Doc().m_song.m_pFirstMeasure; m; m = m->next) {
            Doc().m_pCurMeasure = m;
            for (int onset : {0, 72, 144, 216}) {
                InsertNote(Doc(), onset, 160, 72);
            }
        }
        Doc().m_pCurMeasure = Doc().m_song.m_pFirstMeasure;
        Doc().SetModifiedFlag(false);
        CSequencer& player = *Doc().m_pPlayer;
        player.SetExternalClock(true);
        // Recorded events are stamped with m_nNow, which only Run advances, so their times are
        // exact milliseconds.
        m_pRecording->m_fnClock = [this] { return m_nNow; };
        ASSERT_EQ(Compile(Doc()), 0);
        // The recording is cleared after compiling, so only events sent once playback starts are
        // checked.
        m_pRecording->Clear();
        ASSERT_EQ(player.Start(), 0);
    }
    void TearDown() override { SettingsTest::TearDown(); }
    // Each pass is one millisecond: the clock moves first, then the player handles that tick. The
    // loop stops early once the player stops running.
    void Run(int ms) {
        CSequencer& player = *Doc().m_pPlayer;
        for (int i = 0; i < ms && player.IsRunning(); ++i) {
            ++m_nNow;
            player.RunTimerTick();
        }
    }
    // Times and note numbers of the note-ons recorded so far.
    std::vector<std::pair<int64_t, int>> NoteOns() const {
        std::vector<std::pair<int64_t, int>> ons;
        for (const RecordedMidiEvent& e : m_pRecording->Events()) {
            // A short message holds status in the low byte, note number in the next and velocity
            // in the third. A note-on with velocity 0 acts as a note-off in MIDI, so it is
            // skipped.
            if (e.m_kind == RecordedMidiEvent::Kind::Short && (e.m_uShort & 0xF0) == 0x90 &&
                ((e.m_uShort >> 16) & 0x7F) != 0) {
                ons.emplace_back(e.m_nTime, static_cast<int>((e.m_uShort >> 8) & 0x7F));
            }
        }
        return ons;
    }

    int64_t m_nNow = 0;
};

DialogAnswer EnterTempo(const char* text) {
    return [text](CTemplateDialog& d) {
        d.ControlAs<QLineEdit>(IDC_TEMPO)->setText(text);
        return Ok(d);
    };
}

} // namespace

TEST_F(SettingsTest, TempoTakesTenToFiveHundred) {
    ASSERT_TRUE(Start());
    CSequencer& player = *Doc().m_pPlayer;
    // A refused tempo keeps the value before it: 9 after 10 leaves 10, and 501 after 500 leaves
    // 500, each with the range warning.
    const struct {
        const char* entered;
        int tempo; // afterwards
        bool warned;
    } cases[] = {{"10", 10, false},
                 {"9", 10, true},
                 {"500", 500, false},
                 {"501", 500, true},
                 {"60", 60, false}};
    for (const auto& c : cases) {
        m_boxes.clear();
        ScriptedDialogs dialogs({EnterTempo(c.entered)});
        Frame().OnCommand(cmd::ID_TEMPO);
        EXPECT_EQ(player.m_nTempo, c.tempo) << c.entered;
        EXPECT_EQ(m_boxes.size(), c.warned ? 1u : 0u) << c.entered;
        if (c.warned && !m_boxes.empty()) {
            EXPECT_EQ(m_boxes[0].text, Text(TextId::TempoOutOfRange));
        }
    }
    // Tempo changes do not mark the song modified.
    EXPECT_FALSE(Doc().IsModified());

    // A new song shows 120; the arrows wrap at both ends.
    Doc().OnNewDocument();
    ScriptedDialogs dialogs({[](CTemplateDialog& d) {
        auto* edit = d.ControlAs<QLineEdit>(IDC_TEMPO);
        auto* spin = d.ControlAs<CUpDown>(IDC_TEMPO_SPIN);
        EXPECT_EQ(edit->text(), "120");
        edit->setText("500");
        spin->Step(+1);
        EXPECT_EQ(edit->text(), "10");
        spin->Step(-1);
        EXPECT_EQ(edit->text(), "500");
        return Cancel(d);
    }});
    Frame().OnCommand(cmd::ID_TEMPO);
    // Cancel leaves the new song's 120.
    EXPECT_EQ(player.m_nTempo, 120);
}

TEST_F(PlayingTest, TempoChangesTheSpeedAtOnceWithoutARestart) {
    Prepare();
    Run(1100); // at 120 a quarter note lasts 500 ms
    {
        ScriptedDialogs dialogs({EnterTempo("60")});
        Frame().OnCommand(cmd::ID_TEMPO);
    }
    EXPECT_TRUE(Doc().m_pPlayer->IsRunning());
    // No reset message shows that the change took effect without stopping playback.
    EXPECT_EQ(m_pRecording->Count(RecordedMidiEvent::Kind::Reset), 0u);
    Run(4000);
    const auto ons = NoteOns();
    // Notes sound at 0, 500 and 1000. The change at 1100 comes a fifth of the way into the
    // quarter, and the remaining four fifths take 800 ms at 60, so the fourth note lands near
    // 1900, 900 after the third.
    ASSERT_GE(ons.size(), 6u);
    EXPECT_EQ(ons[1].first - ons[0].first, 500);
    EXPECT_EQ(ons[2].first - ons[1].first, 500);
    // The note due 400 ms after the change comes about 800 ms later (the tick arithmetic
    // rounds); from then on a second apart.
    EXPECT_NEAR(ons[3].first - ons[2].first, 900, 10);
    EXPECT_EQ(ons[4].first - ons[3].first, 1000);
    EXPECT_EQ(ons[5].first - ons[4].first, 1000);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(PlayingTest, InstrumentChangeCutsTheNotesOnceAndPlaysOnWithTheNewSound) {
    Prepare();
    const struct {
        const char* name;
        int program, octaveButton;
        int pitch; // of the next note
    } cases[] = {
        {"unchanged", 0, IDC_OCTAVE_NONE, 71},
        {"harpsichord an octave down", 6, IDC_OCTAVE_DOWN, 59},
        {"an octave up", 6, IDC_OCTAVE_UP, 83},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(250); // between two notes, one sounding
        CSequencerTrack& track = *Doc().m_pPlayer->GetTrack(0);
        // The cursor is saved to prove that the instrument change does not rewind the track.
        const uint32_t uCursor = track.m_uCursor;
        m_pRecording->Clear();
        ScriptedDialogs dialogs({[&](CTemplateDialog& d) {
            d.ControlAs<QComboBox>(IDC_INSTRUMENT_LIST)->setCurrentIndex(c.program);
            d.ControlAs<QRadioButton>(c.octaveButton)->setChecked(true);
            return Ok(d);
        }});
        Frame().OnCommand(cmd::ID_INSTRUMENT);
        EXPECT_TRUE(Doc().m_pPlayer->IsRunning());
        EXPECT_EQ(track.m_uCursor, uCursor);
        const auto events = m_pRecording->Events();
        // Exactly two messages go out: one reset that cuts the sounding note, then the program
        // change on channel 0.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].m_kind, RecordedMidiEvent::Kind::Reset);
        EXPECT_EQ(events[1].m_uShort, PackShortMsg(0xC0, c.program, 0));
        // The cases land at 250, 800 and 1350, each 250 ms past a note, and Run(300) passes the
        // next one. Its pitch shows the octave: 71 shifted by 12 down to 59 or up to 83.
        Run(300);
        const auto ons = NoteOns();
        ASSERT_FALSE(ons.empty());
        EXPECT_EQ(ons[0].second, c.pitch);
    }
    // The last case leaves program 6 and shift 1, and none of these changes counts as a song edit.
    EXPECT_EQ(Doc().m_song.m_nProgram, 6);
    EXPECT_EQ(Doc().m_pTransport->m_nOctaveShift, 1);
    EXPECT_FALSE(Doc().IsModified());

    // Saving afterwards writes the program, the shift and the tempo.
    Doc().m_pPlayer->Stop();
    Doc().m_pPlayer->m_nTempo = 75;
    const std::string path = m_dir.filePath(QStringLiteral("practice.mvr")).toStdString();
    ASSERT_TRUE(Doc().DoSave(path));
    CMelvoraDoc reread;
    // A separate document reads the file back, so the values come from disk rather than from the
    // live document.
    ASSERT_TRUE(reread.OnOpenDocument(path));
    EXPECT_EQ(reread.m_song.m_nProgram, 6);
    EXPECT_EQ(reread.m_pTransport->m_nOctaveShift, 1);
    EXPECT_EQ(reread.m_pPlayer->m_nTempo, 75);
}

TEST_F(SettingsTest, InstrumentDialogOfANewSongAndCancel) {
    ASSERT_TRUE(Start());
    ScriptedDialogs dialogs({[](CTemplateDialog& d) {
        auto* list = d.ControlAs<QComboBox>(IDC_INSTRUMENT_LIST);
        // The list offers 128 programs with the new song's 0 selected. The move to 40 is thrown
        // away by Cancel.
        EXPECT_EQ(list->count(), 128);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->itemText(6), QString::fromUtf8("ハープシコード"));
        EXPECT_TRUE(d.ControlAs<QRadioButton>(IDC_OCTAVE_NONE)->isChecked());
        list->setCurrentIndex(40);
        return Cancel(d);
    }});
    Frame().OnCommand(cmd::ID_INSTRUMENT);
    EXPECT_EQ(Doc().m_song.m_nProgram, 0);
}

TEST_F(SettingsTest, NextDrawsTheOpeningNotesOfTheFollowingMeasure) {
    ASSERT_TRUE(Start());
    Frame().show();
    GrowSong(Doc(), 3);
    Doc().m_pCurMeasure = FindMeasure(Doc().m_song, 2);
    InsertNote(Doc(), 0, 200, 36);   // opens the next measure: previewed
    InsertNote(Doc(), 36, 300, 144); // starts before a quarter: previewed, cut at 72
    InsertNote(Doc(), 72, 400, 36);  // a quarter in: never previewed
    // Measure 1 is shown while its next measure, 2, holds the notes to preview.
    Doc().m_pCurMeasure = FindMeasure(Doc().m_song, 1);
    CMelvoraView& view = *Frame().View();
    view.InvalidateErase();
    const QImage before = view.Surface();
    // The probes use each note's staff position plus 4 below T and offsets right of L, at points
    // inside or past the note's previewed span.
    const int L = g_nScoreLeft + 288, T = g_nScoreTop;
    const QRgb grey = kColourNextMeasure;

    Frame().OnCommand(cmd::ID_NEXT_PREVIEW);
    const QImage& after = view.Surface();
    EXPECT_EQ(after.pixel(L + 10, T + 204), grey);
    EXPECT_EQ(after.pixel(L + 60, T + 304), grey);
    EXPECT_NE(after.pixel(L + 80, T + 304), grey); // cut a quarter note past the bar line
    // The note a quarter in leaves its pixel exactly as it was before the preview.
    EXPECT_EQ(after.pixel(L + 80, T + 404), before.pixel(L + 80, T + 404));
    // The preview does not change the current measure.
    EXPECT_EQ(Doc().m_pCurMeasure->number, 1);

    // On the last measure, and before an empty measure, nothing is drawn.
    for (int n : {3, 2}) {
        Doc().m_pCurMeasure = FindMeasure(Doc().m_song, n);
        view.InvalidateErase();
        const QImage plain = view.Surface();
        Frame().OnCommand(cmd::ID_NEXT_PREVIEW);
        EXPECT_EQ(view.Surface(), plain) << n;
    }
}
