/*
 * Reads note rows from a CSV file into CsvNote records, writes them back, and fingers them by
 * converting each hand's notes to FingerNote, passing them to SuggestFingering and copying the
 * fingers back. The reader accepts a header only on the first row and rejects the whole file at
 * the first bad row; the writer always emits that header, so its output reads back.
 */
#include "fingering/FingeringCsv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sstream>

#include "fingering/Fingering.h"
#include "song/FileAccess.h"
#include "texts/Texts.h"

namespace {

// Parses one number field; false when the text is not a whole number.
bool ParseDouble(const std::string& s, double& value) {
    if (s.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno only on failure, so it is cleared first; a value left over from an earlier
    // call would otherwise reject a good number.
    errno = 0;
    value = std::strtod(s.c_str(), &end);
    // The whole text must be consumed and the value finite, so "1.5x", "inf" and "nan" all fail.
    return errno == 0 && end == s.c_str() + s.size() && std::isfinite(value);
}

bool ParseInt(const std::string& s, long lo, long hi, long& value) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(s.c_str(), &end, 10);
    // The range check rejects, for example, a hand of "2" or a finger of "6".
    return errno == 0 && end == s.c_str() + s.size() && value >= lo && value <= hi;
}

std::string Trim(const std::string& s) {
    // Carriage returns are stripped as well, so files with CRLF line ends parse.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

int ReadFingeringCsv(const std::string& path, std::vector<CsvNote>& notes, std::string& sError) {
    std::vector<uint8_t> bytes;
    std::string readError;
    if (ReadWholeFile(path, bytes, readError) != FileReadResult::Ok) {
        sError = path + ": " + readError;
        return 1;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<CsvNote> read;
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
        ++row;
        line = Trim(line);
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, ','))
            fields.push_back(Trim(field));
        double onset = 0;
        // A non-empty line always gives at least one field. Only row 1 may be skipped this way; a
        // non-numeric first field on any later row is reported as a bad row.
        if (row == 1 && !ParseDouble(fields[0], onset))
            continue; // header row
        CsvNote note;
        long pitch = 0, hand = 0, finger = 0;
        // For example "0.5,0.4,60,0,1" fails because its offset is before its onset.
        if (fields.size() != 5 || !ParseDouble(fields[0], note.onset) ||
            !ParseDouble(fields[1], note.offset) || !ParseInt(fields[2], 0, 127, pitch) ||
            !ParseInt(fields[3], 0, 1, hand) || !ParseInt(fields[4], 0, 5, finger) ||
            note.onset < 0 || note.offset < note.onset) {
            sError =
                path + ": " + FormatText(TextId::FingeringCsvBadRowFormat, {std::to_string(row)});
            return 2;
        }
        note.pitch = static_cast<int32_t>(pitch);
        note.hand = static_cast<uint8_t>(hand);
        note.finger = static_cast<uint8_t>(finger);
        read.push_back(note);
    }
    // The caller's list is replaced only after every row has passed, so on an error it is left as
    // it was.
    notes = std::move(read);
    return 0;
}

int WriteFingeringCsv(const std::string& path, const std::vector<CsvNote>& notes,
                      std::string& sError) {
    std::string text = "onset_seconds,offset_seconds,midi_pitch,hand,finger\n";
    char row[128];
    for (const CsvNote& n : notes) {
        // Six decimals keep times to the microsecond.
        std::snprintf(row, sizeof row, "%.6f,%.6f,%d,%d,%d\n", n.onset, n.offset, n.pitch, n.hand,
                      n.finger);
        text += row;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Any nonzero result of the atomic write becomes 1.
    return WriteFileAtomically(path, std::span<const uint8_t>(bytes, text.size()), sError) == 0 ? 0
                                                                                                : 1;
}

int SuggestCsvFingering(std::vector<CsvNote>& notes, bool replaceAll) {
    int fingered = 0;
    for (int hand = 0; hand < 2; ++hand) {
        std::vector<FingerNote> handNotes;
        std::vector<size_t> index;
        for (size_t i = 0; i < notes.size(); ++i) {
            if (notes[i].hand != hand)
                continue;
            FingerNote fn;
            fn.pitch = notes[i].pitch;
            // Seconds become milliseconds, as SuggestFingering expects: 1.25 s becomes 1250.
            fn.onset = notes[i].onset * 1000.0;
            fn.length = (notes[i].offset - notes[i].onset) * 1000.0;
            // A finger of 0 marks the note as free, so with replaceAll every note is given a new
            // finger.
            fn.finger = replaceAll ? 0 : notes[i].finger;
            handNotes.push_back(fn);
            // index[j] is the row of handNotes[j], so the fingers are written back by position
            // after the suggestion.
            index.push_back(i);
        }
        fingered += SuggestFingering(handNotes, hand);
        for (size_t j = 0; j < index.size(); ++j)
            notes[index[j]].finger = handNotes[j].finger;
    }
    return fingered;
}
