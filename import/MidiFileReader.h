// Standard MIDI Files (format 0 and 1) read into a score: notes quantised onto the song's grid
// with triplets detected beat by beat, measures from the time-signature events, keys from the
// key-signature events, the first tempo and program. Tracks and channels named by a hand
// ("Right hand", "LH", "左手"; a track name, or a channel prefix with an instrument or track name)
// give their notes that hand. Otherwise two note tracks (or channels) are the two hands, the
// higher one the right; notes of any other layout are left to the hand split.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "import/ScoreData.h"

// Reads the file's bytes. Every length is checked against the bytes left before it is used,
// and the note, track and measure limits of ScoreData.h are kept.
ImportError ReadMidiFile(std::span<const uint8_t> bytes, ImportScore& score);

// A note struck in a Standard MIDI File: when (from the file's start, along its tempo map) and
// which key.
struct MidiNoteOn {
    int64_t timeUs = 0;
    int32_t pitch = 0;
};

// The note-ons of the file's tracks in time order (percussion left out), as a recorder saves a
// learner's playing. Checks the file as ReadMidiFile does; IMPORT_NO_NOTES when it holds none.
ImportError ReadMidiNoteOns(std::span<const uint8_t> bytes, std::vector<MidiNoteOn>& noteOns);

// Puts times given in fractional ticks onto the song's grid. Times that all lie within a fifth
// of a tick of multiples of 3 ticks (the note tools' finest step), all shifted alike by less
// than half a step, are put on those multiples.
// Otherwise each beat (a quarter note) takes
// the first of the grids 18, 24, 9, 12 and 6 ticks that holds all its times within one tick,
// or else the one of 18, 24, 9 and 12 that fits them best, straight grids preferred. onsets[i] and
// ends[i] belong to note i; the results are whole ticks, every length at least one step of its
// beat's grid. Returns the number of notes moved.
int32_t QuantiseTimes(std::span<const double> onsets, std::span<const double> ends,
                      std::span<int64_t> quantOnsets, std::span<int64_t> quantEnds);
