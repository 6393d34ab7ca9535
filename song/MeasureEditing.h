// Editing the measure list as a whole: deleting, inserting, copying and moving measures. The
// operations take measure numbers that exist (the commands check them first); the chains of
// notes that crossed a bar line the edit removes are cut, so that no note continues a chain of
// a measure that is no longer in front of it. They leave the document's editing state alone:
// the document's operations of the same names add that.
#pragma once

#include <cstdint>

#include "song/SongModel.h"

// Removes measures nFirst..nLast with their notes. Removing every measure leaves one fresh
// default measure. Returns 0.
int DeleteMeasures(CSong& song, int32_t nFirst, int32_t nLast);

// Inserts one empty measure in front of measure nTarget. It takes the time signature, key
// signature and clef of the measure in front of it, or of nTarget when it becomes the first.
// Returns 0.
int InsertMeasure(CSong& song, int32_t nTarget);

// Inserts deep copies of measures nFirst..nLast, notes included, in front of measure nTarget.
// The copy is taken before it is inserted, so nTarget may lie inside the range. Returns 0.
int CopyMeasuresTo(CSong& song, int32_t nFirst, int32_t nLast, int32_t nTarget);

// Takes measures nFirst..nLast out and puts them back in front of measure nTarget, which must
// lie outside the range (otherwise nothing changes). Returns 0.
int MoveMeasuresTo(CSong& song, int32_t nFirst, int32_t nLast, int32_t nTarget);
