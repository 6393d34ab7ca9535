// The document: owns the song and the sequencer that plays it, and holds the
// editing state shared by the view and the commands.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "song/SongModel.h"

class CSequencer;
struct RecoverySnapshot;

class CMelvoraDoc {
public:
    CMelvoraDoc();
    ~CMelvoraDoc();
    CMelvoraDoc(const CMelvoraDoc&) = delete;
    CMelvoraDoc& operator=(const CMelvoraDoc&) = delete;

    // The document's modified flag: set by every change of the song.
    void SetModifiedFlag(bool bModified = true);
    bool IsModified() const { return m_bModified; }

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
    // program-wide octave shift (taken into the song first).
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
    CSequencer* m_pPlayer = nullptr;     // created with the document, carries m_nTempo
    CSong m_song;                        // the measure list, program and legacy flag
    MeasureRec* m_pCurMeasure = nullptr; // the measure shown and edited
    int32_t m_nEntrySum = 72;            // length built with the length tools
    int32_t m_nEntryLength = 72;         // length of newly entered notes
    int32_t m_bTriplet = 0;              // triplet tool on (1) or off (0)
    int32_t m_nEntryAccidental = 0;      // accidental of newly entered notes
    int32_t m_bNeedsCompile = 1;         // song changed since the last compile
    int32_t m_bKeyboardView = 0;         // 1 while the view shows the keyboard

private:
    void StateChanged();
    // Makes song the document's song: the sequencer's tempo and the octave shift follow it.
    void AdoptSong(CSong&& song);
    // The end of every measure edit: measure 1 shown, modified, due for compiling.
    int FinishMeasureEdit();
    // The question before saving a song read from the legacy layout. No clears
    // the modified flag and answers false.
    bool ConfirmLegacySave();

    bool m_bModified = false;
    IDocHost* m_pHost = nullptr;
    std::string m_strPathName; // empty for a song that has no file
    std::string m_strTitle;    // empty: the untitled title
    std::string m_strSaveName; // name proposed when a song without a file is saved, or empty
};

// The document's forms of the song operations that work on its editing state: they act on the
// current measure with the entry tools' values, and mark the document changed (modified, needs
// compiling) when they change the song.

// Adds a note to the current measure with the entry accidental.
NoteRec* InsertNote(CMelvoraDoc& doc, int32_t onset, int32_t staffY, int32_t length);
// Removes and frees a note. Returns 0.
int DeleteNote(CMelvoraDoc& doc, NoteRec* pNote);
// Derives the pitches of the current measure. Returns 0.
int DerivePitches(CMelvoraDoc& doc);
// Frees every note of the measure; marks the document changed when a note was freed. Returns 0.
int FreeMeasureNotes(CMelvoraDoc& doc, MeasureRec* pMeasure);
// Gives every note of the song without a finger a suggested one, keeping the fingers set;
// marks the document changed and repaints when it fingered a note. Returns how many it fingered.
int SuggestDocFingering(CMelvoraDoc& doc);
// Compiles the song, with the metronome's clicks, into the document's sequencer (which must be
// stopped). Returns 0.
int Compile(CMelvoraDoc& doc);
