// The settings and measure-editing commands of the score view (256-264): each opens its dialog
// owned by pOwner, checks what was entered and changes the song through the document. The
// measure bar and the view follow through the document's host.
#pragma once

#include <cstdint>

class CMelvoraDoc;
class QWidget;

// Commands 261-264: the measure range dialog in the given mode (MEASURE_EDIT_...), reopened
// with the entered numbers after each warning, then the edit and the view back at measure 1.
void MeasureEditCommand(CMelvoraDoc& doc, QWidget* pOwner, int32_t nMode);

// Command 256: the clef pair of the current measure; its pitches follow.
void ClefCommand(CMelvoraDoc& doc, QWidget* pOwner);
// Command 257: the key signature of the current measure; its pitches follow.
void KeySignatureCommand(CMelvoraDoc& doc, QWidget* pOwner);
// Command 258: the time signature of the current measure, refused while it holds notes; clears
// the note-entry tools.
void TimeSignatureCommand(CMelvoraDoc& doc, QWidget* pOwner);
// Command 259: the tempo of the song, 10..500; takes effect at once, also during playback.
void TempoCommand(CMelvoraDoc& doc, QWidget* pOwner);
// Command 260: the instrument and the octave shift; during playback the sound changes at the
// place where the song stands.
void InstrumentCommand(CMelvoraDoc& doc, QWidget* pOwner);

// Presets and results of the dialogs, from and to a measure's stored values.
int32_t ClefDialogUpper(uint8_t clef); // -1 for a value that is no clef pair
int32_t ClefDialogLower(uint8_t clef);
uint8_t ClefFromDialog(int32_t nUpper, int32_t nLower);
int32_t KeyIndexOf(int32_t keyKind, int32_t keyCount);
int32_t TimeIndexOf(int32_t beatUnit, int32_t beatCount);
