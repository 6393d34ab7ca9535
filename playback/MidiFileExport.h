// Standard MIDI File export of a compiled song.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Ticks per quarter note of the exported file: the compiled stream's own.
inline constexpr int MIDI_FILE_DIVISION = 480;

// Builds a format-0 Standard MIDI File from a compiled event stream: a set-tempo
// event for the song's tempo and a program change first, then every note
// message of the stream at its time (velocities as compiled, raised by
// 12 x nOctaveShift), each measure marker as a marker meta event ("Measure N"),
// and each half-speed cue as a set-tempo event that doubles or restores the
// quarter-note length. Key display records are left out; their delta times
// carry over to the next event. The quarter note lasts 60000 / nTempo whole
// milliseconds, as in live playback. Notes whose shifted number falls outside
// 0-127 are left out. A stream that ends inside an event ends the file there.
std::vector<uint8_t> BuildStandardMidiFile(std::span<const uint8_t> stream, int32_t nTempo,
                                           int32_t nProgram, int32_t nOctaveShift);
