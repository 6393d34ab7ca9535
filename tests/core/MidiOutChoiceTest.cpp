// The chosen sound output: precedence against the command line, port names that survive
// re-plugging, and switching outputs while a song plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TwoRecorders.h"
#include "playback/MidiOutChoice.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"

using ::testing::ElementsAreArray;

namespace {

MidiOutOptions Options(std::string strPort, std::string strSoundFont, std::string strAudio = {},
                       int nVolume = kDefaultSynthVolume) {
    MidiOutOptions options;
    options.m_strPort = std::move(strPort);
    options.m_strSoundFont = std::move(strSoundFont);
    options.m_strAudioFile = std::move(strAudio);
    options.m_nVolume = nVolume;
    return options;
}

} // namespace

TEST(MidiOutChoice, CommandLineWinsForTheRunAndIsNotRemembered) {
    const MidiOutOptions stored = Options("Piano", "/sf/stored.sf2", {}, 70);
    struct Case {
        MidiOutOptions commandLine;
        MidiOutOptions effective;
    } aCases[] = {
        {Options("", ""), Options("Piano", "/sf/stored.sf2", {}, 70)},
        {Options("synth", ""), Options("synth", "/sf/stored.sf2", {}, 70)},
        {Options("", "/sf/cli.sf2", "take.wav"), Options("Piano", "/sf/cli.sf2", "take.wav", 70)},
    };
    for (const Case& c : aCases) {
        const MidiOutOptions effective = EffectiveMidiOutOptions(stored, c.commandLine);
        EXPECT_EQ(effective.m_strPort, c.effective.m_strPort);
        EXPECT_EQ(effective.m_strSoundFont, c.effective.m_strSoundFont);
        EXPECT_EQ(effective.m_strAudioFile, c.effective.m_strAudioFile);
        EXPECT_EQ(effective.m_nVolume, c.effective.m_nVolume);
    }

    // The user changes only the volume in a run started with --midi-out 2 --soundfont X
    // --audio-file Y: the remembered port and SoundFont stay, no audio file is remembered.
    const MidiOutOptions commandLine = Options("2", "/sf/cli.sf2", "take.wav");
    MidiOutOptions chosen = EffectiveMidiOutOptions(stored, commandLine);
    chosen.m_nVolume = 30;
    MidiOutOptions toStore = MidiOutOptionsToStore(stored, commandLine, chosen);
    EXPECT_EQ(toStore.m_strPort, "Piano");
    EXPECT_EQ(toStore.m_strSoundFont, "/sf/stored.sf2");
    EXPECT_EQ(toStore.m_strAudioFile, "");
    EXPECT_EQ(toStore.m_nVolume, 30);
    // What the user picks in place of the command line's values is remembered.
    chosen.m_strPort = "synth";
    chosen.m_strSoundFont = "/sf/other.sf3";
    toStore = MidiOutOptionsToStore(stored, commandLine, chosen);
    EXPECT_EQ(toStore.m_strPort, "synth");
    EXPECT_EQ(toStore.m_strSoundFont, "/sf/other.sf3");
}

TEST(MidiOutChoice, VolumeMapsToTheSynthesizerGain) {
    EXPECT_DOUBLE_EQ(SynthGainForVolume(kDefaultSynthVolume), 0.5);
    EXPECT_DOUBLE_EQ(SynthGainForVolume(100), 1.0);
    EXPECT_DOUBLE_EQ(SynthGainForVolume(-5), 0.0);
    EXPECT_DOUBLE_EQ(SynthGainForVolume(500), 1.0);
}

TEST(MidiOutChoice, ARememberedPortIsFoundAfterReplugging) {
    const std::pair<const char*, const char*> aNames[] = {
        {"Digital Piano:Digital Piano MIDI 1 24:0", "Digital Piano:Digital Piano MIDI 1"},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"Synth 2", "Synth 2"},
        {"Odd name 1:x", "Odd name 1:x"},
    };
    for (const auto& [pszFull, pszStable] : aNames)
        EXPECT_EQ(StableMidiPortName(pszFull), pszStable) << pszFull;

    const std::string strRemembered = StableMidiPortName("Digital Piano:Digital Piano MIDI 1 24:0");
    // Plugged in again: another client number, another place in the list.
    const auto aEntries = ListMidiOutEntries(
        {"Midi Through:Midi Through Port-0 14:0", "Digital Piano:Digital Piano MIDI 1 28:0"});
    ASSERT_EQ(aEntries.size(), 3u);
    EXPECT_EQ(aEntries[0].m_strPort, "synth");
    EXPECT_EQ(FindMidiOutEntry(aEntries, strRemembered), 2);
    EXPECT_EQ(FindMidiOutEntry(aEntries, ""), 0);
    EXPECT_EQ(FindMidiOutEntry(aEntries, "0"), 1); // a port number as --midi-out takes it
    EXPECT_EQ(FindMidiOutEntry(aEntries, "Unplugged Keyboard"), -1);
}

// Two outputs, "old" (the synthesizer) and "new" (a port), each a recorder; the device builds
// the one the device's options name.
class MidiOutSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        m_pOld->m_fnClock = [this] { return m_nNow; };
        m_pNew->m_fnClock = [this] { return m_nNow; };
        UseTwoRecorders(m_seq, m_pOld, m_pNew, this);
        m_seq.SetExternalClock(true);
        // Eight notes, each 240 stream ticks (250 ms at tempo 120) after the one before.
        std::vector<uint8_t> aStream;
        for (uint8_t byKey = 60; byKey < 68; ++byKey) {
            const std::vector<uint8_t> aNote = {0x81, 0x70, 0x90, byKey, 0x60,
                                                0x81, 0x70, 0x80, byKey, 0x00};
            aStream.insert(aStream.end(), aNote.begin(), aNote.end());
        }
        aStream.insert(aStream.end(), {0x00, 0xFF, 0x2F, 0x00});
        AddStreamTrack(m_seq, std::move(aStream));
    }
    void Run(int nMs) {
        for (int i = 0; i < nMs && m_seq.IsRunning(); ++i) {
            ++m_nNow;
            m_seq.RunTimerTick();
        }
    }

    int64_t m_nNow = 0;
    std::shared_ptr<CMidiRecording> m_pOld = std::make_shared<CMidiRecording>();
    std::shared_ptr<CMidiRecording> m_pNew = std::make_shared<CMidiRecording>();
    CSequencer m_seq;
};

TEST_F(MidiOutSwitch, MidSongTheNewOutputGoesOnFromTheSamePlace) {
    ASSERT_EQ(m_seq.Start(), 0);
    Run(1300); // the third note sounds
    ASSERT_TRUE(m_seq.IsRunning());
    const std::vector<uint32_t> aBefore = m_pOld->ShortMessages();
    ASSERT_EQ(aBefore.size(), 5u); // on 60, off 60, on 61, off 61, on 62

    std::string strError;
    ASSERT_EQ(SwitchMidiOutput(m_seq, Options("Piano", ""), 5, strError), 0) << strError;
    EXPECT_TRUE(m_seq.IsRunning());
    EXPECT_EQ(m_seq.m_pMidiOut->m_options.m_strPort, "Piano");
    Run(5000);

    // The old output: its notes cut by exactly one reset, then closed; nothing after.
    EXPECT_EQ(m_pOld->ShortMessages(), aBefore);
    EXPECT_EQ(m_pOld->Count(RecordedMidiEvent::Kind::Reset), 1u);
    EXPECT_EQ(m_pOld->Count(RecordedMidiEvent::Kind::Close), 1u);
    // The new one: the song's program, then the song from where it stood.
    std::vector<uint32_t> aExpected = {PackShortMsg(0xC0, 5, 0), PackShortMsg(0x80, 62, 0)};
    for (int nKey = 63; nKey < 68; ++nKey) {
        aExpected.push_back(PackShortMsg(0x90, nKey, 0x60));
        aExpected.push_back(PackShortMsg(0x80, nKey, 0));
    }
    EXPECT_THAT(m_pNew->ShortMessages(), ElementsAreArray(aExpected));
}

TEST_F(MidiOutSwitch, AnOutputThatCannotOpenLeavesTheOldOnePlaying) {
    ASSERT_EQ(m_seq.Start(), 0);
    Run(600);
    m_pNew->m_nFailOpen = 1;
    std::string strError;
    EXPECT_EQ(SwitchMidiOutput(m_seq, Options("Piano", ""), 0, strError), 1);
    EXPECT_FALSE(strError.empty());
    EXPECT_TRUE(m_seq.IsRunning());
    EXPECT_EQ(m_seq.m_pMidiOut->m_options.m_strPort, "");
    const size_t uBefore = m_pOld->ShortMessages().size();
    Run(600);
    EXPECT_GT(m_pOld->ShortMessages().size(), uBefore);
    EXPECT_EQ(m_pOld->Count(RecordedMidiEvent::Kind::Reset), 0u);
    EXPECT_TRUE(m_pNew->ShortMessages().empty());
}

TEST_F(MidiOutSwitch, AVolumeChangeSetsTheGainAndTheSongPlaysOn) {
    ASSERT_EQ(m_seq.Start(), 0);
    Run(600);
    std::string strError;
    ASSERT_EQ(SwitchMidiOutput(m_seq, Options("", "", {}, 80), 5, strError), 0) << strError;
    EXPECT_DOUBLE_EQ(m_pOld->m_dGain.load(), 0.8);
    EXPECT_EQ(m_seq.m_pMidiOut->m_options.m_nVolume, 80);
    // The same output, not stopped: no new output, no reset, no program change in between.
    EXPECT_TRUE(m_seq.IsRunning());
    EXPECT_EQ(m_pNew->Calls(RecordedMidiEvent::Kind::Open), 0);
    EXPECT_EQ(m_pOld->Count(RecordedMidiEvent::Kind::Reset), 0u);
    const size_t uBefore = m_pOld->ShortMessages().size();
    Run(600);
    EXPECT_GT(m_pOld->ShortMessages().size(), uBefore);
    for (uint32_t uMsg : m_pOld->ShortMessages())
        EXPECT_NE(uMsg & 0xF0, 0xC0u);
}
