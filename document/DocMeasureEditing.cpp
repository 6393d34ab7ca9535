// The document's measure editing: the song's operations, then measure 1 as the current
// measure and the song marked modified and due for compiling.
#include "document/MelvoraDoc.h"
#include "song/MeasureEditing.h"

int CMelvoraDoc::FinishMeasureEdit() {
    m_pCurMeasure = m_song.m_pFirstMeasure;
    SetModifiedFlag(true);
    m_bNeedsCompile = 1;
    return 0;
}

int CMelvoraDoc::DeleteMeasures(int32_t nFirst, int32_t nLast) {
    ::DeleteMeasures(m_song, nFirst, nLast);
    return FinishMeasureEdit();
}

int CMelvoraDoc::InsertMeasure(int32_t nTarget) {
    ::InsertMeasure(m_song, nTarget);
    return FinishMeasureEdit();
}

int CMelvoraDoc::CopyMeasuresTo(int32_t nFirst, int32_t nLast, int32_t nTarget) {
    ::CopyMeasuresTo(m_song, nFirst, nLast, nTarget);
    return FinishMeasureEdit();
}

int CMelvoraDoc::MoveMeasuresTo(int32_t nFirst, int32_t nLast, int32_t nTarget) {
    ::MoveMeasuresTo(m_song, nFirst, nLast, nTarget);
    return FinishMeasureEdit();
}
