// Command-line functions that use the core without a window and without sound, so that a program
// made of the core alone, with no synthesizer or MIDI port library, can run them (--render, which
// plays into the synthesizer, is in RenderCommand.h):
//   melvora --export-midi SONG OUT.mid   the compiled song as a Standard MIDI File
//   melvora --import SCORE OUT.mvr       a MusicXML score or MIDI file as a song file
//   melvora --judge PERFORMANCE.mid SONG [--hands right|left|both] [--speed PERCENT] [--json]
//                                        a recorded performance judged against the song
//   melvora --suggest-fingering [--replace-all] IN OUT
//                                        fingers for the notes without one, song file to
//                                        song file or CSV note list to CSV note list
#pragma once

#include <iosfwd>
#include <string>

class CMelvoraDoc;

// Writes SONG as a format-0 Standard MIDI File. Returns 0, or 1 with a message on err.
int ExportMidiCommand(const std::string& strSong, const std::string& strOut, std::ostream& err);

// Imports the score SCORE (MusicXML or a Standard MIDI File) and writes it as the song file OUT;
// prints the import's summary on out. Returns 0, or 1 with a message on err.
int ImportCommand(const std::string& strScore, const std::string& strOut, std::ostream& out,
                  std::ostream& err);

// Fills the missing fingers (replaceAll: all fingers) of the song file or CSV note list IN and
// writes the result to OUT, of the same kind. Tells the number of notes fingered on out.
// Returns 0, 1 with a message on err, or 2 when IN and OUT are not of the same kind.
int SuggestFingeringCommand(const std::string& strIn, const std::string& strOut, bool bReplaceAll,
                            std::ostream& out, std::ostream& err);

// What --judge practises and how it prints.
struct JudgeOptions {
    uint32_t uHands = 3;  // PracticeHands: bit 0 right, bit 1 left
    int32_t nSpeed = 100; // percent, 25-150
    bool bJson = false;
};

// Judges the note-ons of the Standard MIDI File PERFORMANCE against the practised key-downs of
// SONG (a song file or a score) in play-along mode, the performance's first note-on aligned to
// the first practised key-down at the song's tempo times the speed. Prints one line per measure
// and a total line with the accuracy (or one JSON object) on out. Returns 0, or 1 with a message
// on err when the performance is unreadable, damaged or empty or the song has nothing to play.
int JudgeCommand(const std::string& strPerformance, const std::string& strSong,
                 const JudgeOptions& options, std::ostream& out, std::ostream& err);

// Opens the song file for a command into doc; false, with the reason on err, when it cannot be
// read or has no notes.
bool LoadCommandSong(CMelvoraDoc& doc, const std::string& strSong, std::ostream& err);

// Command-line hook for main(): handles --export-midi, --import, --judge and --suggest-fingering.
// Returns -1 when argv holds none of them, otherwise the exit code.
int HandleSongCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
