/*
 * Undo and redo for the song, kept as differences rather than whole copies. Begin copies images of
 * a numbered range of measures (header plus unlinked note values); End takes the same range again,
 * shifted by the change in measure count, and trims the measures alike at both ends. If the count
 * did not change, the step stores per-measure note splices; otherwise it stores the removed and
 * inserted measure images. Undo and Redo replay a step backward or forward by splicing into the
 * linked lists. Begin and End must come in pairs, and Undo and Redo do nothing while a step is
 * open.
 */
#include "document/EditHistory.h"

#include <algorithm>
#include <utility>

namespace {

using MeasureImage = CEditHistory::MeasureImage;

// Clears the chain pointers and the selection flag, so an image holds only values; selection is
// never compared or restored.
NoteRec PlainNote(const NoteRec& note) {
    NoteRec copy = note;
    copy.measure = nullptr;
    copy.prev = nullptr;
    copy.next = nullptr;
    copy.selected = 0;
    return copy;
}

MeasureRec PlainHeader(const MeasureRec& measure) {
    MeasureRec copy = measure;
    copy.firstNote = copy.lastNote = nullptr;
    copy.prev = copy.next = nullptr;
    return copy;
}

// The reserve uses CountNotes only as a size hint; the loop over the chain decides what is copied.
MeasureImage ImageOf(const MeasureRec& measure) {
    MeasureImage image{PlainHeader(measure), {}};
    image.notes.reserve(static_cast<size_t>(CountNotes(&measure)));
    for (const NoteRec* p = measure.firstNote; p; p = p->next) {
        image.notes.push_back(PlainNote(*p));
    }
    return image;
}

std::vector<MeasureImage> ImagesOf(const CSong& song, int32_t nFirst, int32_t nLast) {
    std::vector<MeasureImage> images;
    // Stops at the first measure numbered above nLast or at the song's end, so a range past the
    // end gives fewer images.
    for (const MeasureRec* m = FindMeasure(song, nFirst); m && m->number <= nLast; m = m->next) {
        images.push_back(ImageOf(*m));
    }
    return images;
}

// The values a note is saved with. Without bDerived, leaves out those that compiling the song
// derives again (play order and the song-wide chain groups), which may have changed since a
// step was taken.
bool SameNote(const NoteRec& a, const NoteRec& b, bool bDerived = true) {
    if (bDerived && (a.playIndex != b.playIndex || a.linkGroup != b.linkGroup ||
                     a.glideGroup != b.glideGroup)) {
        return false;
    }
    return a.pitch == b.pitch && a.length == b.length && a.onset == b.onset &&
           a.staffY == b.staffY && a.finger == b.finger && a.hand == b.hand &&
           a.linkNo == b.linkNo && a.glideNo == b.glideNo && a.halfSpeed == b.halfSpeed &&
           a.staccato == b.staccato && a.octaveUp == b.octaveUp && a.reserved == b.reserved &&
           a.accidental == b.accidental;
}

bool SameHeader(const MeasureRec& a, const MeasureRec& b) {
    return a.beatUnit == b.beatUnit && a.beatCount == b.beatCount && a.keyKind == b.keyKind &&
           a.keyCount == b.keyCount && a.clef == b.clef;
}

bool SameImage(const MeasureImage& a, const MeasureImage& b) {
    return SameHeader(a.header, b.header) &&
           std::equal(a.notes.begin(), a.notes.end(), b.notes.begin(), b.notes.end(),
                      [](const NoteRec& x, const NoteRec& y) { return SameNote(x, y); });
}

// Only the five fields SameHeader compares are written back, so the measure's number and chain
// pointers stay as they are.
void SetHeader(MeasureRec& measure, const MeasureRec& header) {
    measure.beatUnit = header.beatUnit;
    measure.beatCount = header.beatCount;
    measure.keyKind = header.keyKind;
    measure.keyCount = header.keyCount;
    measure.clef = header.clef;
}

// Returns null when nIndex is at or past the note count, which InsertNoteBefore takes as the end
// of the measure.
NoteRec* NoteAtIndex(const MeasureRec& measure, int32_t nIndex) {
    NoteRec* p = measure.firstNote;
    for (int32_t i = 0; p && i < nIndex; ++i) {
        p = p->next;
    }
    return p;
}

// Frees the note; callers must take its next pointer before calling.
void UnlinkNote(MeasureRec& measure, NoteRec* pNote) {
    (pNote->prev ? pNote->prev->next : measure.firstNote) = pNote->next;
    (pNote->next ? pNote->next->prev : measure.lastNote) = pNote->prev;
    delete pNote;
}

// A new note with the values of `note`, linked in front of pBefore (at the end when null).
void InsertNoteBefore(MeasureRec& measure, const NoteRec& note, NoteRec* pBefore) {
    if (!pBefore) {
        AppendNote(&measure, new NoteRec(note));
        return;
    }
    auto* pNote = new NoteRec(note);
    pNote->measure = &measure;
    pNote->next = pBefore;
    pNote->prev = pBefore->prev;
    (pBefore->prev ? pBefore->prev->next : measure.firstNote) = pNote;
    pBefore->prev = pNote;
}

// Replaces the notes `take` at nAt by `put`. The notes are found where they were recorded;
// should compiling have reordered the measure since, they are found by their values.
void SpliceNotes(MeasureRec& measure, int32_t nAt, const std::vector<NoteRec>& take,
                 const std::vector<NoteRec>& put) {
    // First checks that every note of `take` sits, with the same values, in order from index nAt.
    NoteRec* pAt = NoteAtIndex(measure, nAt);
    bool bInPlace = true;
    NoteRec* p = pAt;
    for (const NoteRec& note : take) {
        if (!p || !SameNote(*p, note)) {
            bInPlace = false;
            break;
        }
        p = p->next;
    }
    if (bInPlace) {
        for (size_t i = 0; i < take.size(); ++i) {
            NoteRec* pNext = pAt->next;
            UnlinkNote(measure, pAt);
            pAt = pNext;
        }
    } else {
        // Each recorded note removes only the first note in the measure that matches it, so
        // duplicate notes are removed one per record; a record with no match removes nothing.
        for (const NoteRec& note : take) {
            for (NoteRec* q = measure.firstNote; q; q = q->next) {
                if (SameNote(*q, note, false)) {
                    UnlinkNote(measure, q);
                    break;
                }
            }
        }
        // The index is found again because the removals may have shifted the notes before nAt.
        pAt = NoteAtIndex(measure, nAt);
    }
    // Every note goes in front of the same pAt, so `put` keeps its recorded order; for example,
    // put {A,B} before C gives A,B,C.
    for (const NoteRec& note : put) {
        InsertNoteBefore(measure, note, pAt);
    }
}

MeasureRec* BuildMeasure(const MeasureImage& image) {
    auto* pMeasure = new MeasureRec(image.header);
    for (const NoteRec& note : image.notes) {
        AppendNote(pMeasure, new NoteRec(note));
    }
    return pMeasure;
}

// Replaces `take`.size() measures from measure number nAt on by measures built from `put`.
void SpliceMeasures(CSong& song, int32_t nAt, const std::vector<MeasureImage>& take,
                    const std::vector<MeasureImage>& put) {
    // A number past the last measure gives null, and the new measures are then linked after the
    // last one, at the end.
    MeasureRec* pAt = FindMeasure(song, nAt);
    MeasureRec* pPrev = nullptr;
    if (pAt) {
        pPrev = pAt->prev;
    } else {
        for (pPrev = song.m_pFirstMeasure; pPrev && pPrev->next; pPrev = pPrev->next) {
        }
    }
    MeasureRec* pAfter = pAt;
    for (size_t i = 0; i < take.size() && pAfter; ++i) {
        pAfter = pAfter->next;
    }
    // The removed run is cut off at pAfter and freed as its own chain; pAt->prev is cleared first
    // so that freeing cannot reach earlier measures.
    if (pAt && pAt != pAfter) {
        if (pAfter) {
            pAfter->prev->next = nullptr;
        }
        pAt->prev = nullptr;
        FreeMeasureChain(pAt);
    }
    MeasureRec* pLast = pPrev;
    for (const MeasureImage& image : put) {
        MeasureRec* pNew = BuildMeasure(image);
        pNew->prev = pLast;
        (pLast ? pLast->next : song.m_pFirstMeasure) = pNew;
        pLast = pNew;
    }
    (pLast ? pLast->next : song.m_pFirstMeasure) = pAfter;
    if (pAfter) {
        pAfter->prev = pLast;
    }
    // Numbers are given again from the first measure, because the splice changes the position of
    // every later measure.
    RenumberMeasures(song.m_pFirstMeasure, 1);
}

// An estimate from vector capacities, not from the number of elements in use.
size_t ImageBytes(const std::vector<MeasureImage>& images) {
    size_t n = images.capacity() * sizeof(MeasureImage);
    for (const MeasureImage& image : images) {
        n += image.notes.capacity() * sizeof(NoteRec);
    }
    return n;
}

} // namespace

TextId EditKindText(EditKind kind) {
    switch (kind) {
    case EditKind::NoteEntry:
        return TextId::EditNoteEntry;
    case EditKind::NoteDelete:
        return TextId::EditNoteDelete;
    case EditKind::NoteLink:
        return TextId::EditNoteLink;
    case EditKind::NoteSettings:
        return TextId::EditNoteSettings;
    case EditKind::MeasureDelete:
        return TextId::EditMeasureDelete;
    case EditKind::MeasureInsert:
        return TextId::EditMeasureInsert;
    case EditKind::MeasureCopy:
        return TextId::EditMeasureCopy;
    case EditKind::MeasureMove:
        return TextId::EditMeasureMove;
    case EditKind::MeasureAppend:
        return TextId::EditMeasureAppend;
    case EditKind::Clef:
        return TextId::EditClef;
    case EditKind::KeySignature:
        return TextId::EditKeySignature;
    case EditKind::TimeSignature:
        return TextId::EditTimeSignature;
    case EditKind::Fingering:
        return TextId::EditFingering;
    case EditKind::ImportFingering:
        return TextId::EditImportFingering;
    }
    // Reached only by a value outside the listed kinds.
    return TextId::EditNoteEntry;
}

void CEditHistory::Begin(const CSong& song, EditKind kind, int32_t nFirst, int32_t nLast,
                         int32_t nShown) {
    m_nCountBefore = CountMeasures(song);
    m_kind = kind;
    // For example, DeleteMeasures(2,3) on a 5-measure song passes 1..4, and the clamps keep that
    // range inside 1..5.
    m_nFirst = std::clamp(nFirst, 1, std::max(m_nCountBefore, 1));
    m_nShown = nShown;
    m_before = ImagesOf(song, m_nFirst, std::clamp(nLast, m_nFirst, m_nCountBefore));
    m_bOpen = true;
}

bool CEditHistory::End(const CSong& song, int32_t nShown) {
    if (!m_bOpen) {
        return false;
    }
    m_bOpen = false;
    const int32_t nDelta = CountMeasures(song) - m_nCountBefore;
    // The same range after the edit. In the example, 4 images and a delta of -2 give measures
    // 1..2.
    const int32_t nLastAfter = m_nFirst + static_cast<int32_t>(m_before.size()) - 1 + nDelta;
    std::vector<MeasureImage> after = ImagesOf(song, m_nFirst, nLastAfter);
    std::vector<MeasureImage> before = std::move(m_before);
    m_before.clear();

    // Measures alike at both ends of the range did not change.
    size_t nHead = 0;
    while (nHead < before.size() && nHead < after.size() &&
           SameImage(before[nHead], after[nHead])) {
        ++nHead;
    }
    size_t nTail = 0;
    // The bounds subtract nHead so the tail cannot overlap the head. In the example, measure 1
    // matches at the head and old measure 4 (now 2) at the tail, which leaves old measures 2 and 3
    // as the change.
    while (nTail < before.size() - nHead && nTail < after.size() - nHead &&
           SameImage(before[before.size() - 1 - nTail], after[after.size() - 1 - nTail])) {
        ++nTail;
    }
    // Nothing differs, so no step is recorded; FinishMeasureEdit then sets the modified flag
    // itself.
    if (nHead + nTail == before.size() && nHead + nTail == after.size()) {
        return false;
    }
    Step step;
    step.kind = m_kind;
    step.nShownBefore = m_nShown;
    step.nShownAfter = nShown;
    // With equal sizes at least one middle measure differs, so splices is never empty; Apply
    // relies on this to choose its branch.
    if (before.size() == after.size()) {
        // The same measures: keep the notes that differ in each one that changed.
        for (size_t i = nHead; i < before.size() - nTail; ++i) {
            const std::vector<NoteRec>& b = before[i].notes;
            const std::vector<NoteRec>& a = after[i].notes;
            if (SameImage(before[i], after[i])) {
                continue;
            }
            // The same head and tail trim, applied to the notes of one measure; the notes between
            // are the removed and inserted runs at index h.
            size_t h = 0;
            while (h < b.size() && h < a.size() && SameNote(b[h], a[h])) {
                ++h;
            }
            size_t t = 0;
            while (t < b.size() - h && t < a.size() - h &&
                   SameNote(b[b.size() - 1 - t], a[a.size() - 1 - t])) {
                ++t;
            }
            NoteSplice splice;
            splice.nMeasure = m_nFirst + static_cast<int32_t>(i);
            splice.nAt = static_cast<int32_t>(h);
            splice.before = before[i].header;
            splice.after = after[i].header;
            splice.removed.assign(b.begin() + static_cast<std::ptrdiff_t>(h),
                                  b.end() - static_cast<std::ptrdiff_t>(t));
            splice.inserted.assign(a.begin() + static_cast<std::ptrdiff_t>(h),
                                   a.end() - static_cast<std::ptrdiff_t>(t));
            step.splices.push_back(std::move(splice));
        }
    } else {
        // In the example nAt is 2, removed holds old measures 2 and 3, and inserted is empty;
        // undoing it rebuilds those two measures in front of measure 2.
        step.nAt = m_nFirst + static_cast<int32_t>(nHead);
        auto move = [nHead, nTail](std::vector<MeasureImage>& from) {
            return std::vector<MeasureImage>(
                std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(nHead)),
                std::make_move_iterator(from.end() - static_cast<std::ptrdiff_t>(nTail)));
        };
        step.removed = move(before);
        step.inserted = move(after);
    }
    // A new step drops every step that could still have been redone.
    m_steps.resize(m_nDone);
    if (m_nClean > static_cast<std::ptrdiff_t>(m_nDone)) {
        m_nClean = -1; // the saved song was among the steps that can no longer be redone
    }
    m_steps.push_back(std::move(step));
    ++m_nDone;
    return true;
}

// Undo swaps the roles: what the step inserted is taken out and what it removed is put back, with
// the header from before.
void CEditHistory::Apply(CSong& song, const Step& step, bool bUndo) {
    if (!step.splices.empty()) {
        for (const NoteSplice& splice : step.splices) {
            MeasureRec* pMeasure = FindMeasure(song, splice.nMeasure);
            // A measure that no longer exists is skipped, and the rest of the step is still
            // applied.
            if (!pMeasure) {
                continue;
            }
            SetHeader(*pMeasure, bUndo ? splice.before : splice.after);
            SpliceNotes(*pMeasure, splice.nAt, bUndo ? splice.inserted : splice.removed,
                        bUndo ? splice.removed : splice.inserted);
        }
        return;
    }
    SpliceMeasures(song, step.nAt, bUndo ? step.inserted : step.removed,
                   bUndo ? step.removed : step.inserted);
}

int32_t CEditHistory::Undo(CSong& song) {
    if (m_bOpen || !CanUndo()) {
        return 0;
    }
    // m_nDone counts the steps applied; undo steps it back and applies the step at that index in
    // reverse.
    const Step& step = m_steps[--m_nDone];
    Apply(song, step, true);
    // Returns the measure to show, clamped to the song. A return of 0 means nothing was undone.
    return std::clamp(step.nShownBefore, 1, CountMeasures(song));
}

int32_t CEditHistory::Redo(CSong& song) {
    if (m_bOpen || !CanRedo()) {
        return 0;
    }
    const Step& step = m_steps[m_nDone++];
    Apply(song, step, false);
    return std::clamp(step.nShownAfter, 1, CountMeasures(song));
}

void CEditHistory::Clear() {
    m_steps.clear();
    // Frees the vector's capacity, which MemoryBytes counts. The empty history then counts as
    // clean at step 0.
    m_steps.shrink_to_fit();
    m_nDone = 0;
    m_nClean = 0;
    m_bOpen = false;
    m_before.clear();
}

// Counts step and splice storage and note copies by capacity; the measure headers inside the
// images are counted through sizeof(MeasureImage).
size_t CEditHistory::MemoryBytes() const {
    size_t n = m_steps.capacity() * sizeof(Step);
    for (const Step& step : m_steps) {
        n += ImageBytes(step.removed) + ImageBytes(step.inserted);
        n += step.splices.capacity() * sizeof(NoteSplice);
        for (const NoteSplice& splice : step.splices) {
            n += (splice.removed.capacity() + splice.inserted.capacity()) * sizeof(NoteRec);
        }
    }
    return n;
}
