// The hand split for notes that come without hands (a single MIDI track, merged parts).
//
// Each hand has a position that follows the notes it has been given. Notes that start together
// are split once, as a chord: every split of the chord into a lower part for the left hand and
// an upper part for the right hand is scored by the distance of its notes from each hand's
// position, plus a heavy cost for a hand spanning more than HAND_REACH semitones or holding
// more than five notes (counting the notes it still holds), and the cheapest split wins. The
// hands' positions then move halfway towards the notes just given to them. So the split point
// moves with the music instead of staying at middle C.
#pragma once

#include <span>

#include "import/ScoreData.h"

// The widest chord one hand takes, in semitones (a ninth).
inline constexpr int HAND_REACH = 14;

// Gives every note whose hand is HAND_UNKNOWN a hand. Returns the number of notes split.
int32_t SplitHands(std::span<ScoreNote> notes);
