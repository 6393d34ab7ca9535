// Suggested fingering for a whole song, one hand at a time.
#pragma once

#include "song/SongModel.h"

// Gives every note of the song without a finger a finger 1-5 (replaceAll: every note), keeping
// every finger already set as a constraint. A note that continues a link chain on the same key
// (a tied note) takes the finger of the note it continues. Scale runs are fingered by the key
// signature of their measure (inferred from the notes where a measure has none). Returns the number
// of notes fingered; the caller marks the song changed when it is above 0.
int SuggestSongFingering(CSong& song, bool replaceAll = false);

// Number of notes of the song without a finger.
int CountNotesWithoutFinger(const CSong& song);
