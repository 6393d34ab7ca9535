// Note entry with the mouse on the score-edit display: the rows of the staff, the entry grid and
// the rules that refuse a note where one already sounds.
#pragma once

#include <cstdint>

class CMelvoraDoc;

// The row of the upper staff region that carries the same note name and octave as row r under
// the clef pair (rows outside the changed range keep their value; an unknown clef pair gives 0).
int EquivalentRow(int r, int clef);

// The grid entered notes snap to: the entry length while the triplet tool is on, else 9.
int EntryGrid(const CMelvoraDoc& doc);
