// Suggested fingering for the notes of one hand.
//
// The hand is modelled on the keyboard: every pair of fingers has a relaxed, a comfortable and
// a practical span, black keys sit further in and are narrower, the thumb is short and passes
// under the hand, the fourth and fifth fingers are weak. Each fingering of the piece is given a
// cost made of these ergonomic rules (per note, between consecutive notes or chords, and over
// three consecutive notes for changes of hand position), and the cheapest fingering is found
// exactly by dynamic programming over the sequence of onsets. Notes starting within a
// millisecond form a chord, played by distinct fingers in the order of their pitches; a note
// still held when the next ones start keeps its finger until it is released (the fingers held
// down are part of the search's state) and limits the reach of the others.
#pragma once

#include <cstdint>
#include <vector>

// A key signature not known (a note list carries none): the fingering infers the key from the
// notes.
inline constexpr int8_t FINGER_KEY_UNKNOWN = INT8_MIN;

// One note of one hand. Times are in milliseconds (any common origin).
struct FingerNote {
    int32_t pitch = 60;                    // MIDI note number
    double onset = 0;                      // start
    double length = 0;                     // duration
    uint8_t finger = 0;                    // 0 free, 1-5 thumb to little finger (kept as it is)
    int8_t keyFifths = FINGER_KEY_UNKNOWN; // key signature in force: sharps > 0, flats < 0
};

inline constexpr int FINGER_HAND_RIGHT = 0;
inline constexpr int FINGER_HAND_LEFT = 1;

// Gives every note whose finger is 0 a finger 1-5; fingers already set are never changed and the
// suggestion is made to fit them. The notes may come in any order. Returns the number of notes
// fingered.
int SuggestFingering(std::vector<FingerNote>& notes, int hand);
