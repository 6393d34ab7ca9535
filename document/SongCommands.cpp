#include "document/SongCommands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/MelvoraDoc.h"
#include "fingering/FingeringCsv.h"
#include "fingering/SongFingering.h"
#include "import/ScoreImport.h"
#include "playback/MidiFileExport.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "texts/Texts.h"

namespace {

// Collects what the document would show in a message box.
class CommandLineHost : public IDocHost {
public:
    std::string m_strMessage;

    DocAnswer AskSaveChanges(const std::string&) override { return DocAnswer::No; }
    DocAnswer ShowMessage(DocMessage id, const std::string& text) override {
        // An imported score's summary is no error; its offer of fingers is declined, since the
        // command line has its own fingering command.
        if (m_strMessage.empty() && id != DocMessage::ImportSummary &&
            id != DocMessage::ImportSummaryOfferFingering && id != DocMessage::ImportOfferPiano) {
            m_strMessage = text;
        }
        return DocAnswer::No;
    }
    std::optional<std::string> ChooseOpenPath() override { return std::nullopt; }
    std::optional<std::string> ChooseSavePath(const std::string&) override { return std::nullopt; }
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
    doc.SetHost(&host);
    const bool bOpened = doc.OnOpenDocument(strSong);
    doc.SetHost(nullptr);
    if (!bOpened || !host.m_strMessage.empty()) {
        err << "melvora: " << strSong << ": " << host.m_strMessage << "\n";
        return false;
    }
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
    const std::vector<uint8_t> file = BuildStandardMidiFile(
        CompileStream(doc.m_song), doc.m_pPlayer->m_nTempo, doc.m_song.m_nProgram, g_nOctaveShift);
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
    CSong song;
    ImportSummary summary;
    if (const ImportError error = ImportScoreFile(strScore, song, summary);
        error.nCode != IMPORT_OK) {
        err << "melvora: " << strScore << ": " << ImportErrorText(error) << "\n";
        return 1;
    }
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    std::string strError;
    if (WriteFileAtomically(strOut, ar.Bytes(), strError) != 0) {
        err << "melvora: " << strOut << ": " << TextUtf8(TextId::DocWriteFailed) << " (" << strError
            << ")\n";
        return 1;
    }
    out << ImportSummaryText(summary) << "\n"
        << FormatText(TextId::ImportWrittenFormat, {strOut}) << "\n";
    return 0;
}

namespace {

bool IsCsvPath(const std::string& strPath) {
    if (strPath.size() < 4) {
        return false;
    }
    std::string ext = strPath.substr(strPath.size() - 4);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == ".csv";
}

} // namespace

int SuggestFingeringCommand(const std::string& strIn, const std::string& strOut, bool bReplaceAll,
                            std::ostream& out, std::ostream& err) {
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
        CommandLineHost host;
        doc.SetHost(&host);
        const bool bSaved = doc.DoSave(strOut);
        doc.SetHost(nullptr);
        if (!bSaved) {
            err << "melvora: " << host.m_strMessage << "\n";
            return 1;
        }
    }
    out << strOut << ": "
        << (nFingered > 0 ? FormatText(TextId::FingeringDoneFormat, {std::to_string(nFingered)})
                          : std::string(TextUtf8(TextId::FingeringNothingToDo)))
        << "\n";
    return 0;
}

int HandleSongCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) {
        return -1;
    }
    const std::string strOption = argv[1];
    if (strOption == "--suggest-fingering") {
        bool bReplaceAll = false;
        std::vector<std::string> paths;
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
    if (strOption != "--export-midi" && strOption != "--import") {
        return -1;
    }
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
