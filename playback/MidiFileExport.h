// Standard MIDI File export of a compiled song.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Ticks per quarter note of the exported file: the compiled stream's own.
inline constexpr int MIDI_FILE_DIVISION = 480;

// Builds a format-0 Standard MIDI File from a compiled event stream: a set-tempo
// event for the song's tempo, then for channels 1 (right hand) and 2 (left hand)
// a program change and the channel's name ("Right hand", "Left hand": a channel
// prefix and an instrument name), then every note message of the stream at its
// time on its hand's channel (keys raised by 12 x nOctaveShift, velocities as
// compiled), each measure marker as a marker meta event ("Measure N"), and each
// half-speed cue as a set-tempo event that doubles or restores the quarter-note
// length. Key display records are left out (the hand is taken from them); their
// delta times carry over to the next event. The quarter note lasts 60000 / nTempo whole
// milliseconds, as in live playback. Notes whose shifted number falls outside
// 0-127 are left out. A stream that ends inside an event ends the file there.
std::vector<uint8_t> BuildStandardMidiFile(std::span<const uint8_t> stream, int32_t nTempo,
                                           int32_t nProgram, int32_t nOctaveShift);
