// The note-entry tools' state on the document: the length being built with the length tools, the
// triplet tool and the accidental of the next entered note. No tool changes an existing note.
#pragma once

#include <cstdint>

class CMelvoraDoc;

// Starts the length again from nothing: sum and entry length 0 (no note can be entered), triplet
// tool off. The accidental stays. Returns 0.
int ClearEntryTools(CMelvoraDoc& doc);

// Adds a note value to the sum, capped at the length of the current measure, and makes the
// entry length the sum or, with the triplet tool on, its triplet value. Returns 0.
int AddEntryLength(CMelvoraDoc& doc, int32_t ticks);

// Rounds the sum down to a plain note value (whole to thirty-second) and makes the entry length a
// third of it; sums below a thirty-second stay as they are. Returns 0.
int SnapTriplet(CMelvoraDoc& doc);

// The triplet tool: on snaps the sum to its triplet value, off makes the entry length the sum
// again. Returns 0.
int ToggleTriplet(CMelvoraDoc& doc);
