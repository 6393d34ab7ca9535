// Score-edit display: the grand staff of the current measure with its signatures, grid, note
// bars and the entry ruler, and the layout values that note entry hit-tests against.
//
// Every routine draws into the painter it is given; none changes the song. The view calls
// DrawScore for a full paint and the single routines (a note bar, the ruler) for immediate
// feedback, then updates only the rectangle they return.
#pragma once

#include <QColor>
#include <QRect>
#include <cstdint>

class CMelvoraDoc;
class QPainter;
class QSize;
struct NoteRec;

// Layout of the last score-edit paint, in client pixels: x of tick 0 of the measure, y of staff
// position 0, and the lowest y that note entry accepts.
extern int g_nScoreLeft;
extern int g_nScoreTop;
extern int g_nScoreBottom;

// Colours of a note bar by accidental (none, sharp, flat, natural), of a picked note and of a
// note of the next measure. The accidental tools' buttons use the same four colours.
inline constexpr QRgb kColourNone = 0xFF00FF00;
inline constexpr QRgb kColourSharp = 0xFF00FFFF;
inline constexpr QRgb kColourFlat = 0xFF00C000;
inline constexpr QRgb kColourNatural = 0xFFFFFF00;
inline constexpr QRgb kColourSelected = 0xFF0000FF;
inline constexpr QRgb kColourNextMeasure = 0xFFE8E8E8;

// The bar colour of an accidental (0 none, 1 sharp, -1 flat, 10 natural; others count as none).
QRgb AccidentalColour(int32_t accidental);

// Recomputes the layout values for a client area of the given size.
void ComputeScoreLayout(const CMelvoraDoc& doc, const QSize& client);

// The whole score-edit paint of the current measure (without the measure-bar label): layout,
// signatures, grid, staff lines, the measure's notes, the notes carried over from the previous
// measure and the entry ruler; with bFingers each note's finger digit too. The background must
// already be erased.
void DrawScore(QPainter& dc, const CMelvoraDoc& doc, const QSize& client, bool bFingers = false);

// Clefs, key signature, time signature and the staff stubs left of the measure.
void DrawSignatures(QPainter& dc, const CMelvoraDoc& doc);

// The vertical grid lines over both staff regions.
void DrawBeatGrid(QPainter& dc, const CMelvoraDoc& doc);

// The 29 guide lines across the measure and the two five-line staves.
void DrawStaffLines(QPainter& dc, const CMelvoraDoc& doc);

// One note of the current measure. Returns the rectangle painted.
QRect DrawNoteBar(QPainter& dc, const NoteRec& note);

// The finger of a note of the current measure (1-5) as a small digit at the start of its bar,
// or just before the bar when the bar is too short to hold it; a left-hand note's digit is
// underlined. Black, which reads on every accidental colour (white on a picked note). Draws
// nothing for a note without a finger. Returns the rectangle painted (empty when none).
QRect DrawFingerDigit(QPainter& dc, const NoteRec& note);

// The part of a note of the previous measure (of length plen) that sounds on into the current
// measure. Returns the rectangle painted.
QRect DrawCarriedNoteBar(QPainter& dc, const NoteRec& note, int32_t plen);

// A note of the measure after the current one, previewed right of the bar line and cut 72 pixels
// past it. Returns 0 and draws nothing when the note's measure has no previous measure, else 1;
// the rectangle painted goes to pRect when given.
int DrawNextMeasureNoteBar(QPainter& dc, const NoteRec& note, QRect* pRect = nullptr);

// The ruler above the staff: frame, grid and the preview of the entry tools. Returns 0.
int DrawEntryRuler(QPainter& dc, const CMelvoraDoc& doc);

// The area the entry ruler and its labels cover, for updating it alone.
QRect EntryRulerRect(const CMelvoraDoc& doc);

// The display grid step: 9, or the triplet entry length (6 for an entry length of 3).
int GridStep(const CMelvoraDoc& doc);
