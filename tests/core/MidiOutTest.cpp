// MIDI output device: result rules through the recorder, the backends on a machine that may
// have no sound and no ALSA sequencer, and the command-line options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "playback/FluidSynthBackend.h"
#include "playback/MidiOutChoice.h"
#include "playback/MidiOutOptions.h"
#include "playback/MidiRecorder.h"
#include "playback/RtMidiBackend.h"
#include "playback/Sequencer.h"
#include "playback/WavWriter.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Kind = RecordedMidiEvent::Kind;

struct DeviceRig {
    CMidiOutDevice device;
    std::shared_ptr<CMidiRecording> pRec = std::make_shared<CMidiRecording>();
    int nOwner = 0;
    DeviceRig() { device.m_fnCreateBackend = MakeRecorderFactory(pRec); }
    void Open() {
        device.m_hOwnerWnd = &nOwner;
        ASSERT_EQ(device.Open(), 0);
    }
};

std::string TempPath(const char* pszName) {
    return (testing::TempDir() + "melvora_" + std::to_string(::getpid()) + "_") + pszName;
}

} // namespace

TEST(MidiOutDevice, ClosedDeviceDropsSendsAndReportsSuccess) {
    DeviceRig rig;
    EXPECT_EQ(rig.device.m_uDeviceId, MIDI_MAPPER);
    // Without an owner window Open does nothing and reports success.
    EXPECT_EQ(rig.device.Open(), 0);
    EXPECT_FALSE(rig.device.IsOpen());
    const uint8_t aSysEx[] = {0xF0, 0x7E, 0xF7};
    EXPECT_EQ(rig.device.SendShort(0x90, 60, 127), 0);
    EXPECT_EQ(rig.device.SendLong(aSysEx, 3), 0);
    rig.device.Reset();
    EXPECT_EQ(rig.device.Close(), 0);
    EXPECT_TRUE(rig.pRec->Events().empty());
    EXPECT_EQ(rig.pRec->Calls(Kind::Open), 0);
}

TEST(MidiOutDevice, PacksShortMessagesAndCopiesLongOnes) {
    DeviceRig rig;
    rig.Open();
    EXPECT_EQ(rig.device.SendShort(0xC0, 5, 0), 0);
    EXPECT_EQ(rig.device.SendShort(0x90, 60, 127), 0);
    uint8_t aSysEx[] = {0xF0, 0x41, 0x10, 0xF7};
    EXPECT_EQ(rig.device.SendLong(aSysEx, sizeof aSysEx), 0);
    aSysEx[1] = 0; // the caller's bytes stay the caller's
    EXPECT_THAT(rig.pRec->ShortMessages(), ElementsAre(0x05C0u, 0x7F3C90u));
    const auto aEvents = rig.pRec->Events();
    ASSERT_EQ(aEvents.back().m_kind, Kind::Long);
    EXPECT_THAT(aEvents.back().m_aLong, ElementsAre(0xF0, 0x41, 0x10, 0xF7));
    EXPECT_EQ(PackShortMsg(0x80, 0x3C, 0x40), 0x403C80u);
}

TEST(MidiOutDevice, ErrorsOfTheOutputBecomeResultOne) {
    DeviceRig rig;
    rig.pRec->m_nFailOpen = 1;
    rig.device.m_hOwnerWnd = &rig.nOwner;
    EXPECT_EQ(rig.device.Open(), 1);
    EXPECT_FALSE(rig.device.IsOpen());
    EXPECT_FALSE(rig.device.m_strOpenError.empty());

    rig.Open();
    EXPECT_TRUE(rig.device.m_strOpenError.empty());
    const uint8_t aSysEx[] = {0xF0, 0xF7};
    rig.pRec->m_nFailShort = 1;
    rig.pRec->m_nFailLong = 1;
    EXPECT_EQ(rig.device.SendShort(0x90, 60, 1), 1);
    EXPECT_EQ(rig.device.SendShort(0x90, 60, 1), 0); // nothing is retried or remembered
    EXPECT_EQ(rig.device.SendLong(aSysEx, 2), 1);

    // A failing close still leaves the device closed; it resets before closing.
    rig.pRec->m_nFailClose = 1;
    EXPECT_EQ(rig.device.Close(), 1);
    EXPECT_FALSE(rig.device.IsOpen());
    EXPECT_EQ(rig.pRec->Calls(Kind::Reset), 1);
    EXPECT_EQ(rig.device.Close(), 0);
}

TEST(MidiOutDevice, ResetIsRetriedFiftyMoreTimesAtMost) {
    struct Case {
        int nFailures;
        int nCalls;
    };
    for (const Case c : {Case{0, 1}, Case{3, 4}, Case{-1, 51}}) {
        DeviceRig rig;
        rig.Open();
        rig.pRec->m_nFailReset = c.nFailures;
        rig.device.Reset();
        EXPECT_EQ(rig.pRec->Calls(Kind::Reset), c.nCalls) << "failures " << c.nFailures;
        EXPECT_TRUE(rig.device.IsOpen()); // reset does not change the open state
    }
}

TEST(MidiOutDevice, OpenWhileOpenClosesTheOldOutputFirst) {
    DeviceRig rig;
    rig.Open();
    rig.Open();
    EXPECT_EQ(rig.pRec->Calls(Kind::Open), 2);
    EXPECT_EQ(rig.pRec->Calls(Kind::Close), 1);
}

TEST(MidiOutDevice, AHeldOpenWaitsForItsReleaseAndIsDroppedWithTheDevice) {
    {
        // Held: nothing opens until it is released; then it opens on its own.
        DeviceRig rig;
        rig.device.m_hOwnerWnd = &rig.nOwner;
        std::atomic<int> nFinished{0};
        rig.device.BeginOpen(CMidiOutDevice::OpenStart::WhenReleased);
        rig.device.WhenOpenFinished([&] { ++nFinished; });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(rig.pRec->Calls(Kind::Open), 0);
        EXPECT_EQ(nFinished.load(), 0);
        rig.device.ReleaseOpen();
        for (int i = 0; i < 500 && nFinished.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(nFinished.load(), 1);
        EXPECT_EQ(rig.device.FinishOpen(), 0);
        EXPECT_TRUE(rig.device.IsOpen());
    }
    {
        // Something needs the output first: finishing the open releases it.
        DeviceRig rig;
        rig.device.m_hOwnerWnd = &rig.nOwner;
        rig.device.BeginOpen(CMidiOutDevice::OpenStart::WhenReleased);
        EXPECT_EQ(rig.device.FinishOpen(), 0);
        EXPECT_TRUE(rig.device.IsOpen());
    }
    // The program ends before the window was painted: the device ends without opening.
    auto pRec = std::make_shared<CMidiRecording>();
    {
        CMidiOutDevice device;
        int nOwner = 0;
        device.m_fnCreateBackend = MakeRecorderFactory(pRec);
        device.m_hOwnerWnd = &nOwner;
        device.BeginOpen(CMidiOutDevice::OpenStart::WhenReleased);
    }
    EXPECT_EQ(pRec->Calls(Kind::Open), 0);
}

// --- Embedded synthesizer --------------------------------------------------------------------

TEST(MidiOutDevice, CallsFromTwoThreadsNeverMeetInTheOutput) {
    // The sequencer thread plays while the UI thread changes the instrument and stops.
    DeviceRig rig;
    rig.Open();
    std::thread player([&] {
        for (int i = 0; i < 2000; ++i)
            rig.device.SendShort(0x90, 60, 100);
    });
    for (int i = 0; i < 2000; ++i) {
        rig.device.SendShort(0xC0, i % 128, 0);
        if (i % 100 == 0)
            rig.device.Reset();
    }
    player.join();
    EXPECT_EQ(rig.pRec->m_nOverlappingCalls.load(), 0);
    EXPECT_EQ(rig.pRec->Count(Kind::Short), 4000u);
}

// Opens an offline synthesizer (config's audio file) as the device's output: the synthesizer,
// or null when it cannot be opened (the reason in the device's m_strOpenError).
CFluidSynthBackend* OpenOfflineSynth(CMidiOutDevice& device, FluidSynthConfig config) {
    static int s_nOwner = 0;
    config.m_bOffline = true;
    auto pSynth = std::make_unique<CFluidSynthBackend>(config);
    CFluidSynthBackend* pRaw = pSynth.get();
    device.m_hOwnerWnd = &s_nOwner;
    return device.OpenBackend(std::move(pSynth)) == 0 ? pRaw : nullptr;
}

TEST(MidiOutSynth, RendersANoteOfflineIntoAWavFile) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string strPath = TempPath("note.wav");
    {
        FluidSynthConfig config;
        config.m_strAudioFile = strPath;
        CMidiOutDevice device;
        CFluidSynthBackend* pRaw = OpenOfflineSynth(device, config);
        ASSERT_NE(pRaw, nullptr) << device.m_strOpenError;
        EXPECT_EQ(pRaw->AudioDriver(), "file");
        EXPECT_EQ(device.SendShort(0xC0, 0, 0), 0);
        EXPECT_EQ(device.SendShort(0x90, 60, 127), 0);
        EXPECT_EQ(device.SendShort(0x90, 160, 127), 1); // not a 7-bit key
        for (int i = 0; i < 300; ++i)                   // 300 ms, one millisecond at a time
            ASSERT_EQ(device.RunLocked([&] { return pRaw->RenderAudio(1); }), 0);
        device.Reset();
        EXPECT_EQ(device.Close(), 0);
    }
    std::ifstream file(strPath, std::ios::binary);
    const std::vector<char> aBytes{std::istreambuf_iterator<char>(file), {}};
    std::remove(strPath.c_str());
    // 300 ms at 44100 Hz is exactly 13230 stereo 16-bit frames after a 44-byte header.
    ASSERT_EQ(aBytes.size(), 44u + 13230u * 4u);
    EXPECT_EQ(std::string(aBytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(aBytes.data() + 8, 8), "WAVEfmt ");
    const uint32_t uDataSize = static_cast<uint8_t>(aBytes[40]) |
                               static_cast<uint8_t>(aBytes[41]) << 8 |
                               static_cast<uint8_t>(aBytes[42]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(aBytes[43])) << 24;
    EXPECT_EQ(uDataSize, 13230u * 4u);
    int nPeak = 0;
    for (size_t i = 44; i + 1 < aBytes.size(); i += 2) {
        const int16_t nSample =
            static_cast<int16_t>(static_cast<uint8_t>(aBytes[i]) | aBytes[i + 1] << 8);
        nPeak = std::max(nPeak, std::abs(static_cast<int>(nSample)));
    }
    EXPECT_GT(nPeak, 1000); // the note sounds
}

// Loading samples only for the presets in use changes nothing that is heard: a piano with
// drums renders to the same bytes as with the whole SoundFont loaded, and an instrument whose
// samples were not loaded before sounds at once after its program change.
TEST(MidiOutSynth, SamplesLoadedOnDemandRenderTheSameAudio) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string strPath = TempPath("dynamic.wav");
    auto render = [&](bool bDynamic) {
        FluidSynthConfig config;
        config.m_bDynamicSamples = bDynamic;
        config.m_strAudioFile = strPath; // rendered by the caller, not into the file
        CMidiOutDevice device;
        CFluidSynthBackend* pRaw = OpenOfflineSynth(device, config);
        std::vector<int16_t> aFrames(44100 * 2);
        if (!pRaw)
            return std::vector<int16_t>{};
        auto renderMs = [&](int nFrom, int nMs) {
            device.RunLocked([&] {
                return pRaw->RenderFrames(aFrames.data() + nFrom * 441 / 10 * 2, nMs * 441 / 10);
            });
        };
        device.SendShort(0xC0, 0, 0);
        device.SendShort(0x90, 60, 100);
        device.SendShort(0x99, 38, 110); // snare on the percussion channel
        renderMs(0, 300);
        device.SendShort(0x80, 60, 0);
        device.SendShort(0xC0, 40, 0); // violin: a preset not loaded so far
        device.SendShort(0x90, 67, 100);
        renderMs(300, 700);
        device.Close();
        return aFrames;
    };
    const std::vector<int16_t> aDynamic = render(true);
    const std::vector<int16_t> aWhole = render(false);
    std::remove(strPath.c_str());
    ASSERT_FALSE(aDynamic.empty());
    ASSERT_EQ(aDynamic.size(), aWhole.size());
    // The piano and the drums: the same bytes. The violin, a looped sample loaded on its own,
    // may differ by one step of the 16 bits where the interpolation crosses its loop.
    const size_t uSwitch = 300 * 441 / 10 * 2;
    EXPECT_TRUE(std::equal(aDynamic.begin(), aDynamic.begin() + uSwitch, aWhole.begin()));
    int nMaxDifference = 0;
    for (size_t i = uSwitch; i < aDynamic.size(); ++i)
        nMaxDifference = std::max(nMaxDifference, std::abs(aDynamic[i] - aWhole[i]));
    EXPECT_LE(nMaxDifference, 1);
    // The violin sounds at once after its program change.
    int nPeak = 0;
    for (size_t i = 300 * 441 / 10 * 2; i < 400 * 441 / 10 * 2; ++i)
        nPeak = std::max(nPeak, std::abs(static_cast<int>(aDynamic[i])));
    EXPECT_GT(nPeak, 1000);
}

TEST(MidiOutSynth, FailuresNameWhatWasTriedAndWhatToDo) {
    std::string strError;
    FluidSynthConfig missing;
    missing.m_strSoundFont = "/nonexistent/piano.sf2";
    EXPECT_EQ(CFluidSynthBackend(missing).Open(strError), 1);
    EXPECT_THAT(strError, HasSubstr("/nonexistent/piano.sf2"));
    EXPECT_THAT(strError, HasSubstr("--soundfont"));

    // A file that is not a SoundFont.
    const std::string strBogus = TempPath("bogus.sf2");
    std::ofstream(strBogus) << "not a soundfont";
    FluidSynthConfig bogus;
    bogus.m_strSoundFont = strBogus;
    strError.clear();
    EXPECT_EQ(CFluidSynthBackend(bogus).Open(strError), 1);
    EXPECT_THAT(strError, HasSubstr(strBogus));
    std::remove(strBogus.c_str());

    if (FindSoundFont().empty())
        return;
    FluidSynthConfig unwritable;
    unwritable.m_strAudioFile = "/nonexistent/dir/out.wav";
    strError.clear();
    EXPECT_EQ(CFluidSynthBackend(unwritable).Open(strError), 1);
    EXPECT_THAT(strError, HasSubstr("/nonexistent/dir/out.wav"));

    // The sound card: works where there is one; otherwise the reason names the drivers tried
    // and the ways out.
    CFluidSynthBackend live{FluidSynthConfig{}};
    strError.clear();
    if (live.Open(strError) == 0) {
        EXPECT_FALSE(live.AudioDriver().empty());
        live.Close();
    } else {
        EXPECT_THAT(strError, HasSubstr("--audio-file"));
        EXPECT_THAT(strError, HasSubstr("--midi-out"));
    }
}

TEST(MidiOutSynth, AFailingSoundFontPointsToWhereItWasChosen) {
    // Given on the command line: the command line is the way out; remembered from the output
    // dialog: the dialog is.
    MidiOutOptions options;
    options.m_strSoundFont = "/nonexistent/piano.sf2";
    for (const bool bCommandLine : {true, false}) {
        std::string strError;
        EXPECT_EQ(
            CreateMidiOutBackend(MIDI_MAPPER, options, bCommandLine ? options : MidiOutOptions{})
                ->Open(strError),
            1);
        EXPECT_THAT(strError, HasSubstr("/nonexistent/piano.sf2"));
        EXPECT_EQ(strError.find("--soundfont") != std::string::npos, bCommandLine) << strError;
        EXPECT_EQ(strError.find("音の出力") != std::string::npos, !bCommandLine) << strError;
    }
}

TEST(MidiOutSynth, RealTimeAudioFileRecordsWhileThePlayerRuns) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string strPath = TempPath("live.wav");
    MidiOutOptions options;
    options.m_strAudioFile = strPath;
    CMidiOutDevice device;
    device.m_hOwnerWnd = &options;
    ASSERT_EQ(device.OpenBackend(CreateMidiOutBackend(MIDI_MAPPER, options)), 0)
        << device.m_strOpenError;
    device.SendShort(0x90, 64, 100);
    usleep(150000);
    EXPECT_EQ(device.Close(), 0);
    std::ifstream file(strPath, std::ios::binary | std::ios::ate);
    const auto nSize = static_cast<long>(file.tellg());
    std::remove(strPath.c_str());
    // About 150 ms of audio: at least 100 ms worth of frames.
    EXPECT_GT(nSize, 44 + 4410 * 4);
}

// With nothing sounding the recording's writer sleeps instead of rendering silence; a note
// wakes it, and the time it slept is in the file as silence, so the note lands where it was
// played.
TEST(MidiOutSynth, RealTimeAudioFileSleepsWhileSilentAndKeepsTheTime) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string strPath = TempPath("sleep.wav");
    FluidSynthConfig config;
    config.m_strAudioFile = strPath;
    auto pSynth = std::make_unique<CFluidSynthBackend>(config);
    CFluidSynthBackend* pRaw = pSynth.get();
    CMidiOutDevice device;
    device.m_hOwnerWnd = &config;
    ASSERT_EQ(device.OpenBackend(std::move(pSynth)), 0) << device.m_strOpenError;
    const auto opened = std::chrono::steady_clock::now(); // the file's start is before this
    for (int i = 0; i < 10000 && !pRaw->FileWriterAsleep(); ++i)
        usleep(1000);
    ASSERT_TRUE(pRaw->FileWriterAsleep());
    usleep(100000);
    const auto elapsed = std::chrono::steady_clock::now() - opened;
    const uint64_t uPlayedAt = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 441 / 10000);
    device.SendShort(0x90, 60, 110);
    EXPECT_FALSE(pRaw->FileWriterAsleep());
    usleep(100000);
    EXPECT_EQ(device.Close(), 0);

    std::ifstream file(strPath, std::ios::binary);
    const std::vector<char> aBytes{std::istreambuf_iterator<char>(file), {}};
    std::remove(strPath.c_str());
    ASSERT_GT(aBytes.size(), 44u);
    uint64_t uFirstSound = 0;
    for (size_t i = 44; i + 1 < aBytes.size(); i += 2) {
        const int16_t nSample =
            static_cast<int16_t>(static_cast<uint8_t>(aBytes[i]) | aBytes[i + 1] << 8);
        if (std::abs(static_cast<int>(nSample)) > 1) { // beyond the dither
            uFirstSound = (i - 44) / 4;
            break;
        }
    }
    EXPECT_GE(uFirstSound, uPlayedAt);
    EXPECT_GT((aBytes.size() - 44) / 4, uFirstSound + 441 * 5); // and it sounds on
}

// Another SoundFont while recording with --audio-file: the synthesizer that records loads it,
// and the file goes on (it used to start again, losing what was recorded).
TEST(MidiOutSynth, RecordingGoesOnInTheSameFileAcrossASoundFontChange) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string strPath = TempPath("switch.wav");
    MidiOutOptions options;
    options.m_strAudioFile = strPath;
    CSequencer seq;
    seq.m_pMidiOut->m_options = options;
    seq.m_pMidiOut->m_hOwnerWnd = &seq;
    ASSERT_EQ(seq.m_pMidiOut->Open(), 0) << seq.m_pMidiOut->m_strOpenError;
    seq.m_pMidiOut->SendShort(0x90, 60, 110);
    usleep(200000);
    MidiOutOptions choice = options;
    choice.m_strSoundFont = FindSoundFont(); // named now, where it was found before
    std::string strError;
    EXPECT_EQ(SwitchMidiOutput(seq, choice, 0, strError), 0) << strError;
    EXPECT_EQ(seq.m_pMidiOut->m_options.m_strSoundFont, choice.m_strSoundFont);
    seq.m_pMidiOut->SendShort(0x90, 64, 110);
    usleep(100000);
    EXPECT_EQ(seq.m_pMidiOut->Close(), 0);

    std::ifstream file(strPath, std::ios::binary);
    const std::vector<char> aBytes{std::istreambuf_iterator<char>(file), {}};
    std::remove(strPath.c_str());
    // The first note is still there at the start, and the file holds both parts.
    ASSERT_GT(aBytes.size(), 44u + 4410u * 4u);
    int nPeak = 0;
    for (size_t i = 44; i + 1 < 44 + 4410 * 4; i += 2)
        nPeak = std::max(nPeak, std::abs(static_cast<int>(static_cast<int16_t>(
                                    static_cast<uint8_t>(aBytes[i]) | aBytes[i + 1] << 8))));
    EXPECT_GT(nPeak, 1000);
    EXPECT_GE((aBytes.size() - 44) / 4, 44100u * 3 / 10);
}

// Reads the file's data size from its header and the number of bytes after the header.
std::pair<uint32_t, uint64_t> WavSizes(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    const std::vector<char> aBytes{std::istreambuf_iterator<char>(file), {}};
    if (aBytes.size() < 44)
        return {0, 0};
    uint32_t uData = 0;
    for (int i = 3; i >= 0; --i)
        uData = uData << 8 | static_cast<uint8_t>(aBytes[40 + static_cast<size_t>(i)]);
    return {uData, aBytes.size() - 44};
}

// The recording is written as a song is saved: through a symbolic link to its file, and never
// over a read-only file (by its mode, so also when running as root).
TEST(WavWriter, WritesThroughALinkAndRefusesAReadOnlyFile) {
    const std::string strTarget = TempPath("target.wav");
    const std::string strLink = TempPath("link.wav");
    std::ofstream(strTarget) << "old";
    ASSERT_EQ(::symlink(strTarget.c_str(), strLink.c_str()), 0);
    CWavWriter wav;
    std::string strError;
    ASSERT_EQ(wav.Open(strLink, 44100, strError), 0) << strError;
    EXPECT_EQ(wav.Close(), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(strLink.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(strTarget.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 44); // the header of an empty recording, in the link's file

    ASSERT_EQ(::chmod(strTarget.c_str(), 0444), 0);
    for (const std::string& strPath : {strTarget, strLink}) {
        strError.clear();
        EXPECT_EQ(wav.Open(strPath, 44100, strError), 1) << strPath;
        EXPECT_FALSE(strError.empty());
    }
    ASSERT_EQ(::stat(strTarget.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 44); // left as it was
    std::remove(strLink.c_str());
    std::remove(strTarget.c_str());
}

TEST(WavWriter, HeaderMatchesTheAudioOnDiskWhileWritingAndAfterAWriteError) {
    const std::string strPath = TempPath("header.wav");
    const std::vector<int16_t> aSecond(44100 * 2, 1000);
    CWavWriter wav;
    std::string strError;
    ASSERT_EQ(wav.Open(strPath, 44100, strError), 0) << strError;
    // Two and a half seconds written, the file still open (as when the program is killed): the
    // header counts at least the first two seconds and never more than is there.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(wav.Write(aSecond.data(), 22050), 0);
    auto [uHeader, uOnDisk] = WavSizes(strPath);
    EXPECT_GE(uHeader, 2u * 44100 * 4);
    EXPECT_LE(uHeader, uOnDisk);

    // A file-size limit stops the writing part way, as a full disk would.
    int nResult = 0;
    int nClose;
    {
        const FileSizeLimit limit(3 * 44100 * 4 + 1001);
        for (int i = 0; i < 4 && nResult == 0; ++i)
            nResult = wav.Write(aSecond.data(), 44100);
        nClose = wav.Close();
    }
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(nClose, 1);
    EXPECT_FALSE(wav.Error().empty());
    std::tie(uHeader, uOnDisk) = WavSizes(strPath);
    std::remove(strPath.c_str());
    EXPECT_EQ(uHeader, uOnDisk);
    EXPECT_EQ(uOnDisk % 4, 0u);
    EXPECT_GT(uOnDisk, 2u * 44100 * 4);
}

TEST(MidiOutSynth, RealTimeAudioFileWriteErrorIsReported) {
    if (FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string strPath = TempPath("full.wav");
    MidiOutOptions options;
    options.m_strAudioFile = strPath;
    CMidiOutDevice device;
    device.m_hOwnerWnd = &options;
    {
        const FileSizeLimit limit(20000); // about 0.1 s of audio
        ASSERT_EQ(device.OpenBackend(CreateMidiOutBackend(MIDI_MAPPER, options)), 0)
            << device.m_strOpenError;
        device.SendShort(0x90, 64, 100);
        usleep(400000);
        EXPECT_EQ(device.Close(), 1);
    }
    EXPECT_TRUE(AudioFileWriteFailed());
    const auto [uHeader, uOnDisk] = WavSizes(strPath);
    std::remove(strPath.c_str());
    EXPECT_EQ(uHeader, uOnDisk);
    EXPECT_GT(uOnDisk, 0u);
}

// --- External ports --------------------------------------------------------------------------

TEST(MidiOutPorts, NoSequencerMeansNoPortsAndNoCrash) {
    std::string strError;
    const std::vector<std::string> aPorts = ListExternalMidiPorts(strError);
    if (!AlsaSequencerAvailable()) {
        EXPECT_TRUE(aPorts.empty());
        EXPECT_THAT(strError, HasSubstr("/dev/snd/seq"));
    }
    CRtMidiBackend port("No Such Piano 12345");
    strError.clear();
    EXPECT_EQ(port.Open(strError), 1);
    EXPECT_FALSE(strError.empty());
    EXPECT_EQ(port.SendShort(0x7F3C90), 1); // not open
    EXPECT_EQ(port.Close(), 0);
}

TEST(MidiOutPorts, FindsAPortByNumberNameOrPartOfTheName) {
    const std::vector<std::string> aPorts = {"Midi Through:Midi Through Port-0 14:0",
                                             "Digital Piano:Digital Piano MIDI 1 20:0"};
    EXPECT_EQ(FindExternalMidiPort(aPorts, "1"), 1);
    EXPECT_EQ(FindExternalMidiPort(aPorts, "2"), -1);
    EXPECT_EQ(FindExternalMidiPort(aPorts, "Midi Through:Midi Through Port-0 14:0"), 0);
    EXPECT_EQ(FindExternalMidiPort(aPorts, "digital piano"), 1);
    EXPECT_EQ(FindExternalMidiPort(aPorts, "organ"), -1);
    EXPECT_EQ(FindExternalMidiPort(aPorts, ""), -1);
    EXPECT_EQ(FindExternalMidiPort(aPorts, "99999999999"), -1);
}

// --- Command line ----------------------------------------------------------------------------

TEST(MidiOutOptions, TakesItsOptionsOutOfTheArguments) {
    std::vector<std::string> args = {"song.mlv",     "--midi-out", "2",  "--soundfont=/a b.sf2",
                                     "--audio-file", "out.wav",    "-x", "--",
                                     "--midi-out"};
    MidiOutOptions options;
    std::string strError;
    ASSERT_EQ(ExtractMidiOutOptions(args, options, strError), 0);
    EXPECT_THAT(args, ElementsAre("song.mlv", "-x", "--", "--midi-out"));
    EXPECT_EQ(options.m_strPort, "2");
    EXPECT_EQ(options.m_strSoundFont, "/a b.sf2");
    EXPECT_EQ(options.m_strAudioFile, "out.wav");
    EXPECT_FALSE(options.m_bListOutputs);

    std::vector<std::string> missing = {"--soundfont"};
    EXPECT_EQ(ExtractMidiOutOptions(missing, options, strError), 1);
    EXPECT_THAT(strError, HasSubstr("--soundfont"));
    std::vector<std::string> extra = {"--list-midi-outputs=yes"};
    EXPECT_EQ(ExtractMidiOutOptions(extra, options, strError), 1);
}

TEST(MidiOutOptions, CommandLineHookKeepsTheRestAndListsOutputs) {
    char aProgram[] = "melvora", aSong[] = "song.mlv", aOpt[] = "--midi-out", aVal[] = "synth";
    char* argv[] = {aProgram, aOpt, aVal, aSong, nullptr};
    int argc = 4;
    std::ostringstream out, err;
    MidiOutOptions commandLine;
    EXPECT_EQ(HandleMidiOutCommandLine(argc, argv, commandLine, out, err), -1);
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "song.mlv");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_EQ(commandLine.m_strPort, "synth");
    EXPECT_EQ(err.str(), "");

    // An audio file is recorded from the embedded synthesizer only: with a port, a warning.
    char aPort[] = "1", aAudio[] = "--audio-file", aWav[] = "take.wav";
    char* argvPort[] = {aProgram, aOpt, aPort, aAudio, aWav, nullptr};
    argc = 5;
    EXPECT_EQ(HandleMidiOutCommandLine(argc, argvPort, commandLine, out, err), -1);
    EXPECT_THAT(err.str(), HasSubstr("take.wav"));

    char aList[] = "--list-midi-outputs";
    char* argvList[] = {aProgram, aList, nullptr};
    argc = 2;
    EXPECT_EQ(HandleMidiOutCommandLine(argc, argvList, commandLine, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr("synth"));
    EXPECT_THAT(out.str(), HasSubstr("Embedded synthesizer"));

    // The listing shows what the program would use: the remembered port and SoundFont, unless
    // the command line names its own.
    MidiOutOptions remembered;
    remembered.m_strPort = "Remembered Piano";
    remembered.m_strSoundFont = "/remembered/piano.sf2";
    const auto fnRemembered = [&] { return remembered; };
    std::ostringstream listed;
    argc = 2;
    EXPECT_EQ(HandleMidiOutCommandLine(argc, argvList, commandLine, listed, err, fnRemembered), 0);
    EXPECT_THAT(listed.str(), ::testing::Not(HasSubstr("[selected]")));
    EXPECT_THAT(listed.str(), HasSubstr("SoundFont: /remembered/piano.sf2"));
    EXPECT_THAT(listed.str(), HasSubstr("\"Remembered Piano\" is not among them"));
    char aSynth[] = "synth";
    char* argvListSynth[] = {aProgram, aList, aOpt, aSynth, nullptr};
    argc = 4;
    std::ostringstream listedSynth;
    EXPECT_EQ(
        HandleMidiOutCommandLine(argc, argvListSynth, commandLine, listedSynth, err, fnRemembered),
        0);
    EXPECT_THAT(listedSynth.str(), HasSubstr("Embedded synthesizer (FluidSynth)  [selected]"));
    EXPECT_THAT(listedSynth.str(), HasSubstr("SoundFont: /remembered/piano.sf2"));
}
