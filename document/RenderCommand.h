// melvora --render SONG OUT.wav: the song played by the sequencer into the embedded synthesizer,
// offline, as a WAV file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

// Silence rendered after the song has ended, so that the last notes can die away.
inline constexpr int RENDER_TAIL_MS = 1000;

struct RenderStats {
    uint64_t uSongMs = 0;  // virtual milliseconds from start to the end of the song
    uint64_t uAudioMs = 0; // audio written: the song and the tail
    double dSeconds = 0;   // wall-clock time the rendering took
};

// Plays SONG through the sequencer's own tick, driven by a virtual 1 ms clock,
// into the embedded FluidSynth synthesizer (strSoundFont, the one --soundfont
// names; empty: the first one found) and writes the audio to a 16-bit stereo WAV file. A
// progress bar goes to `progress` when it is not null. Returns 0, or 1 with a
// message on err. The output file is replaced only when rendering succeeded.
int RenderCommand(const std::string& strSong, const std::string& strOut,
                  const std::string& strSoundFont, std::ostream& err,
                  std::ostream* pProgress = nullptr, RenderStats* pStats = nullptr);

// Command-line hook for main(): handles --render with the SoundFont of the command line's
// --soundfont (empty: none). Returns -1 when argv[1] is not --render, otherwise the exit code.
int HandleRenderCommandLine(int argc, char** argv, const std::string& strSoundFont,
                            std::ostream& out, std::ostream& err);
