/*
 * Runs the song commands of the command line without a window. HandleSongCommandLine looks at
 * argv[1], picks --judge, --suggest-fingering, --import or --export-midi, checks the arguments and
 * calls the matching command; any other option returns -1. Commands that need a song load it
 * through LoadCommandSong, which lends the document a CommandLineHost only while it opens. The
 * host keeps as text what the document would show and answers every question No. Each command
 * returns 0, 1 after a message on err, or 2 for a usage error.
 */
#include "document/SongCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/MelvoraDoc.h"
#include "fingering/FingeringCsv.h"
#include "fingering/SongFingering.h"
#include "import/MidiFileReader.h"
#include "import/ScoreImport.h"
#include "playback/MidiFileExport.h"
#include "playback/PracticeJudge.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "playback/Transport.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "texts/Texts.h"

namespace {

// Collects what the document would show in a message box.
class CommandLineHost : public IDocHost {
public:
    // The first message that counts, empty while none has come; later ones are dropped, so err
    // reports the first.
    std::string m_strMessage;

    // No one is there to answer, so every question gets No.
    DocAnswer AskSaveChanges(const std::string&) override { return DocAnswer::No; }
    DocAnswer ShowMessage(DocMessage id, const std::string& text) override {
        // An imported score's summary is no error; its offer of fingers is declined, since the
        // command line has its own fingering command.
        if (m_strMessage.empty() && id != DocMessage::ImportSummary &&
            id != DocMessage::ImportSummaryOfferFingering && id != DocMessage::ImportOfferPiano) {
            // Only the first message outside the import summaries and offers is kept.
            m_strMessage = text;
        }
        // The offers are declined by this same No.
        return DocAnswer::No;
    }
    // A dialog that would ask for a path is answered with nothing.
    std::optional<std::string> ChooseOpenPath() override { return std::nullopt; }
    std::optional<std::string> ChooseSavePath(const std::string&) override { return std::nullopt; }
    // With no view to reach, the view updates do nothing.
    void SetMeasureBarRange(int, int, int) override {}
    void PostFileNew() override {}
    void RepaintView() override {}
    void DocumentStateChanged() override {}
};

// Opens the song for a command; false (with the reason on err) when it cannot
// be read or has no notes.
} // namespace

bool LoadCommandSong(CMelvoraDoc& doc, const std::string& strSong, std::ostream& err) {
    CommandLineHost host;
    // The host is set only around the open and cleared at once, so the document keeps no pointer
    // to this local host once it goes out of scope.
    doc.SetHost(&host);
    const bool bOpened = doc.OnOpenDocument(strSong);
    doc.SetHost(nullptr);
    // A kept message fails the command even when the open reports success.
    if (!bOpened || !host.m_strMessage.empty()) {
        err << "melvora: " << strSong << ": " << host.m_strMessage << "\n";
        return false;
    }
    // A song with zero notes is refused here, so every command gets notes to export, finger or
    // judge.
    if (CountAllNotes(doc.m_song) == 0) {
        err << "melvora: " << strSong << ": " << TextUtf8(TextId::SongHasNoNotes) << "\n";
        return false;
    }
    return true;
}

int ExportMidiCommand(const std::string& strSong, const std::string& strOut, std::ostream& err) {
    CMelvoraDoc doc;
    if (!LoadCommandSong(doc, strSong, err)) {
        return 1;
    }
    // Tempo comes from the player, program from the song, octave shift from the transport.
    const std::vector<uint8_t> file =
        BuildStandardMidiFile(CompileStream(doc.m_song), doc.m_pPlayer->m_nTempo,
                              doc.m_song.m_nProgram, doc.m_pTransport->m_nOctaveShift);
    std::string strError;
    if (WriteFileAtomically(strOut, file, strError) != 0) {
        err << "melvora: " << strOut << ": "
            << FormatText(TextId::MidiFileWriteFailedFormat, {strError}) << "\n";
        return 1;
    }
    return 0;
}

int ImportCommand(const std::string& strScore, const std::string& strOut, std::ostream& out,
                  std::ostream& err) {
    // The score becomes a song in memory; when the import fails, nothing is written.
    CSong song;
    ImportSummary summary;
    if (const ImportError error = ImportScoreFile(strScore, song, summary);
        error.nCode != IMPORT_OK) {
        err << "melvora: " << strScore << ": " << ImportErrorText(error) << "\n";
        return 1;
    }
    // The song is written in the current layout into memory, then to strOut in one atomic step.
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    std::string strError;
    if (WriteFileAtomically(strOut, ar.Bytes(), strError) != 0) {
        err << "melvora: " << strOut << ": " << TextUtf8(TextId::DocWriteFailed) << " (" << strError
            << ")\n";
        return 1;
    }
    // The summary is printed only once the file is written.
    out << ImportSummaryText(summary) << "\n"
        << FormatText(TextId::ImportWrittenFormat, {strOut}) << "\n";
    return 0;
}

namespace {

// The last four characters are compared case-insensitively, so "a.CSV" counts; a path shorter than
// four characters is never CSV.
bool IsCsvPath(const std::string& strPath) {
    if (strPath.size() < 4) {
        return false;
    }
    return LowerAscii(strPath.substr(strPath.size() - 4)) == ".csv";
}

} // namespace

int SuggestFingeringCommand(const std::string& strIn, const std::string& strOut, bool bReplaceAll,
                            std::ostream& out, std::ostream& err) {
    // Both paths must be CSV or neither; a mixed pair exits 2 before anything is read.
    if (IsCsvPath(strIn) != IsCsvPath(strOut)) {
        err << "melvora: " << TextUtf8(TextId::FingeringCsvMismatch) << "\n";
        return 2;
    }
    int nFingered = 0;
    if (IsCsvPath(strIn)) {
        std::vector<CsvNote> notes;
        std::string strError;
        if (ReadFingeringCsv(strIn, notes, strError) != 0) {
            err << "melvora: " << strError << "\n";
            return 1;
        }
        // nFingered is the count the suggestion returns; bReplaceAll is passed through unchanged.
        nFingered = SuggestCsvFingering(notes, bReplaceAll);
        if (WriteFingeringCsv(strOut, notes, strError) != 0) {
            err << "melvora: " << strOut << ": " << strError << "\n";
            return 1;
        }
    } else {
        CMelvoraDoc doc;
        if (!LoadCommandSong(doc, strIn, err)) {
            return 1;
        }
        nFingered = SuggestSongFingering(doc.m_song, bReplaceAll);
        // Saving gets a host of its own, since LoadCommandSong cleared its one; a failed save
        // reports the host's message.
        CommandLineHost host;
        doc.SetHost(&host);
        const bool bSaved = doc.DoSave(strOut);
        doc.SetHost(nullptr);
        if (!bSaved) {
            err << "melvora: " << host.m_strMessage << "\n";
            return 1;
        }
    }
    // A count of zero prints the nothing-to-do text, and the command still returns 0.
    out << strOut << ": "
        << (nFingered > 0 ? FormatText(TextId::FingeringDoneFormat, {std::to_string(nFingered)})
                          : std::string(TextUtf8(TextId::FingeringNothingToDo)))
        << "\n";
    return 0;
}

namespace {

// A value with one decimal, as the results print it.
std::string OneDecimal(double dValue) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%.1f", dValue);
    return sz;
}

void WriteJsonCounts(std::ostream& out, const JudgeCounts& c) {
    // Each count is an integer; the mean offset has one decimal.
    out << "\"correct\": " << c.correct << ", \"early\": " << c.early << ", \"late\": " << c.late
        << ", \"missed\": " << c.missed << ", \"wrong\": " << c.wrong
        << ", \"mean_offset_ms\": " << OneDecimal(c.MeanOffsetMs());
}

void WriteJudgeResult(std::ostream& out, const JudgeResult& result, bool bJson) {
    if (bJson) {
        out << "{\"measures\": [";
        // The separator goes before every measure but the first, so no comma trails.
        for (size_t i = 0; i < result.measures.size(); ++i) {
            out << (i > 0 ? ", " : "") << "{\"measure\": " << result.measures[i].measure << ", ";
            WriteJsonCounts(out, result.measures[i]);
            out << "}";
        }
        out << "], \"total\": {";
        WriteJsonCounts(out, result.total);
        out << ", \"accuracy\": " << OneDecimal(result.total.Accuracy()) << "}}\n";
        return;
    }
    out << TextUtf8(TextId::JudgeColumns) << "\n";
    for (const JudgeCounts& c : result.measures) {
        char sz[128];
        // Measure and five counts are 4 wide; the offset is signed, 7 wide, one decimal, so 12.34
        // prints as "  +12.3".
        std::snprintf(sz, sizeof sz, "%4d %4d %4d %4d %4d %4d %+7.1f\n", c.measure, c.correct,
                      c.early, c.late, c.missed, c.wrong, c.MeanOffsetMs());
        out << sz;
    }
    const JudgeCounts& t = result.total;
    out << FormatText(TextId::JudgeTotalFormat,
                      {std::to_string(t.correct), std::to_string(t.early), std::to_string(t.late),
                       std::to_string(t.missed), std::to_string(t.wrong),
                       OneDecimal(t.MeanOffsetMs()), OneDecimal(t.Accuracy())})
        << "\n";
}

// The arguments of --judge after the option: two paths and the choices. 0, or 2 with the
// usage or the faulty value on err.
int ParseJudgeArguments(int argc, char** argv, std::vector<std::string>& paths,
                        JudgeOptions& options, std::ostream& err) {
    // The loop starts at 2, since argv[1] is --judge itself.
    for (int i = 2; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--json") {
            options.bJson = true;
        } else if ((strArg == "--hands" || strArg == "--speed") && i + 1 < argc) {
            // Moving i past the value keeps it from being taken as a path.
            const std::string strValue = argv[++i];
            if (strArg == "--hands") {
                if (strValue == "right" || strValue == "left" || strValue == "both") {
                    options.uHands = strValue == "right"  ? PRACTISE_RIGHT
                                     : strValue == "left" ? PRACTISE_LEFT
                                                          : PRACTISE_BOTH;
                    continue;
                }
                err << "melvora: " << FormatText(TextId::JudgeBadHandsFormat, {strValue}) << "\n";
                return 2;
            }
            char* pEnd = nullptr;
            errno = 0;
            // errno is reset first so that an overflow (ERANGE) is caught; "12x" stops pEnd at 'x'
            // and is refused, and an empty value is refused before strtol's 0 could pass.
            const long nSpeed = std::strtol(strValue.c_str(), &pEnd, 10);
            if (strValue.empty() || *pEnd != '\0' || errno != 0 || nSpeed < CSequencer::kMinSpeed ||
                nSpeed > CSequencer::kMaxSpeed) {
                err << "melvora: " << FormatText(TextId::JudgeBadSpeedFormat, {strValue}) << "\n";
                return 2;
            }
            options.nSpeed = static_cast<int32_t>(nSpeed);
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            err << TextUtf8(TextId::JudgeUsage) << "\n";
            return 2;
        } else {
            // Paths come in order: the performance first, then the song.
            paths.push_back(strArg);
        }
    }
    // Exactly two paths: one or three print the usage.
    if (paths.size() != 2) {
        err << TextUtf8(TextId::JudgeUsage) << "\n";
        return 2;
    }
    return 0;
}

} // namespace

int JudgeCommand(const std::string& strPerformance, const std::string& strSong,
                 const JudgeOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<uint8_t> bytes;
    std::string strError;
    // The read is capped at MAX_IMPORT_FILE_SIZE.
    if (ReadWholeFile(strPerformance, bytes, strError, MAX_IMPORT_FILE_SIZE) !=
        FileReadResult::Ok) {
        err << "melvora: " << strPerformance << ": " << TextUtf8(TextId::JudgePerformanceUnreadable)
            << " (" << strError << ")\n";
        return 1;
    }
    std::vector<MidiNoteOn> noteOns;
    // A file without notes has its own message; any other error reports damage, with the detail
    // when there is one.
    if (const ImportError error = ReadMidiNoteOns(bytes, noteOns); error.nCode != IMPORT_OK) {
        const bool bEmpty = error.nCode == IMPORT_NO_NOTES;
        err << "melvora: " << strPerformance << ": "
            << TextUtf8(bEmpty ? TextId::JudgePerformanceEmpty : TextId::JudgePerformanceDamaged)
            << (error.strDetail.empty() ? "" : " (" + error.strDetail + ")") << "\n";
        return 1;
    }
    CMelvoraDoc doc;
    if (!LoadCommandSong(doc, strSong, err)) {
        return 1;
    }
    // Only the chosen hands are collected, timed by the player's tempo and the chosen speed.
    const PracticeSong practice =
        CollectPracticeNotes(doc.m_song, options.uHands, doc.m_pPlayer->m_nTempo, options.nSpeed,
                             doc.m_song.m_nOctaveShift);
    if (practice.notes.empty()) {
        err << "melvora: " << strSong << ": " << TextUtf8(TextId::JudgeNoPractisedNotes) << "\n";
        return 1;
    }
    // The performance's first note-on falls on the song's first practised key-down.
    const int64_t nShift = practice.notes.front().timeUs - noteOns.front().timeUs;
    std::vector<PlayedNote> played;
    played.reserve(noteOns.size());
    for (const MidiNoteOn& n : noteOns) {
        // Only the time moves, by the same shift for every note, so the performance keeps its own
        // spacing and pitches.
        played.push_back({n.timeUs + nShift, n.pitch});
    }
    WriteJudgeResult(out, JudgePerformance(practice, played), options.bJson);
    return 0;
}

int HandleSongCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // Without an option there is no song command: -1.
    if (argc < 2) {
        return -1;
    }
    const std::string strOption = argv[1];
    if (strOption == "--judge") {
        std::vector<std::string> paths;
        JudgeOptions options;
        // A usage error returns 2 before any file is opened.
        if (const int nUsage = ParseJudgeArguments(argc, argv, paths, options, err); nUsage != 0) {
            return nUsage;
        }
        return JudgeCommand(paths[0], paths[1], options, out, err);
    }
    if (strOption == "--suggest-fingering") {
        bool bReplaceAll = false;
        std::vector<std::string> paths;
        // --replace-all may stand anywhere; every other argument, even another option such as
        // "--foo", is taken as a path.
        for (int i = 2; i < argc; ++i) {
            if (std::string(argv[i]) == "--replace-all") {
                bReplaceAll = true;
            } else {
                paths.emplace_back(argv[i]);
            }
        }
        if (paths.size() != 2) {
            err << TextUtf8(TextId::SuggestFingeringUsage) << "\n";
            return 2;
        }
        return SuggestFingeringCommand(paths[0], paths[1], bReplaceAll, out, err);
    }
    // -1: this option is none of the song commands.
    if (strOption != "--export-midi" && strOption != "--import") {
        return -1;
    }
    // Exactly two paths follow the option; the usage printed is that option's own.
    if (argc != 4) {
        err << TextUtf8(strOption == "--import" ? TextId::ImportUsage : TextId::ExportMidiUsage)
            << "\n";
        return 2;
    }
    if (strOption == "--import") {
        return ImportCommand(argv[2], argv[3], out, err);
    }
    return ExportMidiCommand(argv[2], argv[3], err);
}
