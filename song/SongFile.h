// Song files: the current layout (written and read) and the legacy layout (read only).
//
// All integers are little-endian. A file begins with a length-prefixed header
// string that tells the layout. The reader builds the new song apart from the
// document, so a file that cannot be read leaves the current song as it was.
// It does not trust counts: a count is checked against the bytes that are left
// before anything is read for it, and nothing is allocated from a count.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "song/SongArchive.h"
#include "song/SongModel.h"

// Header of the current layout (the byte 0x19 and these 25 characters begin a file).
inline constexpr std::string_view g_strFileHeader = "MVRA-SoundFileVersion1.00";
// Header of the legacy layout, read only.
inline constexpr std::string_view g_strLegacyFileHeader = "MVRA-SoundFileVersion0.90";

// File name extensions (without the dot) of the current and the legacy layout.
inline constexpr std::string_view SONG_FILE_EXT = "mvr";
inline constexpr std::string_view LEGACY_SONG_FILE_EXT = "mvl";

// Byte sizes of the records of both layouts.
inline constexpr size_t SONG_HEADER_SIZE = 16;
inline constexpr size_t MEASURE_RECORD_SIZE = 13;
inline constexpr size_t NOTE_RECORD_SIZE = 20;
inline constexpr size_t LEGACY_SONG_HEADER_SIZE = 44;
inline constexpr size_t LEGACY_MEASURE_RECORD_SIZE = 12;
inline constexpr size_t LEGACY_NOTE_RECORD_SIZE = 26;

// The most a song file may hold; a file beyond it is refused as damaged. Far above any piece
// (the sample has 32 measures and 203 notes), low enough that compiling, playing and exporting
// the song stay quick and small (a glissando note alone can compile to 254 key events).
inline constexpr int32_t MAX_SONG_MEASURES = 100000;
inline constexpr int64_t MAX_SONG_KEY_EVENTS = 2000000;

// The most key events (key downs and key ups, a glissando run's included) a note compiles to:
// 2, and for a note of a glissando chain 2 more for each semitone of a run, which spans at
// most 126 semitones and never more than the note's length in model ticks.
int64_t MaxKeyEventsOf(const NoteRec& n);

// Whether the song stays within MAX_SONG_MEASURES and MAX_SONG_KEY_EVENTS. A song read from a
// file always does; one grown by editing is checked before it is compiled. Stops counting at
// the first bound passed.
bool SongWithinCompileBounds(const CSong& song);

enum class SongReadResult {
    Ok = 0,
    UnknownHeader = 1, // the header string is neither the current nor the legacy one
    Truncated = 2,     // the data ends inside a record or before the records counted
    Damaged = 3,       // a count or a value no song can hold
};

// Reads a whole song file (either layout, told by its header string) into song,
// replacing what it held. Unless the result is Ok, song holds whatever was read
// before the fault and is only good for throwing away.
SongReadResult ReadSongFile(std::span<const uint8_t> bytes, CSong& song);

// Reads the song header, measures and notes of the current layout from the
// archive's position (after the header string). Used for files and the sample.
// The measures are numbered 1..n in file order, whatever numbers the file holds.
SongReadResult ReadSongBody(CArchiveReader& ar, bool bLegacy, CSong& song);

// Writes the current layout: header string, song header, measures and notes.
void WriteSongFile(CArchiveWriter& ar, const CSong& song);
