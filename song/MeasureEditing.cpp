/*
 * Deletes, inserts, copies and moves measures of a CSong by number, built on FindMeasure,
 * DetachMeasures, CopyMeasures, InsertMeasuresBefore and FreeMeasureChain. After each change,
 * SeverChainsAt is called on the pairs of measures that became neighbours where the list was cut
 * or joined. Every function returns 0, also when a measure number is not found and nothing
 * changes.
 */
#include "song/MeasureEditing.h"

#include "song/NoteRules.h"

int DeleteMeasures(CSong& song, int32_t nFirst, int32_t nLast) {
    const MeasureRec* pA = FindMeasure(song, nFirst);
    const MeasureRec* pB = FindMeasure(song, nLast);
    // pA and pB are freed with the detached chain below, so their neighbours are read now.
    MeasureRec* pBefore = pA ? pA->prev : nullptr;
    MeasureRec* pAfter = pB ? pB->next : nullptr;
    MeasureRec* pChain = DetachMeasures(song, nFirst, nLast);
    if (!pChain)
        return 0;
    FreeMeasureChain(pChain);
    // When every measure was deleted, neither neighbour exists and nothing is severed.
    if (pBefore || pAfter)
        SeverChainsAt(pBefore, pAfter);
    return 0;
}

int InsertMeasure(CSong& song, int32_t nTarget) {
    MeasureRec* pTarget = FindMeasure(song, nTarget);
    if (!pTarget)
        return 0;
    auto* pNew = new MeasureRec{};
    InsertMeasuresBefore(song, pNew, pTarget);
    // The new measure takes time, key and clef from the measure before it or, when it is first,
    // from the one after it.
    const MeasureRec* pNeighbour = pNew->prev ? pNew->prev : pNew->next;
    pNew->beatUnit = pNeighbour->beatUnit;
    pNew->beatCount = pNeighbour->beatCount;
    pNew->keyKind = pNeighbour->keyKind;
    pNew->keyCount = pNeighbour->keyCount;
    pNew->clef = pNeighbour->clef;
    SeverChainsAt(pNew->prev, pNew);
    SeverChainsAt(pNew, pNew->next);
    return 0;
}

namespace {

MeasureRec* LastOf(MeasureRec* pChain) {
    while (pChain->next)
        pChain = pChain->next;
    return pChain;
}

} // namespace

int CopyMeasuresTo(CSong& song, int32_t nFirst, int32_t nLast, int32_t nTarget) {
    MeasureRec* pTarget = FindMeasure(song, nTarget);
    MeasureRec* pCopy = CopyMeasures(song, nFirst, nLast);
    // The copy is freed when the target is missing; it is also reached with a null pCopy when the
    // range was not found.
    if (!pCopy || !pTarget) {
        FreeMeasureChain(pCopy);
        return 0;
    }
    // The end of the copy is found before insertion, because afterwards its last next leads into
    // the song.
    MeasureRec* pLast = LastOf(pCopy);
    InsertMeasuresBefore(song, pCopy, pTarget);
    SeverChainsAt(pCopy->prev, pCopy);
    SeverChainsAt(pLast, pTarget);
    return 0;
}

int MoveMeasuresTo(CSong& song, int32_t nFirst, int32_t nLast, int32_t nTarget) {
    MeasureRec* pTarget = FindMeasure(song, nTarget);
    const MeasureRec* pA = FindMeasure(song, nFirst);
    const MeasureRec* pB = FindMeasure(song, nLast);
    if (!pTarget || !pA || !pB)
        return 0;
    // A target inside the range would be detached with it and the range lost.
    for (const MeasureRec* p = pA; p; p = p->next) {
        if (p == pTarget)
            return 0;
        if (p == pB)
            break;
    }
    // Both neighbours are saved before detaching, so the gap the range leaves can be severed
    // afterwards.
    MeasureRec* pBefore = pA->prev;
    MeasureRec* pAfter = pB->next;
    MeasureRec* pChain = DetachMeasures(song, nFirst, nLast);
    if (!pChain)
        return 0;
    MeasureRec* pLast = LastOf(pChain);
    InsertMeasuresBefore(song, pChain, pTarget);
    // Put back where it was taken from: every bar line is as before.
    if (pTarget == pAfter)
        return 0;
    // Three boundaries change: the closed gap, and the two ends of the range at its new place.
    SeverChainsAt(pBefore, pAfter);
    SeverChainsAt(pChain->prev, pChain);
    SeverChainsAt(pLast, pTarget);
    return 0;
}
