/*
 * A new document starts with one measure, which becomes current; destruction frees the song.
 */
#include "song/MelvoraDoc.h"

CMelvoraDoc::CMelvoraDoc() {
    AppendMeasure(*this);
    m_pCurMeasure = m_pFirstMeasure;
}

CMelvoraDoc::~CMelvoraDoc() {
    FreeSong(*this);
}
