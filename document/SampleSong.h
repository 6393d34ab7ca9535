// The built-in sample song: the Minuet in G major from the 1725 notebook for
// Anna Magdalena Bach (BWV Anh. 114), a current-layout song file compiled into
// the program from resources/sample_song.mvr (written by tools/make_sample_song.py).
#pragma once

#include <cstdint>
#include <span>

// Notes of the built-in sample; loading it checks the total it read against this.
inline constexpr int32_t SAMPLE_SONG_NOTE_COUNT = 203;
inline constexpr int32_t SAMPLE_SONG_MEASURE_COUNT = 32;

std::span<const uint8_t> SampleSongBytes();
