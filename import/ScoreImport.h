// Importing a score (MusicXML or a Standard MIDI File) as a song.
//
// The file's notes are given hands (when the file has none), put into the measures, and given
// a staff position, accidental and octave flag such that the song's pitch rules give back
// exactly the file's pitch; every note is checked against the rules, and one they cannot reach
// is reported, never stored with a wrong pitch. Tied notes within a measure become one note, and
// so do ties over one bar line (a note held on into the next measure); ties that go on past
// the end of the next measure become link chains.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "import/ScoreData.h"
#include "song/SongModel.h"

// What became of an import: the song's size and what was approximated or left out.
struct ImportSummary {
    int32_t nMeasures = 0;
    int32_t nRightNotes = 0;
    int32_t nLeftNotes = 0;
    int32_t nHandsSplit = 0; // notes given their hand by the hand split
    bool bHasFingering = false;
    int32_t nProgram = 0; // the General MIDI program the song plays with
    ImportNotices notices;
};

// Whether a General MIDI program is one of the pianos (programs 1-8 of the standard).
bool IsPianoProgram(int32_t nProgram);

enum class ScoreKind { Unknown, MusicXml, MusicXmlArchive, Midi };

// Whether a file name names a score the importer reads (.musicxml, .xml, .mxl, .mid, .midi;
// case is ignored).
bool IsScoreFileName(const std::string& strPath);

// The kind of a score from its first bytes, else from its file name.
ScoreKind DetectScoreKind(std::span<const uint8_t> bytes, const std::string& strPath);

// Builds the song from a score read by one of the readers.
ImportError BuildSongFromScore(ImportScore& score, CSong& song, ImportSummary& summary);

// Reads a score's bytes and builds the song.
ImportError ImportScoreBytes(std::span<const uint8_t> bytes, ScoreKind kind, CSong& song,
                             ImportSummary& summary);

// Reads the file (no more than MAX_IMPORT_FILE_SIZE bytes) and builds the song.
ImportError ImportScoreFile(const std::string& strPath, CSong& song, ImportSummary& summary);

// The message for a refused import, with its detail on a line of its own.
std::string ImportErrorText(const ImportError& error);

// The summary as lines of text: measures and notes per hand, the instrument, then one line for
// each kind of approximation or omission.
std::string ImportSummaryText(const ImportSummary& summary);
