#include "document/MelvoraDoc.h"

#include "playback/Sequencer.h"

CMelvoraDoc::CMelvoraDoc() : m_pPlayer(new CSequencer) {
    AppendMeasure(*this);
    m_pCurMeasure = m_pFirstMeasure;
}

CMelvoraDoc::~CMelvoraDoc() {
    delete m_pPlayer;
    m_pPlayer = nullptr;
    FreeSong(*this);
}
