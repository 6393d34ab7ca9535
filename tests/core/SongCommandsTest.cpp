// --export-midi and --render on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "ScratchDir.h"
#include "document/MelvoraDoc.h"
#include "document/RenderCommand.h"
#include "document/SampleSong.h"
#include "document/SongCommands.h"
#include "playback/FluidSynthBackend.h"
#include "playback/MidiOutOptions.h"
#include "playback/Sequencer.h"
#include "song/FileAccess.h"
#include "texts/Texts.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the tests below; every file name goes through Path, so each test reads and writes
// only inside the folder of its own scratch member.
class SongCommands : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return scratch.File(name); }
    // A song of one quarter note (middle C) at tempo 120, saved to a file.
    std::string OneNoteSong(const char* name, bool bWithNote = true) {
        CMelvoraDoc doc;
        if (bWithNote) {
            auto* n = new NoteRec{};
            n->pitch = 60;
            n->length = 72;
            n->staffY = 220;
            n->finger = 1;
            AppendNote(doc.m_song.m_pFirstMeasure, n);
        }
        std::string err;
        // The doc is serialized and written atomically; the error text is not looked at here, so a
        // failed write only shows up later when the command reads the file.
        WriteFileAtomically(Path(name), doc.SerializeSong(), err);
        return Path(name);
    }
    // A song at tempo 1 (a quarter note lasts a minute) of nMeasures 4/4 measures, with one
    // quarter note in the last.
    std::string SlowSong(const char* name, int nMeasures) {
        CMelvoraDoc doc;
        doc.m_pPlayer->m_nTempo = 1;
        // The doc already has a first measure, because the walk below starts from m_pFirstMeasure,
        // so nMeasures - 1 appends give nMeasures in all.
        for (int i = 1; i < nMeasures; ++i) {
            AppendMeasure(doc.m_song);
        }
        MeasureRec* last = doc.m_song.m_pFirstMeasure;
        while (last->next) {
            last = last->next;
        }
        auto* n = new NoteRec{};
        n->pitch = 60;
        n->length = 72;
        n->staffY = 220;
        AppendNote(last, n);
        std::string err;
        WriteFileAtomically(Path(name), doc.SerializeSong(), err);
        return Path(name);
    }
    // Names in the scratch folder other than the given ones.
    std::vector<std::string> OtherFiles(std::initializer_list<std::string> known) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(scratch.path())) {
            const std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                names.push_back(name);
            }
        }
        return names;
    }
    ScratchDir scratch{"melvora-cmd"};
};

// Reads n little-endian bytes at pos by shifting in from the highest byte down; bytes 44 AC 00 00
// give 44100. With n == 2 the value is sign-extended as a 16-bit PCM sample. b.at throws if the
// read runs past the end.
int32_t Le(const std::vector<uint8_t>& b, size_t pos, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | b.at(pos + i);
    }
    return n == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

} // namespace

TEST_F(SongCommands, ExportMidiWritesAStandardMidiFile) {
    const std::string song = OneNoteSong("one.mvr");
    std::ostringstream err;
    // The command returns 0 on success, and err is printed only when the assertion fails.
    ASSERT_EQ(ExportMidiCommand(song, Path("one.mid"), err), 0) << err.str();
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_EQ(ReadWholeFile(Path("one.mid"), bytes, why), FileReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
    // The note-on of middle C, 6 ticks after the start (after the marker).
    const std::vector<uint8_t> noteOn = {0x00, 0x90, 60, 0x7F};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), noteOn.begin(), noteOn.end()), bytes.end());
}

TEST_F(SongCommands, BadInputAndOutputFailWithAMessage) {
    const std::string song = OneNoteSong("one.mvr");
    const std::string empty = OneNoteSong("empty.mvr", false);
    fs::create_directories(Path("folder"));
    // Each case has either a bad input (missing, a directory, no notes) or a bad output (a
    // directory, a path whose folder does not exist). Both commands must return 1 and write a
    // message for all of them.
    const struct {
        std::string song, out;
    } cases[] = {
        {Path("missing.mvr"), Path("a.mid")},
        {Path("folder"), Path("a.mid")},
        {empty, Path("a.mid")},
        {song, Path("folder")},
        {song, Path("no-such-folder/a.mid")},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(ExportMidiCommand(c.song, c.out, err), 1) << c.song << " -> " << c.out;
        EXPECT_NE(err.str(), "") << c.song;
        std::ostringstream err2;
        // {} as the SoundFont path leaves the choice to RenderCommand.
        EXPECT_EQ(RenderCommand(c.song, c.out, {}, err2), 1) << c.song;
        EXPECT_NE(err2.str(), "") << c.song;
    }
    // A failed run must neither create the output file nor replace the existing folder.
    EXPECT_FALSE(fs::exists(Path("a.mid")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

TEST_F(SongCommands, RenderHasTheSongsLengthAndFirstOnset) {
    // Rendering needs a real General MIDI SoundFont, so the test is skipped rather than failed on
    // machines without one.
    if (FindSoundFont().empty()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    const std::string song = OneNoteSong("one.mvr");
    std::ostringstream err;
    RenderStats stats;
    ASSERT_EQ(RenderCommand(song, Path("one.wav"), {}, err, nullptr, &stats), 0) << err.str();
    // Stream: marker after 6 ticks, note of 480 ticks, final marker after 1, end after
    // 127: 614 ticks; at tempo 120 a tick takes 500/480 ms, so the song ends on
    // millisecond ceil(614 * 500 / 480) = 640 and the note starts on millisecond 7.
    EXPECT_EQ(stats.uSongMs, 640u);
    std::vector<uint8_t> wav;
    std::string why;
    ASSERT_EQ(ReadWholeFile(Path("one.wav"), wav, why), FileReadResult::Ok);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    // Find the data chunk.
    size_t pos = 12, data = 0, dataSize = 0;
    while (pos + 8 <= wav.size()) {
        const size_t size = static_cast<uint32_t>(Le(wav, pos + 4, 4));
        if (std::string(wav.begin() + pos, wav.begin() + pos + 4) == "data") {
            data = pos + 8;
            dataSize = size;
            break;
        }
        pos += 8 + size;
    }
    ASSERT_NE(data, 0u);
    // Offsets 22 and 24 are the channel count and sample rate, assuming the fmt chunk comes first
    // at byte 12.
    EXPECT_EQ(Le(wav, 22, 2), 2);     // stereo
    EXPECT_EQ(Le(wav, 24, 4), 44100); // sample rate
    // Four bytes per frame: two channels of 16-bit samples.
    const size_t frames = dataSize / 4;
    // The file holds the song plus RENDER_TAIL_MS of tail, at 44.1 frames per millisecond with
    // integer division.
    EXPECT_EQ(frames, (640u + RENDER_TAIL_MS) * 44100u / 1000u);
    size_t first = frames;
    // The first frame where either channel goes beyond ±8 counts as the onset; small values are
    // treated as silence.
    for (size_t f = 0; f < frames; ++f) {
        if (std::abs(Le(wav, data + 4 * f, 2)) > 8 || std::abs(Le(wav, data + 4 * f + 2, 2)) > 8) {
            first = f;
            break;
        }
    }
    // Silence through millisecond 6, sound within millisecond 7 (frames 264-308) or just after.
    EXPECT_GE(first, 6u * 44100u / 1000u);
    EXPECT_LT(first, 9u * 44100u / 1000u);
    // The temporary file used while rendering must be gone once the command has finished.
    EXPECT_FALSE(fs::exists(Path(".one.wav.partial")));
}

TEST_F(SongCommands, RenderWithoutASoundFontFails) {
    const std::string song = OneNoteSong("one.mvr");
    std::ostringstream err;
    // The SoundFont is given explicitly and does not exist; the error must name that path and no
    // WAV may appear.
    EXPECT_EQ(RenderCommand(song, Path("one.wav"), Path("missing.sf2"), err), 1);
    EXPECT_NE(err.str().find("missing.sf2"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(Path("one.wav")));
}

TEST_F(SongCommands, RenderRefusesATooLongSongBeforeWritingAnything) {
    // 100 measures at tempo 1 play 6 h 40 min. The length is worked out before the synthesizer
    // opens: a missing SoundFont is not even looked at.
    const std::string song = SlowSong("slow.mvr", 100);
    std::ostringstream err;
    EXPECT_EQ(RenderCommand(song, Path("slow.wav"), Path("missing.sf2"), err), 1);
    EXPECT_NE(err.str().find(TextUtf8(TextId::SongTooLongToRender)), std::string::npos)
        << err.str();
    // No file at all besides the song, so not even a temporary file was created.
    EXPECT_THAT(OtherFiles({"slow.mvr"}), ::testing::IsEmpty());
}

TEST_F(SongCommands, RenderNeverWritesThroughAPlantedNameAndCleansUpWhenKilled) {
    if (FindSoundFont().empty()) {
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
    // A link planted where a name derived from the process id would be.
    const std::string song = OneNoteSong("one.mvr");
    std::ofstream(Path("victim")) << "keep";
    // The command runs in this same process, so getpid here matches the pid the render would build
    // its temporary name from.
    const std::string planted = ".out.wav." + std::to_string(::getpid()) + ".partial";
    fs::create_symlink(Path("victim"), Path(planted.c_str()));
    std::ostringstream err;
    ASSERT_EQ(RenderCommand(song, Path("out.wav"), {}, err), 0) << err.str();
    std::ifstream victim(Path("victim"));
    // The render must not follow the planted link, so the linked-to file keeps its contents.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
    // The planted link is left alone, and no other temporary name stays behind.
    EXPECT_THAT(OtherFiles({"one.mvr", "victim", planted, "out.wav"}), ::testing::IsEmpty());

    // SIGTERM while rendering a long song removes the file being written.
    const std::string slow = SlowSong("slow.mvr", 2);
    // The render runs in a child. The child leaves with _exit, so it never returns into the test
    // and never runs the fixture's teardown or gtest's exit handlers in its copy of the process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ostringstream childErr;
        ::_exit(RenderCommand(slow, Path("long.wav"), {}, childErr));
    }
    bool bSeen = false;
    // Polls every 10 ms, for up to about 10 s, until a name starting ".long.wav." appears, which
    // shows the render has begun writing.
    for (int i = 0; i < 1000 && !bSeen; ++i) {
        ::usleep(10000);
        for (const auto& name : OtherFiles({"one.mvr", "victim", planted, "out.wav", "slow.mvr"})) {
            bSeen = bSeen || name.rfind(".long.wav.", 0) == 0;
        }
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(bSeen);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_THAT(OtherFiles({"one.mvr", "victim", planted, "out.wav", "slow.mvr"}),
                ::testing::IsEmpty());
}

// Runs four output-writing commands through the same two checks: a read-only target is refused and
// left unchanged, and a symlink target is written through while it stays a link.
TEST_F(SongCommands, EveryOutputIsWrittenThroughLinksAndNeverOverAReadOnlyFile) {
    const std::string song = OneNoteSong("one.mvr");
    // CSV input for the fingering command: a single note, middle C, from 0 to 0.12 s.
    std::ofstream(Path("in.csv")) << "onset_seconds,offset_seconds,midi_pitch,hand,finger\n"
                                     "0.0,0.12,60,0,0\n";
    const bool bSoundFont = !FindSoundFont().empty();
    const struct {
        const char* name;
        std::function<int(const std::string&, std::ostream&)> run;
        bool bNeedsSoundFont;
    } commands[] = {
        {"render.wav",
         [&](const std::string& out, std::ostream& err) {
             return RenderCommand(song, out, {}, err);
         },
         true},
        {"export.mid",
         [&](const std::string& out, std::ostream& err) {
             return ExportMidiCommand(song, out, err);
         },
         false},
        {"import.mvr",
         [&](const std::string& out, std::ostream& err) {
             std::ostringstream summary;
             return ImportCommand(MELVORA_TEST_DATA "/import/piano.musicxml", out, summary, err);
         },
         false},
        {"fingers.csv",
         [&](const std::string& out, std::ostream& err) {
             std::ostringstream summary;
             return SuggestFingeringCommand(Path("in.csv"), out, false, summary, err);
         },
         false},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        // A read-only file (by its mode, which holds for root too) is refused and kept.
        const std::string target = Path((std::string("target-") + c.name).c_str());
        std::ofstream(target) << "old";
        // Mode r--r--r--. The check goes by the mode bits, so it holds even for root, who could
        // write the file anyway.
        fs::permissions(target,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        std::ostringstream err;
        EXPECT_EQ(c.run(target, err), 1);
        EXPECT_NE(err.str().find(TextUtf8(TextId::FileReadOnly)), std::string::npos) << err.str();
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");

        // Through a link: the file it names gets the content, the link stays a link.
        if (c.bNeedsSoundFont && !bSoundFont) {
            continue;
        }
        // Makes the target writable again (0600) so that writing through the link is allowed.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        const std::string link = Path(c.name);
        fs::create_symlink(target, link);
        std::ostringstream err2;
        ASSERT_EQ(c.run(link, err2), 0) << err2.str();
        EXPECT_TRUE(fs::is_symlink(link));
        // Larger than the 3 bytes of "old", so new content reached the target.
        EXPECT_GT(fs::file_size(target), 3u);
        // Writing through the link must keep the target's existing 0600 mode.
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}
