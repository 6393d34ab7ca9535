// Score-edit display: the layout of the grand staff of the current measure and its drawing.
#pragma once

class CMelvoraDoc;
class QPainter;
class QSize;

// Layout of the last score-edit paint, in client pixels: x of tick 0 of the measure, y of staff
// position 0, and the lowest y that note entry accepts.
extern int g_nScoreLeft;
extern int g_nScoreTop;
extern int g_nScoreBottom;

// Recomputes the layout values for a client area of the given size.
void ComputeScoreLayout(const CMelvoraDoc& doc, const QSize& client);

// The 29 guide lines across the measure and the two five-line staves.
void DrawStaffLines(QPainter& dc, const CMelvoraDoc& doc);
