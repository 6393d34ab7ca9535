// The embedded synthesizer: FluidSynth with a General MIDI SoundFont, the program's default
// MIDI output. Its audio goes to the desktop's sound system (PulseAudio, PipeWire or ALSA),
// or into a WAV file: in real time while the program plays, or offline, pulled by the caller
// (rendering a song faster than real time).
#pragma once

#include "playback/MidiOutDevice.h"
#include "playback/WavWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FluidSynthConfig {
    std::string m_strSoundFont; // empty: the first SoundFont found in SoundFontSearchPaths()
    // The SoundFont was not given on the command line (it is the remembered one, or the
    // automatic one, of a program with windows): a SoundFont that fails points to the output
    // dialog instead of to --soundfont.
    bool m_bSoundFontFromWindow = false;
    std::string m_strAudioFile; // non-empty: write the audio to this WAV file
    int m_nAudioFileFd = -1;    // an open file to write as m_strAudioFile (taken over)
    bool m_bOffline = false;    // with an audio file: no clock of its own, see RenderAudio
    int m_nSampleRate = 44100;
    // Output gain (FluidSynth's range 0-10). FluidSynth's own default (0.2) leaves a solo piano
    // some 20 dB below full scale; 0.5 plays at a normal loudness and still leaves room for full
    // chords in both hands.
    double m_dGain = 0.5;
    // Only the samples of the presets in use are loaded (when a program change selects one),
    // instead of every sample of the SoundFont: a General MIDI set of 150 MB costs a piano
    // piece a few megabytes and the window no wait. The audio is the same.
    bool m_bDynamicSamples = true;
};

// Audio buffering of the live output: blocks of kSynthPeriodSize frames, kSynthPeriods of them
// queued (ALSA; PulseAudio and PipeWire keep one block in the server and one being rendered).
// 256 x 3 frames at 44.1 kHz is 17.4 ms at most, so that a key is not seen lit before it is
// heard (the keyboard display shows a key within about a millisecond of its note-on).
inline constexpr int kSynthPeriodSize = 256;
inline constexpr int kSynthPeriods = 3;

// Where a General MIDI SoundFont is looked for, in order.
const std::vector<std::string>& SoundFontSearchPaths();
// The first readable SoundFont of the search paths, or "" when there is none.
std::string FindSoundFont();

// Whether writing an audio file in real time (--audio-file) has failed in this run. The
// failure is told on standard error when it happens (and in the window, see
// IMidiOutBackend::TakeAudioFileFailure); the writing stops there and the file keeps the audio
// written before it. The program then ends with a failure status.
bool AudioFileWriteFailed();

class CFluidSynthBackend : public IMidiOutBackend {
public:
    explicit CFluidSynthBackend(FluidSynthConfig config);
    ~CFluidSynthBackend() override;

    // Open counts as done when the SoundFont is loaded and the audio runs (or the audio file
    // is created).
    int Open(std::string& strError) override;
    int Close() override;
    int SendShort(uint32_t uMsg) override;
    int SendLong(const uint8_t* pData, uint32_t uLength) override;
    int Reset() override;
    std::string Name() const override;
    // The audio driver has reported an error since the synthesizer opened: its audio thread
    // has stopped (FluidSynth's drivers end it on the first failed write).
    bool OutputLost(std::string& strWhy) const override;
    // Writing the audio file in real time has failed (see CWavWriter: the file keeps the audio
    // written before, with a header that matches it).
    bool TakeAudioFileFailure(std::string& strWhy) override;
    bool SetGain(double dGain) override;
    // The audio file (when one is written) goes on from where it stands: the time the load
    // takes becomes part of it, as silence or the tail of what sounded.
    int ReplaceSoundFont(const std::string& strPath, std::string& strError) override;

    // Offline audio file: renders the next nMilliseconds of audio into the file (the exact
    // number of frames follows the sample rate without drift). Returns 0, or 1 if the
    // synthesizer is not open offline or the file cannot be written.
    int RenderAudio(int nMilliseconds);
    // Renders nFrames interleaved stereo 16-bit frames into pFrames (offline use without a
    // file). Returns 0 or 1.
    int RenderFrames(int16_t* pFrames, int nFrames);

    const std::string& SoundFontPath() const { return m_strSoundFontPath; }
    // The audio driver that runs ("pulseaudio", "pipewire", "alsa"), or "file".
    const std::string& AudioDriver() const { return m_strAudioDriver; }
    int SampleRate() const { return m_config.m_nSampleRate; }
    // The system's reason why the audio file could not be written, or "".
    const std::string& AudioFileError() const { return m_wav.Error(); }

    // The real-time file writer sleeps until the next message (tests and benchmarks).
    bool FileWriterAsleep() const { return m_bWriterAsleep.load(); }

private:
    void FileWriterMain();
    // Renders and writes the frames due by now; false when the file could not be written.
    // With m_writerMutex held.
    bool WriteFramesDue(std::vector<int16_t>& aBlock);
    // Wakes a file writer that sleeps: the time it slept is silence in the file, and the
    // message just given to the synthesizer sounds from now on. Called after every message.
    void WakeFileWriter();
    struct CWakeWriterAfter {
        CFluidSynthBackend& backend;
        ~CWakeWriterAfter() { backend.WakeFileWriter(); }
    };
    void ReleaseAll();

    FluidSynthConfig m_config;
    struct Impl;
    Impl* m_pImpl = nullptr;
    std::string m_strSoundFontPath;
    std::string m_strAudioDriver;
    uint64_t m_nLateErrorsAtOpen = 0; // the driver errors counted before this one opened
    CWavWriter m_wav;
    uint64_t m_uRenderedMs = 0; // offline: milliseconds rendered so far
    std::thread m_fileWriter;   // real-time audio file: renders as the clock runs
    std::mutex m_writerMutex;   // the writer's state below, the file and its rendering
    std::condition_variable m_writerWake;
    bool m_bStopWriter = false;
    std::chrono::steady_clock::time_point m_writerStart; // the file's frame 0
    uint64_t m_uFramesDone = 0;                          // frames in the file
    // The synthesizer is silent (no voice, its last block only dither): the writer sleeps until a
    // message comes, then writes the time up to it as silence (m_uSilentUntil, in frames).
    std::atomic<bool> m_bWriterAsleep{false};
    std::atomic<uint64_t> m_uMessages{0}; // messages given to the synthesizer so far
    uint64_t m_uSilentUntil = 0;
    // The real-time writer has failed: 0 no, 1 yes and not yet given out, 2 given out. Set by
    // the writer thread after its last use of m_wav.
    std::atomic<int> m_nFileFailure{0};
};
