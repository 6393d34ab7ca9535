// The document's file lifecycle: new, open, save, save-as, the sample song,
// the modified flag, the title and command enabling.
#include <algorithm>
#include <utility>

#include "document/CommandIds.h"
#include "document/MelvoraDoc.h"
#include "document/Recovery.h"
#include "document/SampleSong.h"
#include "fingering/SongFingering.h"
#include "import/ScoreImport.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "texts/Texts.h"

namespace {

std::string FileNameOf(const std::string& strPath) {
    const size_t uSlash = strPath.find_last_of('/');
    return uSlash == std::string::npos ? strPath : strPath.substr(uSlash + 1);
}

// The text of a document message; detail (a file name, a system reason) is
// appended on its own line when not empty.
std::string DocMessageText(DocMessage id, const std::string& detail = {}) {
    TextId text = TextId::DocReadFailed;
    switch (id) {
    case DocMessage::UnknownHeader:
        text = TextId::DocUnknownHeader;
        break;
    case DocMessage::ReadFailed:
        text = TextId::DocReadFailed;
        break;
    case DocMessage::FileTruncated:
        text = TextId::DocFileTruncated;
        break;
    case DocMessage::FileDamaged:
        text = TextId::DocFileDamaged;
        break;
    case DocMessage::WriteFailed:
        text = TextId::DocWriteFailed;
        break;
    case DocMessage::FileReadOnly:
        text = TextId::DocFileReadOnly;
        break;
    case DocMessage::LegacySaveQuestion:
        text = TextId::DocLegacySaveQuestion;
        break;
    case DocMessage::SampleQuestion:
        text = TextId::DocSampleQuestion;
        break;
    case DocMessage::SampleDamaged:
        text = TextId::DocSampleDamaged;
        break;
    case DocMessage::SongTooLarge:
        return FormatText(TextId::DocSongTooLargeFormat,
                          {std::to_string(MAX_SONG_MEASURES), std::to_string(MAX_SONG_KEY_EVENTS)});
    case DocMessage::ImportSummary:
    case DocMessage::ImportSummaryOfferFingering:
    case DocMessage::ImportFailed:
    case DocMessage::ImportOfferPiano:
        return detail; // the importer's own text
    }
    std::string strText = TextUtf8(text);
    if (!detail.empty()) {
        strText += "\n";
        strText += detail;
    }
    return strText;
}

// Commands the document disables while the keyboard display is on: file new,
// open, save, save-as, the sample, the suggested fingering and refingering, clef, key and time
// signature, the measure editing commands and the note-entry tools.
bool IsEditingCommand(int nId) {
    switch (nId) {
    case cmd::ID_FILE_NEW:
    case cmd::ID_FILE_OPEN:
    case cmd::ID_FILE_SAVE:
    case cmd::ID_FILE_SAVE_AS:
    case cmd::ID_SAMPLE:
    case cmd::ID_SUGGEST_FINGERING:
    case cmd::ID_REFINGER_ALL:
    case cmd::ID_CLEF:
    case cmd::ID_KEY_SIGNATURE:
    case cmd::ID_TIME_SIGNATURE:
        return true;
    default:
        // The measure editing commands and the note-entry tools.
        return nId >= cmd::ID_MEASURE_DELETE && nId <= cmd::ID_TRIPLET;
    }
}

} // namespace

void CMelvoraDoc::SetModifiedFlag(bool bModified) {
    if (bModified && m_nEditDepth > 0) {
        return; // the edit being recorded marks the song when it ends
    }
    const bool bWas = IsModified();
    m_bModified = bModified;
    if (!bModified) {
        m_history.MarkClean();
    }
    if (bWas != IsModified()) {
        StateChanged();
    }
}

void CMelvoraDoc::StateChanged() {
    if (m_pHost) {
        m_pHost->DocumentStateChanged();
    }
}

std::string CMelvoraDoc::GetTitle() const {
    return m_strTitle.empty() ? std::string(TextUtf8(TextId::UntitledTitle)) : m_strTitle;
}

bool CMelvoraDoc::IsCommandEnabled(int nId) const {
    if (nId == cmd::ID_EDIT_UNDO || nId == cmd::ID_EDIT_REDO) {
        return m_bKeyboardView == 0 &&
               (nId == cmd::ID_EDIT_UNDO ? m_history.CanUndo() : m_history.CanRedo());
    }
    return !(m_bKeyboardView == 1 && IsEditingCommand(nId));
}

void CMelvoraDoc::DeleteContents() {
    FreeSong(m_song);
    m_pCurMeasure = nullptr;
    m_history.Clear();
    m_nEditDepth = 0;
}

void CMelvoraDoc::ResetEditingState() {
    m_nEntrySum = 72;
    m_nEntryLength = 72;
    m_bTriplet = 0;
    m_bNeedsCompile = 1;
    m_bKeyboardView = 0;
    if (m_pPlayer) {
        m_pPlayer->m_nRangeFirst = 1;
        m_pPlayer->m_nRangeLast = 1;
        m_pPlayer->m_bRangeMode = 0;
    }
}

bool CMelvoraDoc::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    m_strTitle.clear();
    m_strSaveName.clear();
    m_bModified = false;
    CSong song;
    AppendMeasure(song);
    song.m_nOctaveShift = m_pTransport->m_nOctaveShift; // a new song keeps the octave shift
    AdoptSong(std::move(song));
    ResetEditingState();
    if (m_pHost) {
        m_pHost->SetMeasureBarRange(1, 1, 1);
        m_pHost->RepaintView();
    }
    StateChanged();
    return true;
}

void CMelvoraDoc::OnFileNew() {
    if (SaveModified()) {
        OnNewDocument();
    }
}

bool CMelvoraDoc::OnOpenDocument(const std::string& strPath) {
    auto show = [&](DocMessage id, const std::string& strDetail) {
        if (m_pHost) {
            m_pHost->ShowMessage(id, DocMessageText(id, strDetail));
        }
    };
    if (IsScoreFileName(strPath)) {
        return ImportScoreDocument(strPath, {});
    }
    std::vector<uint8_t> bytes;
    std::string strError;
    if (ReadWholeFile(strPath, bytes, strError) != FileReadResult::Ok) {
        show(DocMessage::ReadFailed, strError.empty() ? strPath : strPath + "\n" + strError);
        return false;
    }
    CSong song;
    switch (ReadSongFile(bytes, song)) {
    case SongReadResult::Ok:
        break;
    case SongReadResult::UnknownHeader:
        // A score under another name is imported like one.
        if (DetectScoreKind(bytes, strPath) != ScoreKind::Unknown) {
            return ImportScoreDocument(strPath, bytes);
        }
        // Not a song of this program: a warning and a fresh song; the file stays as it is.
        OnNewDocument();
        show(DocMessage::UnknownHeader, FileNameOf(strPath));
        if (m_pHost) {
            m_pHost->PostFileNew();
        }
        return true;
    case SongReadResult::Truncated:
        show(DocMessage::FileTruncated, FileNameOf(strPath));
        return false;
    case SongReadResult::Damaged:
        show(DocMessage::FileDamaged, FileNameOf(strPath));
        return false;
    }

    AdoptSong(std::move(song));
    m_bModified = false;
    ResetEditingState();
    m_strPathName = strPath;
    m_strTitle = FileNameOf(strPath);
    m_strSaveName.clear();
    if (m_pHost) {
        m_pHost->SetMeasureBarRange(1, CountMeasures(m_song), 1);
        m_pHost->RepaintView();
    }
    StateChanged();
    return true;
}

bool CMelvoraDoc::ImportScoreDocument(const std::string& strPath, std::span<const uint8_t> bytes) {
    CSong song;
    ImportSummary summary;
    const ImportError error =
        bytes.empty() ? ImportScoreFile(strPath, song, summary)
                      : ImportScoreBytes(bytes, DetectScoreKind(bytes, strPath), song, summary);
    if (error.nCode != IMPORT_OK) {
        if (m_pHost) {
            m_pHost->ShowMessage(DocMessage::ImportFailed,
                                 FileNameOf(strPath) + "\n" + ImportErrorText(error));
        }
        return false;
    }
    // A new untitled song: saving asks for a song file name, proposing the score's.
    AdoptSong(std::move(song));
    ResetEditingState();
    m_strPathName.clear();
    m_strTitle.clear();
    std::string strName = FileNameOf(strPath);
    m_strSaveName = strName.substr(0, strName.find_last_of('.')) + "." + std::string(SONG_FILE_EXT);
    m_bModified = true;
    if (m_pHost) {
        m_pHost->SetMeasureBarRange(1, CountMeasures(m_song), 1);
        m_pHost->RepaintView();
    }
    StateChanged();
    if (m_pHost) {
        std::string strText = FileNameOf(strPath) + "\n" + ImportSummaryText(summary);
        // Scores seldom carry every finger: the summary offers to fill in the missing ones.
        if (const int nMissing = CountNotesWithoutFinger(m_song); nMissing > 0) {
            strText +=
                "\n\n" + FormatText(TextId::ImportOfferFingeringFormat, {std::to_string(nMissing)});
            if (m_pHost->ShowMessage(DocMessage::ImportSummaryOfferFingering, strText) ==
                DocAnswer::Yes) {
                SuggestDocFingering(*this, false, EditKind::ImportFingering);
            }
        } else {
            m_pHost->ShowMessage(DocMessage::ImportSummary, strText);
        }
        // A piece for another instrument (a MIDI file of a fugue played by a violin) may be
        // learnt with the piano's sound instead.
        if (!IsPianoProgram(m_song.m_nProgram) &&
            m_pHost->ShowMessage(DocMessage::ImportOfferPiano,
                                 FormatText(TextId::ImportOfferPianoFormat,
                                            {GmProgramNameUtf8(m_song.m_nProgram),
                                             GmProgramNameUtf8(0)})) == DocAnswer::Yes) {
            m_song.m_nProgram = 0;
            StateChanged();
        }
    }
    return true;
}

bool CMelvoraDoc::OpenDocumentFile(const std::string& strPath) {
    if (!SaveModified()) {
        return false;
    }
    return OnOpenDocument(strPath);
}

void CMelvoraDoc::OnFileOpen() {
    if (!m_pHost) {
        return;
    }
    if (const std::optional<std::string> path = m_pHost->ChooseOpenPath()) {
        OpenDocumentFile(*path);
    }
}

bool CMelvoraDoc::SaveModified() {
    if (!IsModified()) {
        return true;
    }
    const DocAnswer answer = m_pHost ? m_pHost->AskSaveChanges(GetTitle()) : DocAnswer::Cancel;
    switch (answer) {
    case DocAnswer::Yes:
        return DoSave(m_strPathName);
    case DocAnswer::No:
        return true;
    case DocAnswer::Cancel:
        break;
    }
    return false;
}

void CMelvoraDoc::AdoptSong(CSong&& song) {
    DeleteContents();
    m_song = std::move(song);
    m_pCurMeasure = m_song.m_pFirstMeasure;
    if (m_pPlayer) {
        m_pPlayer->m_nTempo = m_song.m_nTempo;
    }
    m_pTransport->m_nOctaveShift = m_song.m_nOctaveShift;
}

std::vector<uint8_t> CMelvoraDoc::SerializeSong() {
    // The tempo and instrument commands change what plays: the sequencer's tempo and the
    // program-wide octave shift. The file gets those.
    m_song.m_nTempo = m_pPlayer ? m_pPlayer->m_nTempo.load() : 120;
    m_song.m_nOctaveShift = m_pTransport->m_nOctaveShift;
    CArchiveWriter ar;
    WriteSongFile(ar, m_song);
    return std::move(ar.Bytes());
}

RecoverySnapshot CMelvoraDoc::MakeRecoverySnapshot() {
    RecoverySnapshot snapshot;
    snapshot.strPathName = m_strPathName;
    snapshot.strTitle = m_strTitle;
    snapshot.bLegacyFile = m_song.m_bLegacyFile;
    snapshot.song = SerializeSong();
    return snapshot;
}

bool CMelvoraDoc::RestoreRecovery(const RecoverySnapshot& snapshot) {
    CSong song;
    if (ReadSongFile(snapshot.song, song) != SongReadResult::Ok) {
        return false;
    }
    song.m_bLegacyFile = snapshot.bLegacyFile;
    AdoptSong(std::move(song));
    ResetEditingState();
    m_strPathName = snapshot.strPathName;
    m_strTitle = snapshot.strTitle;
    m_bModified = true;
    if (m_pHost) {
        m_pHost->SetMeasureBarRange(1, CountMeasures(m_song), 1);
        m_pHost->RepaintView();
    }
    StateChanged();
    return true;
}

bool CMelvoraDoc::DoSave(const std::string& strPath) {
    // Editing can grow a song past what a song file may hold (a file beyond it is refused as
    // damaged when opened). Writing it would replace a readable file with one that cannot be
    // opened again, so the old file stays and the user is told what to shorten.
    if (!SongWithinCompileBounds(m_song)) {
        if (m_pHost) {
            m_pHost->ShowMessage(DocMessage::SongTooLarge,
                                 DocMessageText(DocMessage::SongTooLarge, {}));
        }
        return false;
    }
    std::string strTarget = strPath;
    if (strTarget.empty()) {
        if (!m_pHost) {
            return false;
        }
        // A song with a file proposes that file; one without proposes its title.
        std::string strProposed = m_strPathName.empty() ? m_strSaveName : m_strPathName;
        if (strProposed.empty()) {
            strProposed = GetTitle() + "." + std::string(SONG_FILE_EXT);
            std::replace(strProposed.begin(), strProposed.end(), '/', '_');
        }
        const std::optional<std::string> chosen = m_pHost->ChooseSavePath(strProposed);
        if (!chosen) {
            return false;
        }
        strTarget = *chosen;
    }
    const std::vector<uint8_t> bytes = SerializeSong();
    std::string strError;
    if (const int nResult = WriteFileAtomically(strTarget, bytes, strError); nResult != 0) {
        if (m_pHost) {
            const DocMessage id = nResult == WRITE_FILE_READ_ONLY ? DocMessage::FileReadOnly
                                                                  : DocMessage::WriteFailed;
            m_pHost->ShowMessage(id, DocMessageText(id, strTarget + "\n" + strError));
        }
        return false;
    }
    m_strPathName = strTarget;
    m_strTitle = FileNameOf(strTarget);
    m_strSaveName.clear();
    m_bModified = false;
    m_history.MarkClean();
    StateChanged();
    return true;
}

bool CMelvoraDoc::ConfirmLegacySave() {
    if (m_song.m_bLegacyFile != 1) {
        return true;
    }
    const DocAnswer answer =
        m_pHost ? m_pHost->ShowMessage(DocMessage::LegacySaveQuestion,
                                       DocMessageText(DocMessage::LegacySaveQuestion))
                : DocAnswer::No;
    // No leaves the song as it is, still modified: the edits are not saved anywhere yet.
    return answer == DocAnswer::Yes;
}

void CMelvoraDoc::OnFileSave() {
    if (IsModified() && ConfirmLegacySave()) {
        DoSave(m_strPathName);
    }
}

void CMelvoraDoc::OnFileSaveAs() {
    if (ConfirmLegacySave()) {
        DoSave(std::string());
    }
}

void CMelvoraDoc::OnSampleSong() {
    m_pTransport->Stop();
    OnFileNew();
    if (!m_pHost ||
        m_pHost->ShowMessage(DocMessage::SampleQuestion,
                             DocMessageText(DocMessage::SampleQuestion)) != DocAnswer::Yes) {
        return;
    }
    LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
}

void CMelvoraDoc::LoadSampleSong(std::span<const uint8_t> bytes, int32_t nExpectedNotes) {
    // A damaged sample gives a fresh song (the posted file-new replaces it again);
    // the song is never left without a measure in between.
    auto fresh = [&](bool bWarn) {
        OnNewDocument();
        if (m_pHost) {
            if (bWarn) {
                m_pHost->ShowMessage(DocMessage::SampleDamaged,
                                     DocMessageText(DocMessage::SampleDamaged));
            }
            m_pHost->PostFileNew();
        }
    };
    ResetEditingState();
    m_bModified = false;

    const size_t uHeaderBytes = 1 + g_strFileHeader.size();
    if (bytes.size() < uHeaderBytes) {
        fresh(true);
        return;
    }
    CArchiveReader ar(bytes);
    ar.Skip(uHeaderBytes);
    CSong song;
    if (ReadSongBody(ar, false, song) != SongReadResult::Ok) {
        fresh(true);
        return;
    }
    AdoptSong(std::move(song));
    if (m_pPlayer) {
        m_pPlayer->m_nRate = 480;
    }
    if (CountAllNotes(m_song) != nExpectedNotes) {
        fresh(false);
        return;
    }
    m_strPathName.clear();
    m_strTitle = TextUtf8(TextId::SampleSongTitle);
    m_strSaveName.clear();
    m_pTransport->EndContinuousPlay();
    if (m_pHost) {
        m_pHost->SetMeasureBarRange(1, CountMeasures(m_song), 1);
        m_pHost->RepaintView();
    }
    StateChanged();
}
