#include "document/MelvoraDoc.h"

#include "fingering/SongFingering.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/NoteRules.h"

CMelvoraDoc::CMelvoraDoc() : m_pPlayer(new CSequencer) {
    AppendMeasure(m_song);
    m_pCurMeasure = m_song.m_pFirstMeasure;
}

CMelvoraDoc::~CMelvoraDoc() {
    delete m_pPlayer;
    m_pPlayer = nullptr;
    FreeSong(m_song);
}

namespace {

void MarkChanged(CMelvoraDoc& doc) {
    doc.SetModifiedFlag();
    doc.m_bNeedsCompile = 1;
}

} // namespace

NoteRec* InsertNote(CMelvoraDoc& doc, int32_t onset, int32_t staffY, int32_t length) {
    NoteRec* pNote =
        InsertNote(doc.m_song, doc.m_pCurMeasure, onset, staffY, length, doc.m_nEntryAccidental);
    MarkChanged(doc);
    return pNote;
}

int DeleteNote(CMelvoraDoc& doc, NoteRec* pNote) {
    DeleteNote(doc.m_song, pNote);
    MarkChanged(doc);
    return 0;
}

int SuggestDocFingering(CMelvoraDoc& doc) {
    // The tempo that plays (the sequencer's) tells which notes are quick and which rests long.
    if (doc.m_pPlayer) {
        doc.m_song.m_nTempo = doc.m_pPlayer->m_nTempo.load();
    }
    const int nFingered = SuggestSongFingering(doc.m_song);
    if (nFingered > 0) {
        MarkChanged(doc);
        if (IDocHost* pHost = doc.GetHost()) {
            pHost->RepaintView();
        }
    }
    return nFingered;
}

int DerivePitches(CMelvoraDoc& doc) {
    return DerivePitches(doc.m_song, doc.m_pCurMeasure);
}

int FreeMeasureNotes(CMelvoraDoc& doc, MeasureRec* pMeasure) {
    if (FreeMeasureNotes(pMeasure) == 1) {
        MarkChanged(doc);
    }
    return 0;
}

int Compile(CMelvoraDoc& doc) {
    return Compile(doc.m_song, *doc.m_pPlayer, true);
}
