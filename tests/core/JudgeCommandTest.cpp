// melvora --judge: a performance saved as a Standard MIDI File judged against the sample song.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "document/SampleSong.h"
#include "document/SongCommands.h"
#include "playback/PracticeJudge.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "song/SongModel.h"

namespace {

// A format-0 file of the given note-ons (ms, key), each held 100 ms: 1000 ticks to a quarter
// of 1 s, so that one tick is one millisecond.
std::vector<uint8_t> PerformanceFile(std::vector<std::pair<int64_t, int>> notes) {
    // Each (ms, key) gives two timed events: a note-on at velocity 100 on channel 1 and a note-off
    // 100 ms later.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> events;
    for (auto [ms, key] : notes) {
        events.push_back({ms, {0x90, uint8_t(key), 100}});
        events.push_back({ms + 100, {0x80, uint8_t(key), 0}});
    }
    // Stability keeps same-time events in insertion order: notes at 0 and 100 ms give on@0,
    // off@100, on@100, off@200, so the first note is released before the second starts.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The track opens with a set-tempo meta event at delta 0, making a quarter note last one
    // second.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}; // 1,000,000 us
    int64_t last = 0;
    for (const auto& [ms, bytes] : events) {
        std::vector<uint8_t> delta;
        // Delta times are gaps from the previous event; the events are sorted, so the gap is never
        // negative.
        uint32_t v = static_cast<uint32_t>(ms - last);
        last = ms;
        // Variable-length quantity with seven bits per byte, most significant group first, and the
        // high bit set on every byte but the last: 3000 = 23*128 + 56 is written as 0x97 0x38.
        delta.insert(delta.begin(), uint8_t(v & 0x7F));
        while (v >>= 7)
            delta.insert(delta.begin(), uint8_t((v & 0x7F) | 0x80));
        track.insert(track.end(), delta.begin(), delta.end());
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    // End-of-track meta event at delta 0.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Header chunk of length 6: format 0, one track, and a division of 0x03E8 = 1000 ticks per
    // quarter; with the one-second quarter, one tick is one millisecond.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                 0,   0,   1,   0x03, 0xE8, 'M', 'T', 'r', 'k'};
    // The track chunk length is written as a big-endian 32-bit count of the track bytes.
    const uint32_t n = static_cast<uint32_t>(track.size());
    file.insert(file.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

class JudgeCommandTest : public ::testing::Test {
protected:
    // Each test gets its own scratch folder; strSong is initialised from scratch, so scratch must
    // stay declared first.
    ScratchDir scratch{"melvora-judge"};
    std::string strSong = scratch.File("minuet.mvr");

    void SetUp() override {
        std::string err;
        const auto bytes = SampleSongBytes();
        // The command reads the song from this file, so the sample must be written before any Run.
        ASSERT_EQ(WriteFileAtomically(strSong, {bytes.begin(), bytes.end()}, err), 0) << err;
    }
    // The sample's practised key-downs at the given speed.
    PracticeSong Practice(uint32_t uHands, int nSpeed) {
        // Reads the same sample bytes directly, so the expected notes use the song's own tempo and
        // octave shift.
        CSong song;
        const auto bytes = SampleSongBytes();
        EXPECT_EQ(ReadSongFile(bytes, song), SongReadResult::Ok);
        return CollectPracticeNotes(song, uHands, song.m_nTempo, nSpeed, song.m_nOctaveShift);
    }
    std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::string err;
        EXPECT_EQ(WriteFileAtomically(scratch.File(name), bytes, err), 0) << err;
        return scratch.File(name);
    }
    // Prepends the program name and --judge. The argv pointers point into args, which outlives the
    // call; output and errors are captured into the two strings.
    int Run(std::vector<std::string> args, std::string& out, std::string& err) {
        args.insert(args.begin(), {"melvora", "--judge"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        std::ostringstream o, e;
        const int rc = HandleSongCommandLine(static_cast<int>(argv.size()), argv.data(), o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
};

TEST_F(JudgeCommandTest, JudgesAPerformanceAlignedByItsFirstNote) {
    // The right hand at 50 %, played 3 s into the recording, exactly but for one extra key in
    // the third measure.
    const PracticeSong p = Practice(PRACTISE_RIGHT, 50);
    ASSERT_GT(p.notes.size(), 20u);
    std::vector<std::pair<int64_t, int>> notes;
    for (const PracticeNote& n : p.notes)
        notes.push_back({3000 + n.timeUs / 1000, n.pitch});
    const PracticeMeasure& third = p.measures[2];
    // Key 100, 10 ms into the third measure, is the single extra note that must be counted as
    // wrong.
    notes.push_back({3000 + third.startUs / 1000 + 10, 100});
    const std::string strPerf = Write("take.mid", PerformanceFile(notes));

    std::string out, err;
    ASSERT_EQ(Run({strPerf, strSong, "--hands", "right", "--speed", "50", "--json"}, out, err), 0)
        << err;
    // With n correct and one wrong, accuracy is n/(n+1): for n = 30, 100*30/31 prints as 96.8.
    const size_t n = p.notes.size();
    char szTotal[160];
    std::snprintf(szTotal, sizeof szTotal,
                  "\"total\": {\"correct\": %zu, \"early\": 0, \"late\": 0, \"missed\": 0, "
                  "\"wrong\": 1, \"mean_offset_ms\": 0.0, \"accuracy\": %.1f}}\n",
                  n, 100.0 * n / (n + 1));
    EXPECT_NE(out.find(szTotal), std::string::npos) << out;
    // rfind at position 0 acts as a starts-with check on the JSON.
    EXPECT_EQ(out.rfind("{\"measures\": [{\"measure\": 1, \"correct\": ", 0), 0u) << out;
    EXPECT_NE(out.find("{\"measure\": 3, \"correct\": "), std::string::npos);
    EXPECT_NE(out.find("\"missed\": 0, \"wrong\": 1, \"mean_offset_ms\": 0.0}"), std::string::npos);

    // The same take judged at full speed falls apart; the text form has a line per measure
    // and the total.
    ASSERT_EQ(Run({strPerf, strSong, "--hands", "right"}, out, err), 0) << err;
    EXPECT_NE(out.find("\n   1 "), std::string::npos) << out;
    EXPECT_NE(out.find("\n  32 "), std::string::npos) << out;
    // Timed for 50 % but judged at full speed, the take must not score 100 %.
    EXPECT_EQ(out.find("正確さ 100.0 %"), std::string::npos) << out;
    EXPECT_NE(out.find("合計: 正解 "), std::string::npos) << out;
}

// Unreadable or empty inputs exit with 1 and bad options with 2; every case must write its message
// to err and leave out empty.
TEST_F(JudgeCommandTest, RefusesWhatCannotBeJudged) {
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* pszMessage;
    };
    const std::string strEmpty = Write("empty.mid", {});
    const std::string strNoNotes = Write("silent.mid", PerformanceFile({}));
    const std::string strTake = Write("take.mid", PerformanceFile({{0, 67}}));
    const std::string strMissing = scratch.File("none.mid");
    // A song of one measure without notes.
    CSong empty;
    // A song holding one measure and no notes, written through the archive writer as the judge's
    // song input.
    AppendMeasure(empty);
    CArchiveWriter ar;
    WriteSongFile(ar, empty);
    const std::string strEmptySong = Write("empty.mvr", ar.Bytes());
    const Case cases[] = {
        {{strEmpty, strSong}, 1, "壊れています"},
        {{strNoNotes, strSong}, 1, "弾いた音がありません"},
        {{strMissing, strSong}, 1, "読み込めません"},
        {{strTake, strEmptySong}, 1, "音符がありません"},
        {{strTake, strSong, "--hands", "feet"}, 2, "feet"},
        {{strTake, strSong, "--speed", "200"}, 2, "200"},
        {{strTake}, 2, "使い方"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(Run(c.args, out, err), c.rc) << c.args[0];
        EXPECT_NE(err.find(c.pszMessage), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
}

} // namespace
