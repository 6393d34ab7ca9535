// Judging a recorded performance of 10,000 notes (target: 50 ms or less). The song is made
// here: 1,000 measures of 4/4, eight right-hand eighths and two left-hand half notes a measure,
// imported from a generated MIDI file and saved as a song file. The performance is the song
// played with a human feel (every note-on up to 60 ms off, one in 50 left out, one in 40
// struck on a wrong key), 2 s into the recording.
//
//   judge [MELVORA]   the command's work in this process (reading both files, loading the song,
//                     collecting the practised notes, judging, printing), and with the path of
//                     the program also `MELVORA --judge` run as a process of its own
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "document/SongCommands.h"
#include "import/ScoreImport.h"
#include "playback/PracticeJudge.h"
#include "playback/SongCompiler.h"
#include "song/FileAccess.h"
#include "song/SongArchive.h"
#include "song/SongFile.h"

namespace {

constexpr int kMeasures = 1000;
constexpr int kRuns = 15;

// A format-0 file of (tick, status, key) events at the given division and quarter length.
std::vector<uint8_t> MidiFile(std::vector<std::array<int64_t, 3>> events, int nDivision,
                              uint32_t uQuarterUs) {
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a[0] < b[0]; });
    std::vector<uint8_t> track = {0x00,
                                  0xFF,
                                  0x51,
                                  0x03,
                                  uint8_t(uQuarterUs >> 16),
                                  uint8_t(uQuarterUs >> 8),
                                  uint8_t(uQuarterUs)};
    int64_t last = 0;
    for (const auto& e : events) {
        WriteVarLen(static_cast<uint32_t>(e[0] - last), track);
        last = e[0];
        track.insert(track.end(), {uint8_t(e[1]), uint8_t(e[2]), uint8_t(e[1] >= 0x90 ? 90 : 0)});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(nDivision >> 8), uint8_t(nDivision)};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    const uint32_t n = static_cast<uint32_t>(track.size());
    file.insert(file.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// The song as a MIDI score: channel 1 the right hand, channel 2 the left (two channels are
// the two hands), 480 ticks to the quarter.
std::vector<uint8_t> SongScore() {
    std::vector<std::array<int64_t, 3>> events;
    static const int kRight[] = {72, 74, 76, 77, 79, 77, 76, 74};
    for (int m = 0; m < kMeasures; ++m) {
        const int64_t base = int64_t{m} * 1920;
        for (int i = 0; i < 8; ++i) {
            events.push_back({base + i * 240, 0x90, kRight[(i + m) % 8]});
            events.push_back({base + i * 240 + 240, 0x80, kRight[(i + m) % 8]});
        }
        for (int i = 0; i < 2; ++i) {
            const int key = 48 + ((m + i) % 5) * 2;
            events.push_back({base + i * 960, 0x91, key});
            events.push_back({base + i * 960 + 960, 0x81, key});
        }
    }
    return MidiFile(std::move(events), 480, 500000);
}

// The learner's take: the practised notes with a feel, gaps and slips; 1 tick = 1 ms.
std::vector<uint8_t> Performance(const PracticeSong& practice) {
    std::vector<std::array<int64_t, 3>> events;
    uint32_t seed = 12345;
    for (size_t i = 0; i < practice.notes.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        if (i % 50 == 49)
            continue;
        const int64_t ms = 2000 + practice.notes[i].timeUs / 1000 + int64_t(seed >> 16) % 121 - 60;
        const int key = practice.notes[i].pitch + (i % 40 == 39 ? 1 : 0);
        events.push_back({std::max<int64_t>(ms, 0), 0x90, key});
        events.push_back({std::max<int64_t>(ms, 0) + 150, 0x80, key});
    }
    return MidiFile(std::move(events), 1000, 1000000);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("melvora-judge-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string strSong = (dir / "song.mvr").string();
    const std::string strTake = (dir / "take.mid").string();

    CSong song;
    ImportSummary summary;
    const std::vector<uint8_t> score = SongScore();
    if (ImportScoreBytes(score, ScoreKind::Midi, song, summary).nCode != IMPORT_OK) {
        std::fprintf(stderr, "judge: the generated score did not import\n");
        return 1;
    }
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    std::string strError;
    const PracticeSong practice =
        CollectPracticeNotes(song, PRACTISE_BOTH, song.m_nTempo, 100, song.m_nOctaveShift);
    if (WriteFileAtomically(strSong, ar.Bytes(), strError) != 0 ||
        WriteFileAtomically(strTake, Performance(practice), strError) != 0) {
        std::fprintf(stderr, "judge: %s\n", strError.c_str());
        return 1;
    }
    std::printf("song: %d measures, %zu practised notes (both hands)\n", CountMeasures(song),
                practice.notes.size());

    std::vector<double> inProcess;
    std::string strLast;
    for (int i = 0; i < kRuns; ++i) {
        std::ostringstream out, err;
        const auto start = std::chrono::steady_clock::now();
        const int rc = JudgeCommand(strTake, strSong, JudgeOptions{}, out, err);
        inProcess.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (rc != 0) {
            std::fprintf(stderr, "judge: %s", err.str().c_str());
            return 1;
        }
        strLast = out.str();
    }
    std::printf("%s", strLast.substr(strLast.rfind('\n', strLast.size() - 2) + 1).c_str());
    std::printf("in process: median %.1f ms, best %.1f ms of %d runs (target 50 ms)\n",
                Median(inProcess), *std::min_element(inProcess.begin(), inProcess.end()), kRuns);

    if (argc > 1) {
        std::fflush(stdout); // not written twice by the children
        std::vector<double> whole;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = fork();
            if (pid == 0) {
                if (!freopen("/dev/null", "w", stdout))
                    _exit(127);
                execl(argv[1], argv[1], "--judge", strTake.c_str(), strSong.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            whole.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "judge: %s --judge failed\n", argv[1]);
                return 1;
            }
        }
        std::printf("whole process: median %.1f ms, best %.1f ms of %d runs\n", Median(whole),
                    *std::min_element(whole.begin(), whole.end()), kRuns);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
