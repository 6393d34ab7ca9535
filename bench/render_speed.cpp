// Rendering speed of --render as a multiple of real time: the built-in sample
// song (about 53 seconds of audio) played by the sequencer's tick on a virtual
// 1 ms clock into the offline FluidSynth synthesizer and written to a WAV file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "document/RenderCommand.h"
#include "document/SampleSong.h"
#include "document/SongCommands.h"
#include "playback/FluidSynthBackend.h"
#include "song/FileAccess.h"

namespace {

void BM_RenderSample(benchmark::State& state) {
    if (FindSoundFont().empty()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    const std::string dir = std::filesystem::temp_directory_path().string() + "/melvora-bench-" +
                            std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string song = dir + "/sample.mvr";
    const std::string wav = dir + "/sample.wav";
    std::string err;
    WriteFileAtomically(song, SampleSongBytes(), err);
    double audioSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        std::ostringstream messages;
        RenderStats stats;
        if (RenderCommand(song, wav, {}, messages, nullptr, &stats) != 0) {
            state.SkipWithError(messages.str().c_str());
            break;
        }
        audioSeconds += stats.uAudioMs / 1000.0;
        wallSeconds += stats.dSeconds;
    }
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
    state.counters["x_realtime"] = wallSeconds > 0 ? audioSeconds / wallSeconds : 0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RenderSample)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
