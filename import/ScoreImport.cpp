/*
 * Turns a score file into a song. The file's leading bytes, and failing that its extension, choose
 * a reader (MIDI, MusicXML or zipped MusicXML), which fills an ImportScore that BuildSongFromScore
 * turns into the song and its summary. ImportScoreFile reads the whole file under the size limit
 * and then takes the same path as ImportScoreBytes. The other functions make user-facing text from
 * an ImportError or an ImportSummary.
 */
#include "import/ScoreImport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "import/MidiFileReader.h"
#include "import/MusicXmlReader.h"
#include "song/FileAccess.h"
#include "texts/Texts.h"

namespace {

// Takes the text after the last dot, run through LowerAscii. It is empty when there is no dot,
// when the dot lies before the last '/', or when the name ends in a dot. For example, "a.b/song"
// gives "" and "Song.MXL" gives "mxl". Only '/' counts as a separator.
std::string LowerExtension(const std::string& strPath) {
    const size_t uSlash = strPath.find_last_of('/');
    const size_t uDot = strPath.find_last_of('.');
    if (uDot == std::string::npos || (uSlash != std::string::npos && uDot < uSlash)) {
        return {};
    }
    return LowerAscii(strPath.substr(uDot + 1));
}

struct NoticeText {
    ImportNotice kind;
    TextId text;
};

// The summary lines, in the order shown.
constexpr NoticeText kNoticeTexts[] = {
    {ImportNotice::PartsMerged, TextId::ImportNoticePartsMerged},
    {ImportNotice::PartsIgnored, TextId::ImportNoticePartsIgnored},
    {ImportNotice::RepeatsWrittenOnce, TextId::ImportNoticeRepeats},
    {ImportNotice::GraceNotesDropped, TextId::ImportNoticeGraceNotes},
    {ImportNotice::TimingApproximated, TextId::ImportNoticeTiming},
    {ImportNotice::PitchUnreachable, TextId::ImportNoticePitch},
    {ImportNotice::TiesNotLinked, TextId::ImportNoticeTies},
    {ImportNotice::TiesChained, TextId::ImportNoticeTiesChained},
    {ImportNotice::PercussionDropped, TextId::ImportNoticePercussion},
    {ImportNotice::TempoChangesIgnored, TextId::ImportNoticeTempo},
    {ImportNotice::DuplicateNotesMerged, TextId::ImportNoticeDuplicates},
    {ImportNotice::LengthsShortened, TextId::ImportNoticeLengths},
    {ImportNotice::ClefsApproximated, TextId::ImportNoticeClefs},
    {ImportNotice::CueNotesSilent, TextId::ImportNoticeCueNotes},
};
// This checks only that the table has as many entries as there are notice kinds, not that each
// kind appears exactly once.
static_assert(std::size(kNoticeTexts) == static_cast<size_t>(ImportNotice::Count_),
              "every notice needs its line");

// The newline goes before each line, so the text never ends in one and the caller supplies the
// first line.
void AppendLine(std::string& strText, std::string_view line) {
    strText += '\n';
    strText += line;
}

} // namespace

bool IsScoreFileName(const std::string& strPath) {
    const std::string ext = LowerExtension(strPath);
    return ext == "musicxml" || ext == "xml" || ext == "mxl" || ext == "mid" || ext == "midi";
}

// The content decides before the name does: "MThd" means MIDI and a zip local-file header means an
// archive. Only MIDI falls back on the extension, so an .xml or .musicxml file whose bytes do not
// look like XML comes out as Unknown.
ScoreKind DetectScoreKind(std::span<const uint8_t> bytes, const std::string& strPath) {
    auto startsWith = [&](std::string_view magic) {
        return bytes.size() >= magic.size() &&
               std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
    };
    if (startsWith("MThd")) {
        return ScoreKind::Midi;
    }
    if (startsWith("PK\x03\x04")) {
        return ScoreKind::MusicXmlArchive;
    }
    // XML: optional byte-order mark and white space, then a tag.
    size_t i = startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && std::isspace(bytes[i])) {
        ++i;
    }
    // A '<' after the optional UTF-8 mark and white space counts as XML, and so does a UTF-16
    // byte-order mark at offset 0.
    if ((i < bytes.size() && bytes[i] == '<') || startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        return ScoreKind::MusicXml;
    }
    const std::string ext = LowerExtension(strPath);
    if (ext == "mid" || ext == "midi") {
        return ScoreKind::Midi;
    }
    return ScoreKind::Unknown;
}

ImportError ImportScoreBytes(std::span<const uint8_t> bytes, ScoreKind kind, CSong& song,
                             ImportSummary& summary) {
    ImportScore score;
    // The error starts as IMPORT_OK, and each case overwrites it.
    ImportError error;
    switch (kind) {
    case ScoreKind::Midi:
        error = ReadMidiFile(bytes, score);
        break;
    case ScoreKind::MusicXml:
        error = ReadMusicXml(bytes, score);
        break;
    case ScoreKind::MusicXmlArchive:
        error = ReadMusicXmlArchive(bytes, score);
        break;
    case ScoreKind::Unknown:
        error = {IMPORT_UNKNOWN_FORMAT, {}};
        break;
    }
    // A reader's refusal is returned as it stands, and no song is built from the partial score.
    if (error.nCode != IMPORT_OK) {
        return error;
    }
    return BuildSongFromScore(score, song, summary);
}

ImportError ImportScoreFile(const std::string& strPath, CSong& song, ImportSummary& summary) {
    std::vector<uint8_t> bytes;
    std::string strError;
    // Any result other than Ok or TooLarge falls to the default case and carries the file reader's
    // own message as the detail.
    switch (ReadWholeFile(strPath, bytes, strError, MAX_IMPORT_FILE_SIZE)) {
    case FileReadResult::Ok:
        break;
    case FileReadResult::TooLarge:
        // The limit is shown in whole megabytes, so 64 << 20 bytes gives "64 MB".
        return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_FILE_SIZE >> 20) + " MB"};
    default:
        return {IMPORT_READ_FAILED, strError};
    }
    return ImportScoreBytes(bytes, DetectScoreKind(bytes, strPath), song, summary);
}

std::string ImportErrorText(const ImportError& error) {
    static constexpr TextId kTexts[] = {
        TextId::ImportReadFailed, TextId::ImportReadFailed,  TextId::ImportUnknownFormat,
        TextId::ImportDamaged,    TextId::ImportUnsupported, TextId::ImportTooLarge,
        TextId::ImportNoNotes,
    };
    // The table is indexed by code, and codes 0 and 1 both map to ImportReadFailed. Out-of-range
    // codes clamp to the nearest end: -3 shows the read-failed text and 9 shows ImportNoNotes.
    const size_t uCode = static_cast<size_t>(std::clamp<int>(error.nCode, 0, IMPORT_NO_NOTES));
    std::string strText = TextUtf8(kTexts[uCode]);
    if (!error.strDetail.empty()) {
        strText += '\n';
        strText += error.strDetail;
    }
    return strText;
}

// Programs 0-7 form the General MIDI piano family when counted from zero.
bool IsPianoProgram(int32_t nProgram) {
    return nProgram >= 0 && nProgram <= 7;
}

std::string ImportSummaryText(const ImportSummary& summary) {
    std::string strText =
        FormatText(TextId::ImportSummaryFormat,
                   {std::to_string(summary.nMeasures), std::to_string(summary.nRightNotes),
                    std::to_string(summary.nLeftNotes)});
    // The program number is shown counted from 1, so program 0 appears as 1.
    AppendLine(strText,
               FormatText(TextId::ImportInstrumentFormat, {GmProgramNameUtf8(summary.nProgram),
                                                           std::to_string(summary.nProgram + 1)}));
    // When PartsMerged is counted, the hand-split line is left out and the merged-parts line from
    // the table stands in its place.
    if (summary.nHandsSplit > 0 && summary.notices.Get(ImportNotice::PartsMerged) == 0) {
        AppendLine(strText, FormatText(TextId::ImportNoticeHandsSplit,
                                       {std::to_string(summary.nHandsSplit)}));
    }
    // Lines follow the order of kNoticeTexts, not the enum order. A kind counted only with Add
    // shows 0 as its first measure.
    for (const NoticeText& notice : kNoticeTexts) {
        if (const int32_t n = summary.notices.Get(notice.kind); n > 0) {
            AppendLine(strText,
                       FormatText(notice.text,
                                  {std::to_string(n),
                                   std::to_string(summary.notices.FirstMeasure(notice.kind))}));
        }
    }
    if (!summary.bHasFingering) {
        AppendLine(strText, TextUtf8(TextId::ImportNoFingering));
    }
    return strText;
}
