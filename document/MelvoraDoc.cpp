#include "document/MelvoraDoc.h"

#include <cstdint>

#include "fingering/SongFingering.h"
#include "playback/MidiInDevice.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "playback/Transport.h"
#include "song/NoteRules.h"

CMelvoraDoc::CMelvoraDoc()
    : m_pPlayer(new CSequencer), m_pMidiIn(std::make_unique<CMidiInDevice>()) {
    m_pTransport = std::make_unique<CTransport>(*m_pPlayer);
    m_pMidiIn->SetEchoOutput(m_pPlayer->m_pMidiOut.get());
    m_pMidiIn->SetRunListener(&m_pPlayer->m_practice);
    AppendMeasure(m_song);
    m_pCurMeasure = m_song.m_pFirstMeasure;
}

CMelvoraDoc::~CMelvoraDoc() {
    // The input echoes through the sequencer's output: it goes first.
    m_pMidiIn.reset();
    m_pTransport.reset();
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

// The measures a note edit in pMeasure may touch: its neighbours hold the other ends of the
// chains that cross its bar lines.
int32_t NumberOf(const MeasureRec* pMeasure) {
    return pMeasure ? pMeasure->number : 1;
}

NoteRec* InsertNote(CMelvoraDoc& doc, int32_t onset, int32_t staffY, int32_t length) {
    const int32_t nMeasure = NumberOf(doc.m_pCurMeasure);
    CSongEdit edit(doc, EditKind::NoteEntry, nMeasure - 1, nMeasure + 1);
    NoteRec* pNote =
        InsertNote(doc.m_song, doc.m_pCurMeasure, onset, staffY, length, doc.m_nEntryAccidental);
    MarkChanged(doc);
    return pNote;
}

int DeleteNote(CMelvoraDoc& doc, NoteRec* pNote) {
    const int32_t nMeasure = NumberOf(pNote->measure);
    CSongEdit edit(doc, EditKind::NoteDelete, nMeasure - 1, nMeasure + 1);
    DeleteNote(doc.m_song, pNote);
    MarkChanged(doc);
    return 0;
}

int SuggestDocFingering(CMelvoraDoc& doc, bool bReplaceAll, EditKind kind) {
    // The tempo that plays (the sequencer's) tells which notes are quick and which rests long.
    if (doc.m_pPlayer) {
        doc.m_song.m_nTempo = doc.m_pPlayer->m_nTempo.load();
    }
    int nFingered = 0;
    {
        CSongEdit edit(doc, kind, 1, INT32_MAX);
        nFingered = SuggestSongFingering(doc.m_song, bReplaceAll);
        if (nFingered > 0) {
            MarkChanged(doc);
        }
    }
    if (nFingered > 0) {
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
