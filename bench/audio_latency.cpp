// Note-on to sound: the delay from a note-on leaving the sequencer (the MIDI device's send) to
// its onset in the embedded synthesizer's audio written in real time with --audio-file, and the
// audio buffering the synthesizer asks of the desktop's sound system.
//
// Run: bench/audio_latency [OUT.wav]   (prints the delays of 20 notes and their median)
#include "playback/FluidSynthBackend.h"
#include "playback/MidiOutDevice.h"
#include "playback/WavWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The 16-bit stereo samples of a WAV file written by CWavWriter (44-byte header).
std::vector<int16_t> ReadWav(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                               (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return samples;
}

} // namespace

int main(int argc, char** argv) {
    if (FindSoundFont().empty()) {
        std::fprintf(stderr, "no General MIDI SoundFont installed\n");
        return 1;
    }
    const std::string strWav =
        argc > 1 ? argv[1]
                 : (std::filesystem::temp_directory_path() / "melvora-audio-latency.wav").string();
    FluidSynthConfig config;
    config.m_strAudioFile = strWav;
    CMidiOutDevice device;
    int owner = 0;
    device.m_hOwnerWnd = &owner;
    const Clock::time_point opening = Clock::now();
    if (device.OpenBackend(std::make_unique<CFluidSynthBackend>(config)) != 0) {
        std::fprintf(stderr, "cannot open the synthesizer: %s\n", device.m_strOpenError.c_str());
        return 1;
    }
    // The file's clock starts when its writer starts, inside the open.
    const Clock::time_point start = Clock::now();
    std::printf("open took %.2f ms (the file's time 0 lies within it)\n", Ms(start - opening));

    constexpr int kNotes = 20;
    constexpr int kGapMs = 400;
    std::vector<double> aSentMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < kNotes; ++i) {
        // Not on a 10 ms grid, so that every phase of the writer's blocks is met.
        std::this_thread::sleep_for(std::chrono::microseconds(kGapMs * 1000 + 1370 * i));
        aSentMs.push_back(Ms(Clock::now() - start));
        device.SendShort(0x90, 60 + (i % 12), 110);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        device.SendShort(0x80, 60 + (i % 12), 0);
        device.SendShort(0xB0, 120, 0); // all sound off: silence before the next onset
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device.Close();

    const std::vector<int16_t> samples = ReadWav(strWav);
    std::vector<double> aDelays;
    for (double dSent : aSentMs) {
        // The first sample loud enough to hear, searched from 60 ms before the send (the file
        // writer renders a block after the time it stands for).
        const size_t uFrom = static_cast<size_t>(std::max(0.0, dSent - 60) * 44.1) * 2;
        for (size_t i = uFrom; i < samples.size(); ++i) {
            if (std::abs(static_cast<int>(samples[i])) > 300) {
                aDelays.push_back(static_cast<double>(i / 2) / 44.1 - dSent);
                break;
            }
        }
    }
    std::sort(aDelays.begin(), aDelays.end());
    if (aDelays.empty()) {
        std::fprintf(stderr, "no onset found\n");
        return 1;
    }
    std::printf("note-on to onset in the audio file, %zu notes: min %.1f ms, median %.1f ms, "
                "max %.1f ms\n",
                aDelays.size(), aDelays.front(), aDelays[aDelays.size() / 2], aDelays.back());
    std::printf("live output buffering: %d frames x %d periods at 44.1 kHz = %.1f ms at most\n",
                kSynthPeriodSize, kSynthPeriods, kSynthPeriodSize * kSynthPeriods / 44.1);
    return 0;
}
