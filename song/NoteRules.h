// The rules that change the notes of a measure and keep their derived fields
// right: adding and deleting notes, ordering, pitch derivation, link and
// glissando chains, and the song-wide renumbering done before every compile.
#pragma once

#include <array>
#include <cstdint>

#include "song/SongModel.h"

// MIDI numbers of the white keys from D7 (entry 0) down to A0 (entry 45).
inline constexpr int STEP_PITCH_COUNT = 46;
extern const int32_t g_anStepPitch[STEP_PITCH_COUNT];

// The alterations a key signature gives the letters C, D, E, F, G, A, B (indexes 0-6): +1 for
// a sharp, -1 for a flat, 0 for none. keyKind 1 sharps, -1 flats, 0 none; a count outside 1-7
// counts as 7.
std::array<int32_t, 7> KeySignatureAlterations(int32_t keyKind, int32_t keyCount);

// Results of LinkNotes.
enum : int {
    LINK_DONE = 0,
    LINK_NOT_JOINED = 1,     // separating: the notes share no chain
    LINK_ALREADY_JOINED = 2, // joining: already in one chain of that kind
    LINK_GAP = 3,            // joining: the second note does not follow the first without gap
    LINK_NUMBERS_FULL = 4,   // every chain number of the measure is in use: nothing changed
};

// Kinds of LinkNotes.
enum : int { LINK_CHAIN = 1, GLIDE_CHAIN = -1, SEPARATE_CHAIN = 0 };

// Adds a note to the measure with the given accidental, orders the measure and
// derives its pitches. The document's form adds to the current measure with the
// entry accidental and marks the document changed.
NoteRec* InsertNote(CSong& song, MeasureRec* pMeasure, int32_t onset, int32_t staffY,
                    int32_t length, int32_t accidental);

// Removes and frees a note, re-derives its measure's pitches and clears the
// chain number of a chain partner left alone. Returns 0.
int DeleteNote(CSong& song, NoteRec* pNote);

// Stable orderings by onset, then lower staff position (larger staffY) first,
// or lower pitch first. Return 0.
int SortNotesByPosition(MeasureRec* pMeasure);
int SortNotesByPitch(MeasureRec* pMeasure);

// Derives the pitch of every note of the measure (none when it is null) from its
// staff position, the clef pair, key signature, accidentals and octave flag, an
// octave lower in a song read from the legacy layout. Returns 0.
int DerivePitches(const CSong& song, MeasureRec* pMeasure);

// Staff index into g_anStepPitch for a staff position under a clef pair,
// kept inside the table: positions beyond the table take its nearest end.
int StepPitchIndex(int32_t staffY, uint8_t clef);

// Whether a staff position has a key under a clef pair (its index lies inside the table).
bool StaffYHasPitch(int32_t staffY, uint8_t clef);

// Joins (kind 1 link, -1 glissando) or separates (kind 0) two notes, B in the
// same measure as A or in the next one. Returns one of the LINK_ results.
int LinkNotes(NoteRec* pA, NoteRec* pB, int kind);

// Orders every measure by pitch and sets playIndex, linkGroup and glideGroup.
void RenumberNotes(CSong& song);

// 1 if a note of the measure before pMeasure reaches past that measure's end, else 0.
int PrevMeasureOverhangs(const MeasureRec* pMeasure);

// Cuts every link and glissando chain at the bar line between two measures that have just
// become neighbours (either may be null at the ends of the song): a note of pBefore left alone
// in its chain loses its number, and the notes of pAfter that continued a chain of their old
// previous measure form a chain of their own (a single note loses its number). Chains that
// crossed a bar line which no longer exists must not join notes that were never meant to join.
void SeverChainsAt(MeasureRec* pBefore, MeasureRec* pAfter);
