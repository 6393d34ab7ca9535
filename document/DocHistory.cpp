// The document's edit history: recording one step per user action, undo and redo.
#include "document/MelvoraDoc.h"

void CMelvoraDoc::BeginEdit(EditKind kind, int32_t nFirst, int32_t nLast) {
    // Only the outermost BeginEdit of a nested group opens a history step. Inner calls just deepen
    // the count.
    if (m_nEditDepth++ == 0) {
        m_history.Begin(m_song, kind, nFirst, nLast, m_pCurMeasure ? m_pCurMeasure->number : 1);
    }
}

void CMelvoraDoc::EndEdit() {
    // An EndEdit with no open edit is ignored, and an inner one only unwinds the depth.
    if (m_nEditDepth == 0 || --m_nEditDepth > 0) {
        return;
    }
    // Captured first so a change of the modified flag alone still notifies, even when End reports
    // nothing new.
    const bool bWas = IsModified();
    if (m_history.End(m_song, m_pCurMeasure ? m_pCurMeasure->number : 1)) {
        m_bNeedsCompile = 1;
        StateChanged(); // the names of undo and redo changed
    } else if (bWas != IsModified()) {
        StateChanged();
    }
}

bool CMelvoraDoc::Undo() {
    return MoveInHistory(true);
}

bool CMelvoraDoc::Redo() {
    return MoveInHistory(false);
}

bool CMelvoraDoc::MoveInHistory(bool bUndo) {
    // History moves are refused in the keyboard view and while an edit is still open.
    if (m_bKeyboardView != 0 || m_nEditDepth > 0) {
        return false;
    }
    const int32_t nShown = bUndo ? m_history.Undo(m_song) : m_history.Redo(m_song);
    if (nShown == 0) {
        return false;
    }
    ShowAfterHistory(nShown);
    return true;
}

void CMelvoraDoc::ShowAfterHistory(int32_t nMeasure) {
    MeasureRec* pMeasure = FindMeasure(m_song, nMeasure);
    // Falls back to the first measure when the returned number no longer exists.
    m_pCurMeasure = pMeasure ? pMeasure : m_song.m_pFirstMeasure;
    m_bNeedsCompile = 1;
    if (m_pHost) {
        m_pHost->SetMeasureBarRange(1, CountMeasures(m_song), m_pCurMeasure->number);
        m_pHost->RepaintView();
    }
    StateChanged();
}
