// The document: owns the song and the sequencer that plays it, and holds the
// editing state shared by the view and the commands.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "document/EditHistory.h"
#include "song/SongModel.h"

#include <memory>

class CSequencer;
class CTransport;
struct RecoverySnapshot;

class CMidiInDevice;

class CMelvoraDoc {
public:
    CMelvoraDoc();
    ~CMelvoraDoc();
    CMelvoraDoc(const CMelvoraDoc&) = delete;
    CMelvoraDoc& operator=(const CMelvoraDoc&) = delete;

    // The document's modified flag. Song edits follow the history: undoing back to the saved
    // song clears it, redoing marks it again. Setting it while an edit is being recorded is left
    // to the edit; other changes (the tempo, the instrument) mark it until the next save.
    void SetModifiedFlag(bool bModified = true);
    bool IsModified() const { return m_bModified || !m_history.IsClean(); }

    // The edit history. Every change of the song by one user action goes between BeginEdit and
    // EndEdit (best through CSongEdit), naming the measures it may touch; nested edits belong to
    // the outer one. Opening a song, New, the sample and an import start a new history.
    void BeginEdit(EditKind kind, int32_t nFirst, int32_t nLast);
    void EndEdit();
    const CEditHistory& History() const { return m_history; }
    // Undoes or redoes one step and shows the measure it changed; false when there is none
    // or the keyboard display is on.
    bool Undo();
    bool Redo();

    // File lifecycle: new, open, save, the sample song and command enabling.
    // Questions, warnings and dialogs go through the host (none: every
    // question is answered No/Cancel and nothing is shown).
    void SetHost(IDocHost* pHost) { m_pHost = pHost; }
    IDocHost* GetHost() const { return m_pHost; }
    // File-new: the save-changes question, then OnNewDocument.
    void OnFileNew();
    // A fresh one-measure song; tempo 120, program 0; the octave shift stays.
    bool OnNewDocument();
    // Replaces the song by the file's; on failure shows why and keeps the song. A score
    // (MusicXML, a MIDI file) is imported instead.
    bool OnOpenDocument(const std::string& strPath);
    // Replaces the song by the imported score (read from strPath unless its bytes are given)
    // as a new untitled, modified song and shows the import's summary; on failure shows why
    // and keeps the song.
    bool ImportScoreDocument(const std::string& strPath, std::span<const uint8_t> bytes);
    // The application's open: the save-changes question, then OnOpenDocument.
    bool OpenDocumentFile(const std::string& strPath);
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnSampleSong();
    // Loads a song in the current layout from the sample's bytes: the sample
    // command's steps after its questions. nExpectedNotes is the sample's note total.
    void LoadSampleSong(std::span<const uint8_t> bytes, int32_t nExpectedNotes);
    // The framework's save-changes question: false when the user cancelled.
    bool SaveModified();
    // Saves to strPath, or asks for a path when it is empty. False when not saved.
    bool DoSave(const std::string& strPath);
    void DeleteContents();
    void ResetEditingState();
    // Whether a command is enabled: one function of the document's state.
    bool IsCommandEnabled(int nId) const;
    const std::string& GetPathName() const { return m_strPathName; }
    // The file name, the sample's title, or the untitled title.
    std::string GetTitle() const;
    // The whole song in the current file layout, with the tempo of the sequencer and the
    // transport's octave shift (taken into the song first).
    std::vector<uint8_t> SerializeSong();
    // The modified song as the recovery file keeps it (after a crash it can be restored).
    RecoverySnapshot MakeRecoverySnapshot();
    // Replaces the song by a recovered one, under its original file name and title and marked
    // modified (nothing has been saved yet). False, leaving the song as it was, when the
    // snapshot holds no readable song.
    bool RestoreRecovery(const RecoverySnapshot& snapshot);

    // Measure editing (arguments are measure numbers the command has checked). Each ends with
    // measure 1 as the current measure, the song modified and due for compiling. Return 0.
    int DeleteMeasures(int32_t nFirst, int32_t nLast);
    int InsertMeasure(int32_t nTarget);
    int CopyMeasuresTo(int32_t nFirst, int32_t nLast, int32_t nTarget);
    int MoveMeasuresTo(int32_t nFirst, int32_t nLast, int32_t nTarget);

    // Editing state, in this order.
    CSequencer* m_pPlayer = nullptr; // created with the document, carries m_nTempo
    // Starts, stops and moves playback of m_pPlayer; holds the octave shift and the play list.
    std::unique_ptr<CTransport> m_pTransport;
    CSong m_song;                        // the measure list, program and legacy flag
    MeasureRec* m_pCurMeasure = nullptr; // the measure shown and edited
    int32_t m_nEntrySum = 72;            // length built with the length tools
    int32_t m_nEntryLength = 72;         // length of newly entered notes
    int32_t m_bTriplet = 0;              // triplet tool on (1) or off (0)
    int32_t m_nEntryAccidental = 0;      // accidental of newly entered notes
    int32_t m_bNeedsCompile = 1;         // song changed since the last compile
    int32_t m_bKeyboardView = 0;         // 1 while the view shows the keyboard
    // The learner's notes (none until the window opens the chosen input); its echo goes
    // through the sequencer's output.
    std::unique_ptr<CMidiInDevice> m_pMidiIn;

private:
    void StateChanged();
    // Makes song the document's song: the sequencer's tempo and the octave shift follow it.
    void AdoptSong(CSong&& song);
    // Every measure edit as one step of the history over nFirst..nLast, ending with measure 1
    // shown, the song modified and due for compiling.
    int FinishMeasureEdit(EditKind kind, int32_t nFirst, int32_t nLast,
                          const std::function<void()>& edit);
    // The question before saving a song read from the legacy layout. No clears
    // the modified flag and answers false.
    bool ConfirmLegacySave();

    // Undo (bUndo) or redo of one step, then ShowAfterHistory.
    bool MoveInHistory(bool bUndo);
    // The measure shown after the history changed the song.
    void ShowAfterHistory(int32_t nMeasure);

    bool m_bModified = false; // changed outside the history since the last save
    CEditHistory m_history;
    int m_nEditDepth = 0;
    IDocHost* m_pHost = nullptr;
    std::string m_strPathName; // empty for a song that has no file
    std::string m_strTitle;    // empty: the untitled title
    std::string m_strSaveName; // name proposed when a song without a file is saved, or empty
};

// One user action's change of the song, recorded as one step of the document's history when it
// ends (when the object goes out of scope).
class CSongEdit {
public:
    CSongEdit(CMelvoraDoc& doc, EditKind kind, int32_t nFirst, int32_t nLast) : m_doc(doc) {
        doc.BeginEdit(kind, nFirst, nLast);
    }
    ~CSongEdit() { m_doc.EndEdit(); }
    CSongEdit(const CSongEdit&) = delete;
    CSongEdit& operator=(const CSongEdit&) = delete;

private:
    CMelvoraDoc& m_doc;
};

// The document's forms of the song operations that work on its editing state: they act on the
// current measure with the entry tools' values, and mark the document changed (modified, needs
// compiling) when they change the song.

// Each one that changes the song is one step of the history.

// Adds a note to the current measure with the entry accidental.
NoteRec* InsertNote(CMelvoraDoc& doc, int32_t onset, int32_t staffY, int32_t length);
// Removes and frees a note. Returns 0.
int DeleteNote(CMelvoraDoc& doc, NoteRec* pNote);
// Derives the pitches of the current measure. Returns 0.
int DerivePitches(CMelvoraDoc& doc);
// Frees every note of the measure; marks the document changed when a note was freed. Returns 0.
int FreeMeasureNotes(CMelvoraDoc& doc, MeasureRec* pMeasure);
// Gives every note of the song without a finger a suggested one, keeping the fingers set (with
// bReplaceAll every note, replacing the fingers set), as one step of the history named by kind;
// marks the document changed and repaints when it fingered a note. Returns how many it fingered.
int SuggestDocFingering(CMelvoraDoc& doc, bool bReplaceAll = false,
                        EditKind kind = EditKind::Fingering);
// Compiles the song, with the metronome's clicks, into the document's sequencer (which must be
// stopped). Returns 0.
int Compile(CMelvoraDoc& doc);
