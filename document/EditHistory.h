// The edit history: every change of the song made by one user action is one step that can be
// undone and redone. A step keeps only what the action changed: the notes of a measure that
// differ (with the measure's settings), or the measures that were removed and inserted, never
// a copy of the whole song. Steps are taken by comparing the measures an action may touch
// before and after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/SongModel.h"
#include "texts/Texts.h"

// What a step did, for the names of undo and redo.
enum class EditKind : uint8_t {
    NoteEntry,
    NoteDelete,
    NoteLink,
    NoteSettings,
    MeasureDelete,
    MeasureInsert,
    MeasureCopy,
    MeasureMove,
    MeasureAppend,
    Clef,
    KeySignature,
    TimeSignature,
    Fingering,
    ImportFingering,
};

// The name of a step of this kind, as undo and redo show it.
TextId EditKindText(EditKind kind);

class CEditHistory {
public:
    // Starts a step over measures nFirst..nLast (clamped to the song; one action may touch
    // nothing outside them, though it may add or remove measures inside). nShown is the
    // measure shown when the step is undone.
    void Begin(const CSong& song, EditKind kind, int32_t nFirst, int32_t nLast, int32_t nShown);
    // Ends the step: records what changed and drops every step that could be redone. False
    // when the song did not change (nothing is recorded).
    bool End(const CSong& song, int32_t nShown);
    bool IsOpen() const { return m_bOpen; }

    bool CanUndo() const { return m_nDone > 0; }
    bool CanRedo() const { return m_nDone < m_steps.size(); }
    EditKind UndoKind() const { return m_steps[m_nDone - 1].kind; }
    EditKind RedoKind() const { return m_steps[m_nDone].kind; }
    // Undoes or redoes one step on the song (which must be the song the steps were taken
    // of). Returns the number of the measure to show, or 0 when there was nothing to do.
    int32_t Undo(CSong& song);
    int32_t Redo(CSong& song);

    // Forgets every step: a new song starts a new history, unmodified.
    void Clear();
    // The song as it is now is the saved one.
    void MarkClean() { m_nClean = static_cast<std::ptrdiff_t>(m_nDone); }
    // Whether the song is as it was saved (or loaded), judged by the steps alone.
    bool IsClean() const { return m_nClean == static_cast<std::ptrdiff_t>(m_nDone); }

    size_t StepCount() const { return m_steps.size(); }
    // Steps applied (those undo can take back); grows by one with every recorded step.
    size_t StepsDone() const { return m_nDone; }
    // The memory the recorded steps hold, in bytes.
    size_t MemoryBytes() const;

    // A measure's settings and notes, without the links of the lists.
    struct MeasureImage {
        MeasureRec header;
        std::vector<NoteRec> notes;
    };
    // Notes of one measure replaced: at note index nAt, `removed` became `inserted`; the
    // measure's settings went from `before` to `after`.
    struct NoteSplice {
        int32_t nMeasure = 0;
        int32_t nAt = 0;
        MeasureRec before;
        MeasureRec after;
        std::vector<NoteRec> removed;
        std::vector<NoteRec> inserted;
    };
    struct Step {
        EditKind kind = EditKind::NoteEntry;
        int32_t nShownBefore = 1;
        int32_t nShownAfter = 1;
        // Measures replaced at position nAt (when the count of measures changed) ...
        int32_t nAt = 0;
        std::vector<MeasureImage> removed;
        std::vector<MeasureImage> inserted;
        // ... or notes replaced inside measures.
        std::vector<NoteSplice> splices;
    };

private:
    void Apply(CSong& song, const Step& step, bool bUndo);

    std::vector<Step> m_steps;
    size_t m_nDone = 0;          // steps applied; m_steps[m_nDone..] can be redone
    std::ptrdiff_t m_nClean = 0; // m_nDone of the saved song, -1 when it cannot come back
    bool m_bOpen = false;
    EditKind m_kind = EditKind::NoteEntry;
    int32_t m_nFirst = 0;
    int32_t m_nShown = 1;
    int32_t m_nCountBefore = 0;
    std::vector<MeasureImage> m_before;
};
