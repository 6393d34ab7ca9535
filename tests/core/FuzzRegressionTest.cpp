// Every input the fuzzers once failed on, and their seeds, replayed through the same entry
// functions (tools/dev.sh fuzz finds new ones; each kept one is a small file here).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

// Replays every file of the folder (one that does not exist holds none).
int ReplayFolder(const fs::path& folder, void (*fnTarget)(std::span<const uint8_t>)) {
    int nFiles = 0;
    if (!fs::is_directory(folder))
        return nFiles;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        SCOPED_TRACE(entry.path().string());
        fnTarget(bytes);
        ++nFiles;
    }
    return nFiles;
}

} // namespace

TEST(FuzzRegressions, SongFilesReadCompileExportAndPlay) {
    EXPECT_GT(ReplayFolder(MELVORA_FUZZ_DIR "/seeds/song_file", FuzzSongFile), 0);
    ReplayFolder(MELVORA_FUZZ_DIR "/regressions/song_file", FuzzSongFile);
}

TEST(FuzzRegressions, SequencerPlaysRawStreams) {
    EXPECT_GT(ReplayFolder(MELVORA_FUZZ_DIR "/seeds/sequencer", FuzzSequencerStream), 0);
    ReplayFolder(MELVORA_FUZZ_DIR "/regressions/sequencer", FuzzSequencerStream);
}

TEST(FuzzRegressions, ScoresImportAsSongsThatKeepTheirPitches) {
    EXPECT_GT(ReplayFolder(MELVORA_FUZZ_DIR "/seeds/musicxml", FuzzMusicXml), 0);
    ReplayFolder(MELVORA_FUZZ_DIR "/regressions/musicxml", FuzzMusicXml);
    EXPECT_GT(ReplayFolder(MELVORA_FUZZ_DIR "/seeds/midi_file", FuzzMidiFile), 0);
    ReplayFolder(MELVORA_FUZZ_DIR "/regressions/midi_file", FuzzMidiFile);
}
