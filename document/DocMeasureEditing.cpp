// The document's measure editing: the song's operations, then measure 1 as the current
// measure and the song marked modified and due for compiling. Each edit is one step of the
// history over the measures it changes and their neighbours, whose chains it may cut.
#include <algorithm>
#include <functional>

#include "document/MelvoraDoc.h"
#include "song/MeasureEditing.h"

int CMelvoraDoc::FinishMeasureEdit(EditKind kind, int32_t nFirst, int32_t nLast,
                                   const std::function<void()>& edit) {
    const size_t nSteps = m_history.StepsDone();
    {
        CSongEdit step(*this, kind, nFirst, nLast);
        edit();
        m_pCurMeasure = m_song.m_pFirstMeasure;
    }
    // A measure edit that left the song as it was (a move in place) still counts as a change,
    // as it always has; one that changed it is marked by its step.
    if (m_history.StepsDone() == nSteps) {
        SetModifiedFlag(true);
    }
    m_bNeedsCompile = 1;
    return 0;
}

int CMelvoraDoc::DeleteMeasures(int32_t nFirst, int32_t nLast) {
    return FinishMeasureEdit(EditKind::MeasureDelete, nFirst - 1, nLast + 1,
                             [&] { ::DeleteMeasures(m_song, nFirst, nLast); });
}

int CMelvoraDoc::InsertMeasure(int32_t nTarget) {
    return FinishMeasureEdit(EditKind::MeasureInsert, nTarget - 1, nTarget,
                             [&] { ::InsertMeasure(m_song, nTarget); });
}

int CMelvoraDoc::CopyMeasuresTo(int32_t nFirst, int32_t nLast, int32_t nTarget) {
    return FinishMeasureEdit(EditKind::MeasureCopy, nTarget - 1, nTarget,
                             [&] { ::CopyMeasuresTo(m_song, nFirst, nLast, nTarget); });
}

int CMelvoraDoc::MoveMeasuresTo(int32_t nFirst, int32_t nLast, int32_t nTarget) {
    return FinishMeasureEdit(EditKind::MeasureMove, std::min(nFirst, nTarget) - 1,
                             std::max(nLast, nTarget) + 1,
                             [&] { ::MoveMeasuresTo(m_song, nFirst, nLast, nTarget); });
}
