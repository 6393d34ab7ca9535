// The learner's input: echo through the output on the input's time, the computer-keyboard
// layout, releasing held notes, and choosing the input on the command line.
#include "playback/MidiInBackends.h"
#include "playback/MidiInChoice.h"
#include "playback/MidiInDevice.h"
#include "playback/MidiOutChoice.h"
#include "playback/MidiOutOptions.h"
#include "playback/MidiRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Collects what the listener is handed.
class CCollector : public IMidiInListener {
public:
    void OnMidiIn(const MidiInEvent& event) override { m_aEvents.push_back(event); }
    std::vector<MidiInEvent> m_aEvents;
};

// An input device echoing into a recorder whose clock is the test's external clock.
struct InputRig {
    // The one clock for both the recorder and the input. Tests set it before driving the source,
    // so each echoed message is recorded at the input's time.
    int64_t nNow = 0;
    std::shared_ptr<CMidiRecording> pRec = std::make_shared<CMidiRecording>();
    CMidiOutDevice output;
    CMidiInDevice input;
    CCollector listener;
    // Its address serves as the output's owner handle. Without an owner the output's Open does
    // nothing, so echoes would be dropped.
    int nOwner = 0;

    InputRig() {
        // Both clocks capture this, so copying or moving the rig would leave them reading another
        // object's nNow.
        pRec->m_fnClock = [this] { return nNow; };
        output.m_fnCreateBackend = MakeRecorderFactory(pRec);
        output.m_hOwnerWnd = &nOwner;
        // The output is opened before the input is wired to it, so the first echoed message
        // already has an open output to reach.
        EXPECT_EQ(output.Open(), 0);
        input.SetClock([this] { return nNow; });
        input.SetEchoOutput(&output);
        input.SetListener(&listener);
    }
    // The destructor body runs before the members are destroyed, so the output still exists when
    // Close sends the releases of held notes.
    ~InputRig() { input.Close(); }

    // The short messages the output received, with their times.
    std::vector<std::pair<int64_t, uint32_t>> Sent() const {
        // Only short messages are kept. Open, close, reset and long records in the recording are
        // skipped.
        std::vector<std::pair<int64_t, uint32_t>> aSent;
        for (const RecordedMidiEvent& event : pRec->Events())
            if (event.m_kind == RecordedMidiEvent::Kind::Short)
                aSent.emplace_back(event.m_nTime, event.m_uShort);
        return aSent;
    }
};

// Opens a scripted source on the rig and returns it (owned by the device).
CScriptedMidiIn& OpenScript(InputRig& rig) {
    // The device takes ownership of the source. The reference taken before the move stays usable
    // for as long as the device holds it.
    auto pScript = std::make_unique<CScriptedMidiIn>();
    CScriptedMidiIn& script = *pScript;
    std::string strError;
    EXPECT_EQ(rig.input.Open(std::move(pScript), strError), 0);
    return script;
}

} // namespace

TEST(MidiIn, ScriptedNotesEchoAtTheInputsTimeAndReachTheListenerInOrder) {
    InputRig rig;
    CScriptedMidiIn& script = OpenScript(rig);
    // Channel 1 note-on, a clock byte, sustain on channel 4, volume controller, a velocity-0
    // note-on and a note-off with release velocity 40, then sustain up.
    script.Add(1000, {0x90, 60, 90});
    script.Add(1500, {0xF8, 0, 0});    // clock: dropped
    script.Add(2000, {0xB3, 64, 127}); // sustain down, any channel
    script.Add(2000, {0xB0, 7, 100});  // another controller: dropped
    script.Add(3000, {0x93, 60, 0});   // note-on with velocity 0 ends the note
    script.Add(4000, {0x81, 64, 40});
    script.Add(5000, {0xB0, 64, 0});

    // The clock reaches each input's time before the input is due, as a real clock would.
    for (int64_t t : {1000, 2000, 3000, 4000, 5000}) {
        rig.nNow = t;
        script.AdvanceTo(t);
    }
    // Each echo comes out on channel 1: 0xB3 becomes 0xB0, the velocity-0 note-on becomes 0x80
    // with velocity 0, and the note-off keeps its release velocity 40. Volume and the clock byte
    // are absent.
    EXPECT_THAT(rig.Sent(),
                ElementsAre(std::pair<int64_t, uint32_t>{1000, PackShortMsg(0x90, 60, 90)},
                            std::pair<int64_t, uint32_t>{2000, PackShortMsg(0xB0, 64, 127)},
                            std::pair<int64_t, uint32_t>{3000, PackShortMsg(0x80, 60, 0)},
                            std::pair<int64_t, uint32_t>{4000, PackShortMsg(0x80, 64, 40)},
                            std::pair<int64_t, uint32_t>{5000, PackShortMsg(0xB0, 64, 0)}));
    const auto& events = rig.listener.m_aEvents;
    // Five events: the clock byte and controller 7 never reach the listener either.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].m_kind, MidiInEvent::Kind::NoteOn);
    EXPECT_EQ(events[0].m_byValue, 90);
    EXPECT_EQ(events[1].m_kind, MidiInEvent::Kind::Sustain);
    EXPECT_EQ(events[2].m_kind, MidiInEvent::Kind::NoteOff);
    // The velocity-0 note-on arrives as a NoteOff carrying the input's time 3000.
    EXPECT_EQ(events[2].m_nTime, 3000);
    EXPECT_EQ(events[3].m_byKey, 64);
}

TEST(MidiIn, EchoOffLeavesTheOutputSilentButStillInforms) {
    InputRig rig;
    // Echo is switched off before the source opens; the listener is still told of the note.
    rig.input.SetEcho(false);
    CScriptedMidiIn& script = OpenScript(rig);
    script.Add(10, {0x90, 72, 64});
    script.AdvanceTo(10);
    EXPECT_TRUE(rig.Sent().empty());
    ASSERT_EQ(rig.listener.m_aEvents.size(), 1u);
    EXPECT_EQ(rig.listener.m_aEvents[0].m_byKey, 72);
}

TEST(MidiIn, NotesOfThePortTheOutputIsAreNotEchoedBackIntoIt) {
    InputRig rig;
    auto pScript = std::make_unique<CScriptedMidiIn>();
    // A source named like the output would feed the output's notes back into it. Its notes reach
    // the listener but are not echoed.
    pScript->SetName(rig.output.OutputName()); // e.g. "Midi Through" both ways: a loop
    pScript->Add(0, {0x90, 60, 80});
    CScriptedMidiIn& script = *pScript;
    std::string strError;
    ASSERT_EQ(rig.input.Open(std::move(pScript), strError), 0);
    script.AdvanceTo(0);
    EXPECT_TRUE(rig.Sent().empty());
    EXPECT_EQ(rig.listener.m_aEvents.size(), 1u);
    // Mouse notes are echoed even while such a source is open.
    rig.input.MouseDown(64, 90); // the mouse is no port: it sounds
    EXPECT_EQ(rig.Sent().size(), 1u);
}

TEST(MidiIn, ClosingTheSourceReleasesWhatItHeld) {
    InputRig rig;
    CScriptedMidiIn& script = OpenScript(rig);
    // Key 60 stays held, 67 is struck and ended, and sustain is down. Clearing the recording then
    // leaves only what Close sends at time 7: an off for 60 and sustain up, nothing for 67.
    script.Add(0, {0x90, 60, 80});
    script.Add(0, {0x90, 67, 80});
    script.Add(0, {0x90, 67, 0});
    script.Add(0, {0xB0, 64, 127});
    script.AdvanceTo(0);
    rig.pRec->Clear();
    rig.nNow = 7;
    rig.input.Close();
    EXPECT_THAT(rig.Sent(),
                ElementsAre(std::pair<int64_t, uint32_t>{7, PackShortMsg(0x80, 60, 0)},
                            std::pair<int64_t, uint32_t>{7, PackShortMsg(0xB0, 64, 0)}));
}

TEST(MidiIn, TheMouseHoldsOneKeyAtATime) {
    InputRig rig;
    rig.input.MouseDown(60, 100);
    rig.input.MouseDown(62, 100); // sliding to another key ends the first
    rig.input.MouseUp();
    // The second MouseUp holds no key and sends nothing.
    rig.input.MouseUp();
    EXPECT_THAT(rig.pRec->ShortMessages(),
                ElementsAre(PackShortMsg(0x90, 60, 100), PackShortMsg(0x80, 60, 0),
                            PackShortMsg(0x90, 62, 100), PackShortMsg(0x80, 62, 0)));
}

TEST(ComputerKeyboard, LayoutOfBothRows) {
    const struct {
        char cKey;
        int nNote;
    } kCases[] = {
        {'Z', 48}, {'S', 49}, {'X', 50}, {'D', 51}, {'C', 52}, {'V', 53}, {'G', 54}, {'B', 55},
        {'H', 56}, {'N', 57}, {'J', 58}, {'M', 59}, {'Q', 60}, {'2', 61}, {'W', 62}, {'3', 63},
        {'E', 64}, {'R', 65}, {'5', 66}, {'T', 67}, {'6', 68}, {'Y', 69}, {'7', 70}, {'U', 71},
        {'I', 72}, {'9', 73}, {'O', 74}, {'0', 75}, {'P', 76}, {'A', -1}, {'1', -1}, {'4', -1},
        {'8', -1}, {'L', -1}, {' ', -1}, {'z', -1}, {0, -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CComputerKeyboardIn::KeyNote(c.cKey), c.nNote) << "key '" << c.cKey << "'";
}

TEST(ComputerKeyboard, RepeatOctavesAndFocusLoss) {
    InputRig rig;
    auto pKeys = std::make_unique<CComputerKeyboardIn>();
    CComputerKeyboardIn& keys = *pKeys;
    std::string strError;
    ASSERT_EQ(rig.input.Open(std::move(pKeys), strError), 0);

    // Each row: what the key does, and the messages that must follow from it.
    enum Act { Down, Repeat, Up, RepeatUp, OctaveUp, OctaveDown, FocusLost };
    const struct {
        Act act;
        char cKey;
        std::vector<uint32_t> aExpected;
    } kSteps[] = {
        {Down, 'Q', {PackShortMsg(0x90, 60, 100)}},
        {Repeat, 'Q', {}},   // key repeat never strikes again
        {Down, 'Q', {}},     // nor does a second press of a held key
        {RepeatUp, 'Q', {}}, // the release that comes with a repeat
        {OctaveUp, 0, {}},
        {Up, 'Q', {PackShortMsg(0x80, 60, 0)}}, // released with the note it struck
        {Down, 'Z', {PackShortMsg(0x90, 60, 100)}},
        {OctaveUp, 0, {}},
        {OctaveUp, 0, {}}, // held at two octaves up
        {Down, 'P', {PackShortMsg(0x90, 100, 100)}},
        {FocusLost, 0, {PackShortMsg(0x80, 100, 0), PackShortMsg(0x80, 60, 0)}},
        {Up, 'Z', {}}, // already released
        {OctaveDown, 0, {}},
        {OctaveDown, 0, {}},
        {OctaveDown, 0, {}},
        {OctaveDown, 0, {}},
        {OctaveDown, 0, {}}, // held at two octaves down
        {Down, 'Z', {PackShortMsg(0x90, 24, 100)}},
        {Down, 'A', {}}, // not a playing key
    };
    for (const auto& step : kSteps) {
        // Clearing before each step means only that step's messages are compared.
        rig.pRec->Clear();
        switch (step.act) {
        case Down:
            keys.KeyDown(step.cKey, false);
            break;
        case Repeat:
            EXPECT_TRUE(keys.KeyDown(step.cKey, true));
            break;
        case Up:
            keys.KeyUp(step.cKey, false);
            break;
        case RepeatUp:
            keys.KeyUp(step.cKey, true);
            break;
        case OctaveUp:
            keys.ShiftOctave(+1);
            break;
        case OctaveDown:
            keys.ShiftOctave(-1);
            break;
        case FocusLost:
            keys.ReleaseAll();
            break;
        }
        EXPECT_EQ(rig.pRec->ShortMessages(), step.aExpected)
            << "step " << (&step - kSteps) << " key '" << step.cKey << "'";
    }
    EXPECT_EQ(keys.Octave(), CComputerKeyboardIn::kMinOctave);
    EXPECT_FALSE(keys.KeyDown('A', false));
}

TEST(MidiInChoice, FixedNamesComeFirstAndPortsAreFoundByName) {
    // Empty and "NONE" both give "none", and "Keyboard" gives "keyboard", so the fixed names
    // ignore case. Any other name passes through unchanged.
    EXPECT_EQ(ChosenMidiInput(""), "none");
    EXPECT_EQ(ChosenMidiInput("NONE"), "none");
    EXPECT_EQ(ChosenMidiInput("Keyboard"), "keyboard");
    EXPECT_EQ(ChosenMidiInput("Digital Piano"), "Digital Piano");
    // "none" builds no backend at all.
    EXPECT_EQ(CreateMidiInBackend("none"), nullptr);
    EXPECT_EQ(CreateMidiInBackend("keyboard")->Name(), "keyboard");

    // Entries are "none" and "keyboard" first, then each port with its trailing client:port
    // numbers removed.
    const auto aEntries =
        ListMidiInEntries({"Midi Through:Midi Through Port-0 14:0", "Piano:Piano MIDI 1 24:0"});
    ASSERT_EQ(aEntries.size(), 4u);
    EXPECT_EQ(aEntries[0].m_strInput, "none");
    EXPECT_EQ(aEntries[1].m_strInput, "keyboard");
    EXPECT_EQ(aEntries[3].m_strInput, "Piano:Piano MIDI 1");
    const struct {
        const char* pszInput;
        int nEntry;
    } kCases[] = {{"", 0},      {"keyboard", 1},           {"1", 3},  {"0", 2},
                  {"piano", 3}, {"Piano:Piano MIDI 1", 3}, {"2", -1}, {"Synthesizer", -1}};
    for (const auto& c : kCases)
        EXPECT_EQ(FindMidiInEntry(aEntries, c.pszInput), c.nEntry) << c.pszInput;
}

TEST(MidiInChoice, CommandLineChoosesAndListsInputs) {
    std::vector<std::string> args = {"--midi-in", "keyboard", "song.mvr", "--list-midi-inputs"};
    MidiOutOptions options;
    std::string strError;
    // The recognised options and their values are removed, leaving only the song file.
    ASSERT_EQ(ExtractMidiOutOptions(args, options, strError), 0);
    EXPECT_THAT(args, ElementsAre("song.mvr"));
    EXPECT_EQ(options.m_strInput, "keyboard");
    EXPECT_TRUE(options.m_bListInputs);

    std::ostringstream out;
    EXPECT_EQ(ListMidiInputs(out, options), 0);
    const std::string strList = out.str();
    // Entries are indented two spaces. The test requires keyboard to be listed before none, and
    // "[selected]" to be on keyboard's own line.
    const size_t uKeyboard = strList.find("  keyboard");
    const size_t uNone = strList.find("  none");
    ASSERT_NE(uKeyboard, std::string::npos);
    ASSERT_NE(uNone, std::string::npos);
    EXPECT_LT(uKeyboard, uNone);
    EXPECT_THAT(strList.substr(uKeyboard, strList.find('\n', uKeyboard) - uKeyboard),
                HasSubstr("[selected]"));

    // The command line wins for its run and is not remembered.
    MidiOutOptions stored;
    stored.m_strInput = "Piano";
    // The command line's input is used for the run. Storing with the choice equal to the command
    // line keeps "Piano"; a different choice, "none", is stored.
    EXPECT_EQ(EffectiveMidiOutOptions(stored, options).m_strInput, "keyboard");
    EXPECT_EQ(MidiOutOptionsToStore(stored, options, options).m_strInput, "Piano");
    MidiOutOptions chosen = options;
    chosen.m_strInput = "none";
    EXPECT_EQ(MidiOutOptionsToStore(stored, options, chosen).m_strInput, "none");
}
