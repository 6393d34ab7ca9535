// Note lists with fingers in the CSV layout of published fingering corpora:
//   onset_seconds,offset_seconds,midi_pitch,hand,finger
// one note a row after a header row; hand 0 right, 1 left; finger 0 (none) or 1-5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CsvNote {
    double onset = 0;  // seconds
    double offset = 0; // seconds
    int32_t pitch = 60;
    uint8_t hand = 0;
    uint8_t finger = 0;
};

// Reads a note list. Returns 0, or 1 when the file cannot be read and 2 when a row is not a
// valid note; then sError names the file's problem (the row number for a bad row).
int ReadFingeringCsv(const std::string& path, std::vector<CsvNote>& notes, std::string& sError);

// Writes a note list with its header row, replacing the file only once it is complete. Returns
// 0, or 1 when the file cannot be written (sError tells why).
int WriteFingeringCsv(const std::string& path, const std::vector<CsvNote>& notes,
                      std::string& sError);

// Fills the missing fingers of both hands of a note list (replaceAll: every finger). Returns the
// number of notes fingered.
int SuggestCsvFingering(std::vector<CsvNote>& notes, bool replaceAll);
