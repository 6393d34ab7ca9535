/*
 * Keeps a song's measure list and each measure's note list consistent through the operations that
 * edit them. Every operation walks the doubly linked measures from m_pFirstMeasure. Detach, copy
 * and insert move whole chains, so a range of measures can be cut out, duplicated with its notes
 * and linked back elsewhere. RenumberMeasures restores consecutive 1-based numbers after each
 * relinking. The destructor and the move assignment free a song's measures through FreeSong, which
 * frees each measure's notes before the measure.
 */
#include "song/SongModel.h"

#include <algorithm>
#include <utility>

// A moved-from song has a null head, so it frees nothing here.
CSong::~CSong() {
    FreeSong(*this);
}

// std::exchange nulls the other's head so that its destructor cannot free the measures now owned
// here. The plain values are copied and stay set in the other song.
CSong::CSong(CSong&& other) noexcept
    : m_pFirstMeasure(std::exchange(other.m_pFirstMeasure, nullptr)), m_nTempo(other.m_nTempo),
      m_nProgram(other.m_nProgram), m_nOctaveShift(other.m_nOctaveShift),
      m_bLegacyFile(other.m_bLegacyFile) {}

CSong& CSong::operator=(CSong&& other) noexcept {
    // The self-check matters: without it FreeSong would free this list and then take back its own
    // freed head.
    if (this != &other) {
        FreeSong(*this);
        m_pFirstMeasure = std::exchange(other.m_pFirstMeasure, nullptr);
        m_nTempo = other.m_nTempo;
        m_nProgram = other.m_nProgram;
        m_nOctaveShift = other.m_nOctaveShift;
        m_bLegacyFile = other.m_bLegacyFile;
    }
    return *this;
}

int32_t MeasureLength(const MeasureRec* pMeasure) {
    if (pMeasure->beatUnit == 0)
        return 0;
    // 64-bit and clamped so that a damaged time signature cannot overflow.
    const int64_t ticks = int64_t{TICKS_PER_WHOLE / pMeasure->beatUnit} * pMeasure->beatCount;
    // Example: 3/4 gives 288 / 4 * 3 = 216, and 6/8 gives 36 * 6 = 216. A unit of 5 gives 57 per
    // beat, because the division truncates first.
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
}

int AppendMeasure(CSong& song) {
    auto* pNew = new MeasureRec{};
    // An empty song gets a measure with MeasureRec's defaults: number 1, 4/4, no key signature.
    if (!song.m_pFirstMeasure) {
        song.m_pFirstMeasure = pNew;
        return 1;
    }
    MeasureRec* pLast = song.m_pFirstMeasure;
    while (pLast->next)
        pLast = pLast->next;
    // The new measure takes the last one's number plus one and copies its time signature, key and
    // clef. It starts with no notes.
    pNew->number = pLast->number + 1;
    pNew->beatUnit = pLast->beatUnit;
    pNew->beatCount = pLast->beatCount;
    pNew->keyKind = pLast->keyKind;
    pNew->keyCount = pLast->keyCount;
    pNew->clef = pLast->clef;
    pNew->prev = pLast;
    pLast->next = pNew;
    return 1;
}

// The first match wins, so a duplicated number hides any later measure that carries it.
MeasureRec* FindMeasure(const CSong& song, int32_t number) {
    for (MeasureRec* p = song.m_pFirstMeasure; p; p = p->next)
        if (p->number == number)
            return p;
    return nullptr;
}

int32_t CountMeasures(const CSong& song) {
    int32_t n = 0;
    for (const MeasureRec* p = song.m_pFirstMeasure; p; p = p->next)
        ++n;
    return n;
}

int32_t CountNotes(const MeasureRec* pMeasure) {
    int32_t n = 0;
    for (const NoteRec* p = pMeasure->firstNote; p; p = p->next)
        ++n;
    return n;
}

int32_t CountAllNotes(const CSong& song) {
    int32_t n = 0;
    for (const MeasureRec* p = song.m_pFirstMeasure; p; p = p->next)
        n += CountNotes(p);
    return n;
}

// Example: nFirst 3 over three measures numbers them 3, 4 and 5.
int RenumberMeasures(MeasureRec* pMeasure, int32_t nFirst) {
    for (; pMeasure; pMeasure = pMeasure->next)
        pMeasure->number = nFirst++;
    return 0;
}

namespace {

// Finds the measures numbered a and b as the detach and copy operations do: the
// walk stops at b, so a must come no later than b. False when the range is invalid.
bool FindRange(const CSong& song, int32_t a, int32_t b, MeasureRec*& pA, MeasureRec*& pB) {
    // Positions count from 1 along the list. Because the walk breaks at the first b, an a that
    // lies only after b never sets pA, and the range fails.
    pA = pB = nullptr;
    int posA = 0, posB = 0, pos = 0;
    for (MeasureRec* p = song.m_pFirstMeasure; p; p = p->next) {
        ++pos;
        // !pA keeps the first measure numbered a. When a equals b, both pointers land on the same
        // measure and the range is that one measure.
        if (!pA && p->number == a) {
            pA = p;
            posA = pos;
        }
        if (p->number == b) {
            pB = p;
            posB = pos;
            break;
        }
    }
    return pA && pB && posA <= posB;
}

void FreeNotes(MeasureRec* pMeasure) {
    NoteRec* p = pMeasure->firstNote;
    while (p) {
        NoteRec* pNext = p->next;
        delete p;
        p = pNext;
    }
    // The list ends are cleared so that the measure keeps no pointer to a freed note.
    pMeasure->firstNote = pMeasure->lastNote = nullptr;
}

} // namespace

MeasureRec* DetachMeasures(CSong& song, int32_t nFirst, int32_t nLast) {
    MeasureRec *pA, *pB;
    if (!FindRange(song, nFirst, nLast, pA, pB))
        return nullptr;
    // There are four cases, chosen by whether measures stand before and after the range. The
    // returned chain has its outer links cut, so it holds only the range.
    MeasureRec* pBefore = pA->prev;
    MeasureRec* pAfter = pB->next;
    // If the range runs to the end and is the whole song, the song is refilled with one default
    // measure so it never stays empty. Otherwise the earlier measures just lose their tail and
    // keep their numbers.
    if (!pAfter) {
        if (!pBefore) {
            song.m_pFirstMeasure = nullptr;
            AppendMeasure(song);
        } else {
            pBefore->next = nullptr;
        }
    } else if (!pBefore) {
        // If the range starts the song, the following measures become the song and are renumbered
        // from 1.
        song.m_pFirstMeasure = pAfter;
        pAfter->prev = nullptr;
        RenumberMeasures(pAfter, 1);
    } else {
        // In the middle, the gap is closed and numbering continues after the measure before it.
        // For example, removing 3..4 from 6 measures leaves measures numbered 1 to 4.
        pBefore->next = pAfter;
        pAfter->prev = pBefore;
        RenumberMeasures(pAfter, pBefore->number + 1);
    }
    pA->prev = nullptr;
    pB->next = nullptr;
    return pA;
}

MeasureRec* CopyMeasures(const CSong& song, int32_t nFirst, int32_t nLast) {
    MeasureRec *pA, *pB;
    if (!FindRange(song, nFirst, nLast, pA, pB))
        return nullptr;
    MeasureRec* pHead = nullptr;
    MeasureRec* pTail = nullptr;
    for (const MeasureRec* pSrc = pA;; pSrc = pSrc->next) {
        // The copy takes every field of its source. Its number and its links into the song are
        // then cleared.
        auto* pCopy = new MeasureRec(*pSrc);
        pCopy->number = 0;
        pCopy->firstNote = pCopy->lastNote = nullptr;
        pCopy->prev = pTail;
        pCopy->next = nullptr;
        for (const NoteRec* pNote = pSrc->firstNote; pNote; pNote = pNote->next)
            AppendNote(pCopy, new NoteRec(*pNote));
        if (pTail)
            pTail->next = pCopy;
        else
            pHead = pCopy;
        pTail = pCopy;
        // The loop ends after copying pB. FindRange guarantees that pB lies ahead along next.
        if (pSrc == pB)
            break;
    }
    return pHead;
}

int InsertMeasuresBefore(CSong& song, MeasureRec* pChain, MeasureRec* pTarget) {
    if (!pChain || !pTarget)
        return 1;
    MeasureRec* pLast = pChain;
    while (pLast->next)
        pLast = pLast->next;
    MeasureRec* pBefore = pTarget->prev;
    pLast->next = pTarget;
    pTarget->prev = pLast;
    // Renumbering from the chain's head covers the inserted measures as well as pTarget and
    // everything after it.
    if (pBefore) {
        pBefore->next = pChain;
        pChain->prev = pBefore;
        RenumberMeasures(pChain, pBefore->number + 1);
    } else {
        pChain->prev = nullptr;
        song.m_pFirstMeasure = pChain;
        RenumberMeasures(pChain, 1);
    }
    return 0;
}

void AppendNote(MeasureRec* pMeasure, NoteRec* pNote) {
    pNote->measure = pMeasure;
    pNote->prev = pMeasure->lastNote;
    pNote->next = nullptr;
    if (pMeasure->lastNote)
        pMeasure->lastNote->next = pNote;
    else
        pMeasure->firstNote = pNote;
    pMeasure->lastNote = pNote;
}

int FreeMeasureNotes(MeasureRec* pMeasure) {
    // This is read before freeing, because FreeNotes empties the list.
    const bool bFreed = pMeasure->firstNote != nullptr;
    FreeNotes(pMeasure);
    return bFreed ? 1 : 0;
}

void FreeMeasureChain(MeasureRec* pChain) {
    while (pChain) {
        MeasureRec* pNext = pChain->next;
        FreeNotes(pChain);
        delete pChain;
        pChain = pNext;
    }
}

int FreeSong(CSong& song) {
    FreeMeasureChain(song.m_pFirstMeasure);
    // Nulling the head leaves a valid empty song, so a later FreeSong or the destructor frees
    // nothing twice.
    song.m_pFirstMeasure = nullptr;
    return 0;
}
