#include "song/NoteRules.h"

#include <algorithm>
#include <array>
#include <vector>

const int32_t g_anStepPitch[STEP_PITCH_COUNT] = {
    98, 96, 95, 93, 91, 89, 88, 86, 84, 83, 81, 79, 77, 76, 74, 72, //
    71, 69, 67, 65, 64, 62, 60, 59, 57, 55, 53, 52, 50, 48, 47, 45, //
    43, 41, 40, 38, 36, 35, 33, 31, 29, 28, 26, 24, 23, 21,         //
};

namespace {

// The last staff step of the upper staff region; larger steps lie in the lower one.
constexpr int32_t UPPER_STAFF_LAST_STEP = 28;

// Note letters C D E F G A B as indexes 0-6.
enum Letter { C, D, E, F, G, A, B };

// Letter of a white key from its pitch class.
int LetterOf(int32_t pitch) {
    static constexpr int kLetter[12] = {C, C, D, D, E, F, F, G, G, A, A, B};
    return kLetter[pitch % 12];
}

using NoteField = int8_t NoteRec::*;

void Relink(MeasureRec* pMeasure, std::vector<NoteRec*>& notes) {
    NoteRec* pPrev = nullptr;
    for (NoteRec* p : notes) {
        p->prev = pPrev;
        p->next = nullptr;
        if (pPrev)
            pPrev->next = p;
        pPrev = p;
    }
    pMeasure->firstNote = notes.empty() ? nullptr : notes.front();
    pMeasure->lastNote = pPrev;
}

template <typename Before> void SortNotes(MeasureRec* pMeasure, Before before) {
    // A measure already in order (as nearly all are when renumbering sorts every measure of the
    // song for each compile) is left as it is, without copying its notes out and linking them
    // again.
    bool bInOrder = true;
    for (const NoteRec* p = pMeasure->firstNote; p && p->next && bInOrder; p = p->next)
        bInOrder = !before(p->next, p);
    if (bInOrder)
        return;
    // Reused across calls: renumbering sorts every measure of the song.
    thread_local std::vector<NoteRec*> notes;
    notes.clear();
    for (NoteRec* p = pMeasure->firstNote; p; p = p->next)
        notes.push_back(p);
    std::stable_sort(notes.begin(), notes.end(), before);
    Relink(pMeasure, notes);
}

void DeriveMeasurePitches(MeasureRec* pMeasure, bool bLegacy) {
    const std::array<int32_t, 7> key =
        KeySignatureAlterations(pMeasure->keyKind, pMeasure->keyCount);
    // Nine octave rows (row = pitch / 12 - 1) by seven letters.
    std::array<std::array<int32_t, 7>, 9> table;
    table.fill(key);

    for (NoteRec* pNote = pMeasure->firstNote; pNote; pNote = pNote->next) {
        int32_t base = g_anStepPitch[StepPitchIndex(pNote->staffY, pMeasure->clef)];
        if (pNote->octaveUp == 1 && base + 12 <= HIGHEST_KEY)
            base += 12;
        int32_t& cell = table[base / 12 - 1][LetterOf(base)];
        switch (pNote->accidental) {
        case 1:
            if (cell <= 0)
                ++cell;
            break;
        case -1:
            if (cell >= 0)
                --cell;
            break;
        case 10:
            cell += cell > 0 ? -1 : (cell < 0 ? 1 : 0);
            break;
        default:
            break;
        }
        int32_t pitch = base + cell;
        if (pitch > HIGHEST_KEY)
            pitch -= 12;
        if (pitch < LOWEST_KEY)
            pitch += 12;
        if (bLegacy)
            pitch -= 12;
        pNote->pitch = pitch;
    }
}

// 1 + the largest chain number of the field in the measure (at least 1). When that
// would not fit the signed byte, the smallest positive number not in use; 0 when every
// number is in use.
int8_t FreshNumber(const MeasureRec* pMeasure, NoteField field) {
    int32_t largest = 0;
    for (const NoteRec* p = pMeasure->firstNote; p; p = p->next)
        largest = std::max<int32_t>(largest, p->*field);
    if (largest < INT8_MAX)
        return static_cast<int8_t>(largest + 1);
    std::array<bool, INT8_MAX + 1> used{};
    for (const NoteRec* p = pMeasure->firstNote; p; p = p->next)
        if (p->*field > 0)
            used[static_cast<size_t>(p->*field)] = true;
    for (int8_t n = 1; n < INT8_MAX; ++n)
        if (!used[static_cast<size_t>(n)])
            return n;
    return 0;
}

bool MeasureHasNumber(const MeasureRec* pMeasure, NoteField field, int32_t number) {
    if (!pMeasure)
        return false;
    for (const NoteRec* p = pMeasure->firstNote; p; p = p->next)
        if (p->*field == number)
            return true;
    return false;
}

// Gives B and every later note of its measure carrying B's number a fresh number.
// The cut-off part of a chain that goes on past the bar line takes its continuation
// in the next measure along, so that the notes there do not join the part before B.
void RenumberFrom(NoteRec* pB, NoteField field, int8_t fresh) {
    int8_t old = pB->*field;
    pB->*field = fresh;
    for (NoteRec* p = pB->next; p; p = p->next)
        if (p->*field == old)
            p->*field = fresh;
    if (old > 0 && pB->measure->next)
        for (NoteRec* p = pB->measure->next->firstNote; p; p = p->next)
            if (p->*field == -old)
                p->*field = static_cast<int8_t>(-fresh);
}

bool Joined(const NoteRec* pA, const NoteRec* pB, NoteField field) {
    int32_t x = pA->*field, y = pB->*field;
    if (x == 0 || y == 0)
        return false;
    return pA->measure == pB->measure ? y == x : y == -x;
}

int JoinNotes(NoteRec* pA, NoteRec* pB, NoteField field) {
    const bool bSame = pA->measure == pB->measure;
    const int32_t x = pA->*field, y = pB->*field;
    if (Joined(pA, pB, field))
        return LINK_ALREADY_JOINED;
    int32_t c, o;
    if (x != 0) {
        c = x;
        o = y;
    } else if (y != 0 && bSame) {
        c = y;
        o = 0;
    } else {
        c = FreshNumber(pA->measure, field);
        o = y;
        if (c == 0)
            return LINK_NUMBERS_FULL;
    }
    const auto mine = static_cast<int8_t>(c);
    const auto theirs = static_cast<int8_t>(bSame ? c : -c);
    pA->*field = mine;
    pB->*field = theirs;
    if (o != 0)
        for (NoteRec* p = pB->measure->firstNote; p; p = p->next)
            if (p->*field == o)
                p->*field = theirs;
    // A chain absorbed within one measure takes its continuation in the next measure
    // along; otherwise the notes there would continue a chain that no longer exists.
    if (bSame && o > 0 && pB->measure->next)
        for (NoteRec* p = pB->measure->next->firstNote; p; p = p->next)
            if (p->*field == -o)
                p->*field = static_cast<int8_t>(-c);
    return LINK_DONE;
}

int SeparateNotes(NoteRec* pA, NoteRec* pB, NoteField field) {
    const int32_t x = pA->*field, y = pB->*field;
    bool bPred = false;
    for (const NoteRec* p = pA->prev; p && !bPred; p = p->prev)
        bPred = p->*field == x;
    if (!bPred && x < 0)
        bPred = MeasureHasNumber(pA->measure->prev, field, -x);
    bool bSucc = false;
    for (const NoteRec* p = pB->next; p && !bSucc; p = p->next)
        bSucc = p->*field == y;
    if (!bSucc && y > 0)
        bSucc = MeasureHasNumber(pB->measure->next, field, -y);

    // Cutting the chain before B gives B's part a fresh number; refuse before changing anything
    // when B's measure has none left.
    const bool bRenumber = bSucc && (bPred || pA->measure != pB->measure);
    const int8_t fresh = bRenumber ? FreshNumber(pB->measure, field) : int8_t{0};
    if (bRenumber && fresh == 0)
        return LINK_NUMBERS_FULL;
    if (!bPred && !bSucc) {
        pA->*field = 0;
        pB->*field = 0;
    } else if (bSucc && !bPred) {
        pA->*field = 0;
        if (bRenumber)
            RenumberFrom(pB, field, fresh);
    } else if (bPred && !bSucc) {
        pB->*field = 0;
    } else {
        RenumberFrom(pB, field, fresh);
    }
    return LINK_DONE;
}

// Clears the number of a chain that a deletion left with a single note.
void ClearLoneChainNote(MeasureRec* pMeasure, NoteField field, int32_t number) {
    if (number == 0)
        return;
    NoteRec* pFound = nullptr;
    int count = 0;
    auto scan = [&](MeasureRec* m, int32_t value) {
        for (NoteRec* p = m->firstNote; p; p = p->next)
            if (p->*field == value) {
                pFound = p;
                ++count;
            }
    };
    scan(pMeasure, number);
    if (number > 0 && pMeasure->next)
        scan(pMeasure->next, -number);
    if (number < 0 && pMeasure->prev)
        scan(pMeasure->prev, -number);
    if (count == 1)
        pFound->*field = 0;
}

// Song-wide group of a chain number: both sides of a bar line get the same group.
int32_t GroupOf(const MeasureRec* pMeasure, int32_t number) {
    // 64-bit so that a damaged measure number cannot overflow.
    if (number > 0)
        return static_cast<int32_t>(int64_t{pMeasure->number} * 100 + number);
    if (number < 0) {
        const MeasureRec* pOwner = pMeasure->prev ? pMeasure->prev : pMeasure;
        return static_cast<int32_t>(int64_t{pOwner->number} * 100 - number);
    }
    return -1;
}

} // namespace

std::array<int32_t, 7> KeySignatureAlterations(int32_t keyKind, int32_t keyCount) {
    static constexpr int kSharpOrder[7] = {F, C, G, D, A, E, B};
    static constexpr int kFlatOrder[7] = {B, E, A, D, G, C, F};
    std::array<int32_t, 7> key{};
    if (keyKind == 1 || keyKind == -1) {
        const int* order = keyKind == 1 ? kSharpOrder : kFlatOrder;
        const int count = keyCount >= 1 && keyCount <= 7 ? keyCount : 7;
        for (int i = 0; i < count; ++i)
            key[static_cast<size_t>(order[i])] = keyKind;
    }
    return key;
}

namespace {

// The step table index of a staff position under a clef pair, possibly outside the table.
int32_t UnboundedStepIndex(int32_t staffY, uint8_t clef) {
    int32_t s = staffY / 10;
    const bool bLower = s > UPPER_STAFF_LAST_STEP;
    switch (clef) {
    case 0:
        if (bLower)
            s -= 12;
        break;
    case 1:
        if (bLower)
            s -= 24;
        break;
    case 2:
        s += bLower ? -12 : 12;
        break;
    case 3:
        s += bLower ? -24 : 12;
        break;
    default:
        break;
    }
    return s;
}

} // namespace

int StepPitchIndex(int32_t staffY, uint8_t clef) {
    return std::clamp<int32_t>(UnboundedStepIndex(staffY, clef), 0, STEP_PITCH_COUNT - 1);
}

bool StaffYHasPitch(int32_t staffY, uint8_t clef) {
    const int32_t s = UnboundedStepIndex(staffY, clef);
    return staffY >= 0 && s >= 0 && s < STEP_PITCH_COUNT;
}

int SortNotesByPosition(MeasureRec* pMeasure) {
    SortNotes(pMeasure, [](const NoteRec* a, const NoteRec* b) {
        return a->onset < b->onset || (a->onset == b->onset && a->staffY > b->staffY);
    });
    return 0;
}

int SortNotesByPitch(MeasureRec* pMeasure) {
    SortNotes(pMeasure, [](const NoteRec* a, const NoteRec* b) {
        return a->onset < b->onset || (a->onset == b->onset && a->pitch < b->pitch);
    });
    return 0;
}

int DerivePitches(const CSong& song, MeasureRec* pMeasure) {
    if (pMeasure)
        DeriveMeasurePitches(pMeasure, song.m_bLegacyFile == 1);
    return 0;
}

NoteRec* InsertNote(CSong& song, MeasureRec* pMeasure, int32_t onset, int32_t staffY,
                    int32_t length, int32_t accidental) {
    auto* pNote = new NoteRec{};
    pNote->measure = pMeasure;
    pNote->onset = onset;
    pNote->staffY = staffY;
    pNote->length = length;
    pNote->hand = staffY / 10 > UPPER_STAFF_LAST_STEP ? 1 : 0;
    pNote->accidental = accidental;

    pNote->next = pMeasure->firstNote;
    if (pMeasure->firstNote)
        pMeasure->firstNote->prev = pNote;
    else
        pMeasure->lastNote = pNote;
    pMeasure->firstNote = pNote;

    SortNotesByPosition(pMeasure);
    DerivePitches(song, pMeasure);
    SortNotesByPitch(pMeasure);
    return pNote;
}

int DeleteNote(CSong& song, NoteRec* pNote) {
    MeasureRec* pMeasure = pNote->measure;
    const int32_t link = pNote->linkNo;
    const int32_t glide = pNote->glideNo;

    if (pNote->prev)
        pNote->prev->next = pNote->next;
    else
        pMeasure->firstNote = pNote->next;
    if (pNote->next)
        pNote->next->prev = pNote->prev;
    else
        pMeasure->lastNote = pNote->prev;
    delete pNote;

    DeriveMeasurePitches(pMeasure, song.m_bLegacyFile == 1);
    ClearLoneChainNote(pMeasure, &NoteRec::linkNo, link);
    ClearLoneChainNote(pMeasure, &NoteRec::glideNo, glide);
    return 0;
}

int LinkNotes(NoteRec* pA, NoteRec* pB, int kind) {
    if (kind == SEPARATE_CHAIN) {
        for (NoteField field : {&NoteRec::linkNo, &NoteRec::glideNo})
            if (Joined(pA, pB, field))
                return SeparateNotes(pA, pB, field);
        return LINK_NOT_JOINED;
    }
    if (kind != LINK_CHAIN && kind != GLIDE_CHAIN)
        return LINK_NOT_JOINED;
    const int64_t end = int64_t{pA->onset} + pA->length;
    const bool bFollows = pA->measure == pB->measure
                              ? end == pB->onset
                              : end == MeasureLength(pA->measure) && pB->onset == 0;
    if (!bFollows)
        return LINK_GAP;
    return JoinNotes(pA, pB, kind == LINK_CHAIN ? &NoteRec::linkNo : &NoteRec::glideNo);
}

void RenumberNotes(CSong& song) {
    int32_t k = 0;
    for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        SortNotesByPitch(m);
        for (NoteRec* p = m->firstNote; p; p = p->next) {
            p->playIndex = k++;
            p->linkGroup = GroupOf(m, p->linkNo);
            p->glideGroup = GroupOf(m, p->glideNo);
        }
    }
}

int PrevMeasureOverhangs(const MeasureRec* pMeasure) {
    if (!pMeasure || !pMeasure->prev)
        return 0;
    const MeasureRec* pPrev = pMeasure->prev;
    const int32_t len = MeasureLength(pPrev);
    for (const NoteRec* p = pPrev->firstNote; p; p = p->next)
        if (int64_t{p->onset} + p->length > len)
            return 1;
    return 0;
}

void SeverChainsAt(MeasureRec* pBefore, MeasureRec* pAfter) {
    for (NoteField field : {&NoteRec::linkNo, &NoteRec::glideNo}) {
        if (pBefore)
            for (NoteRec* p = pBefore->firstNote; p; p = p->next) {
                const int8_t number = p->*field;
                if (number <= 0)
                    continue;
                int count = 0;
                for (const NoteRec* q = pBefore->firstNote; q; q = q->next)
                    count += q->*field == number;
                if (count == 1)
                    p->*field = 0;
            }
        if (pAfter)
            for (NoteRec* p = pAfter->firstNote; p; p = p->next) {
                const int8_t number = p->*field;
                if (number >= 0)
                    continue;
                int count = 0;
                for (const NoteRec* q = pAfter->firstNote; q; q = q->next)
                    count += q->*field == number;
                const int8_t fresh = count == 1 ? 0 : FreshNumber(pAfter, field);
                for (NoteRec* q = p; q; q = q->next)
                    if (q->*field == number)
                        q->*field = fresh;
            }
    }
}
