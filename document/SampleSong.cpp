/*
 * Gives the song bytes compiled into the program, with their length, as one read-only span.
 */
#include "document/SampleSong.h"

#include <cstddef>

extern const unsigned char g_abySampleSong[];
extern const std::size_t g_abySampleSong_size;

std::span<const uint8_t> SampleSongBytes() {
    return {reinterpret_cast<const uint8_t*>(g_abySampleSong), g_abySampleSong_size};
}
