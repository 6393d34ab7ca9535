#include "view/NoteEntry.h"

#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/LinkDialog.h"
#include "view/MelvoraView.h"
#include "view/NoteDialog.h"
#include "view/ScoreDrawing.h"

#include <QPainter>
#include <algorithm>

namespace {

// Row 290, between the upper and the lower staff region, never holds a note.
constexpr int kGapRow = 290;

// The row (staff position) of a client y.
int RowOf(int y) {
    return (y - g_nScoreTop) / 10 * 10;
}

int64_t EndOf(const NoteRec& n) {
    return int64_t{n.onset} + n.length;
}

// Whether a note sits in the same place as a note at row r (equivalent row e) would: the same
// row, or the same note name and octave in the other staff unless it sounds an octave higher.
bool SamePlace(const NoteRec& n, int r, int e, int clef) {
    return n.staffY == r || (EquivalentRow(n.staffY, clef) == e && n.octaveUp != 1);
}

// Whether the span onset .. onset + length overlaps note n, tested as note entry always has.
bool Overlaps(int64_t onset, int64_t length, const NoteRec& n) {
    return n.onset == onset || (n.onset > onset && n.onset < onset + length) ||
           (n.onset < onset && onset < EndOf(n));
}

bool IsNoteOf(const MeasureRec* m, const NoteRec* pNote) {
    for (const NoteRec* n = m ? m->firstNote : nullptr; n; n = n->next) {
        if (n == pNote) {
            return true;
        }
    }
    return false;
}

// Whether note n, raised an octave, sounds on the same key as another note at the same time: a
// note of its measure, the overhang of a note of the measure before, or a note of the measure
// after that its own overhang reaches.
bool OctaveClash(const NoteRec& n) {
    const MeasureRec* m = n.measure;
    for (const NoteRec* k = m->firstNote; k; k = k->next) {
        if (k != &n && k->pitch == n.pitch && Overlaps(n.onset, n.length, *k)) {
            return true;
        }
    }
    if (const MeasureRec* p = m->prev) {
        const int32_t plen = MeasureLength(p);
        for (const NoteRec* k = p->firstNote; k; k = k->next) {
            if (EndOf(*k) > plen && k->pitch == n.pitch &&
                (n.onset == 0 || n.onset < EndOf(*k) - plen)) {
                return true;
            }
        }
    }
    const int32_t len = MeasureLength(m);
    if (m->next && EndOf(n) > len) {
        for (const NoteRec* k = m->next->firstNote; k; k = k->next) {
            if (k->pitch == n.pitch && k->onset < EndOf(n) - len) {
                return true;
            }
        }
    }
    return false;
}

// The warning for a link result other than done, by the choice made in the dialog.
TextId LinkWarning(int nChoice, int nResult) {
    if (nResult == LINK_NUMBERS_FULL) {
        return TextId::LinkNumbersFull;
    }
    if (nChoice == 2) {
        return TextId::LinkNotJoined;
    }
    if (nResult == LINK_GAP) {
        return TextId::LinkNotFollowing;
    }
    return nChoice == 0 ? TextId::LinkAlreadyLinked : TextId::LinkAlreadyGlided;
}

} // namespace

int EquivalentRow(int r, int clef) {
    switch (clef) {
    case 0:
        return r >= 300 && r <= 400 ? r - 120 : r;
    case 1:
    case 2:
        return r >= 300 && r <= 520 ? r - 240 : r;
    case 3:
        return r >= 360 ? r - 360 : r;
    default:
        return 0;
    }
}

int EntryGrid(const CMelvoraDoc& doc) {
    return doc.m_nEntryLength != 0 && doc.m_bTriplet != 0 ? doc.m_nEntryLength : 9;
}

NoteRec* CMelvoraView::NoteAt(QPoint pt) const {
    const MeasureRec* m = m_pDoc->m_pCurMeasure;
    if (!m) {
        return nullptr;
    }
    const int len = MeasureLength(m);
    if (pt.x() < g_nScoreLeft || pt.x() > g_nScoreLeft + len || pt.y() < g_nScoreTop ||
        pt.y() > g_nScoreBottom) {
        return nullptr;
    }
    const int r = RowOf(pt.y());
    if (r == kGapRow) {
        return nullptr;
    }
    const int tick = pt.x() - g_nScoreLeft;
    for (NoteRec* n = m->firstNote; n; n = n->next) {
        if (n->staffY == r && n->onset <= tick && tick < EndOf(*n)) {
            return n;
        }
    }
    return nullptr;
}

NoteRec* CMelvoraView::NextMeasureNoteAt(QPoint pt) const {
    const MeasureRec* m = m_pDoc->m_pCurMeasure;
    if (!m || !m->next) {
        return nullptr;
    }
    const int len = MeasureLength(m);
    if (pt.x() < g_nScoreLeft + len || pt.y() < g_nScoreTop || pt.y() > g_nScoreBottom) {
        return nullptr;
    }
    const int r = RowOf(pt.y());
    if (r == kGapRow) {
        return nullptr;
    }
    const int tick = pt.x() - g_nScoreLeft - len;
    for (NoteRec* n = m->next->firstNote; n; n = n->next) {
        if (n->staffY == r && n->onset == 0 && tick < n->length) {
            return n;
        }
    }
    return nullptr;
}

NoteRec* CMelvoraView::CarriedNoteAt(QPoint pt) const {
    const MeasureRec* m = m_pDoc->m_pCurMeasure;
    if (!m || !m->prev || pt.x() < g_nScoreLeft || pt.y() < g_nScoreTop ||
        pt.y() > g_nScoreBottom) {
        return nullptr;
    }
    const int r = RowOf(pt.y());
    const int32_t plen = MeasureLength(m->prev);
    const int tick = pt.x() - g_nScoreLeft;
    // The carried bars are drawn in list order, the last one on top.
    NoteRec* pFound = nullptr;
    for (NoteRec* n = m->prev->firstNote; n; n = n->next) {
        if (n->staffY == r && tick < EndOf(*n) - plen) {
            pFound = n;
        }
    }
    return pFound;
}

void CMelvoraView::OnLButtonDown(Qt::KeyboardModifiers flags, QPoint pt) {
    MeasureRec* m = m_pDoc->m_pCurMeasure;
    if (!m) {
        return;
    }
    const int len = MeasureLength(m);
    const int L = g_nScoreLeft;
    if (pt.x() < L || pt.x() > L + len || pt.y() < g_nScoreTop || pt.y() > g_nScoreBottom) {
        return;
    }
    const int g = EntryGrid(*m_pDoc);
    const int r = RowOf(pt.y());
    if (r == kGapRow) {
        return;
    }
    if (flags & Qt::ShiftModifier) {
        if (NoteRec* n = NoteAt(pt)) {
            if (n == m_pLinkStart) {
                m_pLinkStart = nullptr;
            }
            DeleteNote(*m_pDoc, n);
            InvalidateErase();
        }
        return;
    }
    // No length chosen, or a row without a key under this clef pair (the lowest row with a bass
    // clef below): nothing to enter.
    if (m_pDoc->m_nEntryLength == 0 || !StaffYHasPitch(r, m->clef)) {
        return;
    }
    const int onset = g * ((pt.x() - L) / g);
    // A note starts inside its measure: a click that snaps to the bar line enters nothing.
    if (onset >= len) {
        return;
    }
    // A note may sound on into the next measure, but not past its end.
    const MeasureRec* pNext = m->next;
    const int64_t maxEnd = int64_t{len} + (pNext ? MeasureLength(pNext) : len);
    const int length = static_cast<int>(std::min<int64_t>(m_pDoc->m_nEntryLength, maxEnd - onset));
    const int e = EquivalentRow(r, m->clef);
    for (const NoteRec* n = m->firstNote; n; n = n->next) {
        if (SamePlace(*n, r, e, m->clef) && Overlaps(onset, length, *n)) {
            return;
        }
    }
    if (const MeasureRec* p = m->prev) {
        const int32_t plen = MeasureLength(p);
        for (const NoteRec* n = p->firstNote; n; n = n->next) {
            if (EndOf(*n) > plen && SamePlace(*n, r, e, m->clef) &&
                (onset == 0 || onset < EndOf(*n) - plen)) {
                return;
            }
        }
    }
    // Its overhang may not run into a note of the next measure in the same place either.
    if (pNext && onset + length > len) {
        for (const NoteRec* n = pNext->firstNote; n; n = n->next) {
            if (SamePlace(*n, r, e, m->clef) && n->onset < onset + length - len) {
                return;
            }
        }
    }
    NoteRec* pNew = InsertNote(*m_pDoc, onset, r, length);
    DrawAtOnce([this, pNew](QPainter& dc) {
        const QRect bar = DrawNoteBar(dc, *pNew);
        return m_bShowFingers ? bar.united(DrawFingerDigit(dc, *pNew)) : bar;
    });
}

void CMelvoraView::OnLButtonDblClk(QPoint pt) {
    MeasureRec* m = m_pDoc->m_pCurMeasure;
    NoteRec* n = NoteAt(pt);
    // The part of a note of the previous measure that sounds on into this one is that note: it
    // opens the same dialog.
    const bool bCarried = !n && (n = CarriedNoteAt(pt)) != nullptr;
    if (!m || !n) {
        return;
    }
    const QPoint ptDialog =
        pt.y() < g_nScoreTop + 300 ? QPoint(pt.x(), pt.y() + 10) : QPoint(pt.x(), pt.y() - 260);
    CNoteDialog dlg(this, mapToGlobal(ptDialog));
    dlg.m_nHand = n->hand;
    dlg.m_nFinger = n->finger;
    dlg.m_bStaccato = n->staccato == 1;
    dlg.m_bHalfSpeed = n->halfSpeed == 1;
    dlg.m_bOctaveUp = n->octaveUp == 1;

    n->selected = 1;
    DrawAtOnce([this, n, bCarried](QPainter& dc) {
        if (bCarried) {
            return DrawCarriedNoteBar(dc, *n, MeasureLength(n->measure));
        }
        const QRect bar = DrawNoteBar(dc, *n);
        return m_bShowFingers ? bar.united(DrawFingerDigit(dc, *n)) : bar;
    });
    if (dlg.DoModal() == QDialog::Accepted) {
        const int32_t nMeasure = n->measure->number;
        CSongEdit edit(*m_pDoc, EditKind::NoteSettings, nMeasure - 1, nMeasure + 1);
        // A radio group left without a choice keeps the note's value.
        if (dlg.m_nHand == 0 || dlg.m_nHand == 1) {
            n->hand = static_cast<uint8_t>(dlg.m_nHand);
        }
        if (dlg.m_nFinger >= 0 && dlg.m_nFinger <= 5) {
            n->finger = static_cast<uint8_t>(dlg.m_nFinger);
        }
        n->halfSpeed = dlg.m_bHalfSpeed ? 1 : -1;
        n->staccato = dlg.m_bStaccato ? 1 : 255;
        n->octaveUp = dlg.m_bOctaveUp ? 1 : 255;
        DerivePitches(m_pDoc->m_song, n->measure);
        if (n->octaveUp == 1 && OctaveClash(*n)) {
            n->octaveUp = 255;
            DerivePitches(m_pDoc->m_song, n->measure);
            ShowMessageBox(this, Text(TextId::NoteOctaveUpClash));
        }
        m_pDoc->SetModifiedFlag();
        m_pDoc->m_bNeedsCompile = 1;
    }
    n->selected = 0;
    InvalidateErase();
}

void CMelvoraView::OnRButtonDown(QPoint pt) {
    m_pLinkStart = NoteAt(pt);
}

void CMelvoraView::OnRButtonUp(QPoint pt) {
    NoteRec* e = NoteAt(pt);
    if (!e) {
        e = NextMeasureNoteAt(pt);
    }
    NoteRec* s = m_pLinkStart;
    m_pLinkStart = nullptr;
    // The start note must still be a note of the measure shown: the song may have been replaced,
    // the measure changed or the note deleted while the button was held.
    if (!s || !e || e == s || !IsNoteOf(m_pDoc->m_pCurMeasure, s)) {
        return;
    }
    if (s->measure == e->measure && s->onset >= e->onset) {
        return;
    }
    CLinkDialog dlg(this, mapToGlobal(QPoint(pt.x(), pt.y() + 10)));
    const MeasureRec* m = m_pDoc->m_pCurMeasure;
    auto drawBar = [m](QPainter& dc, NoteRec* n) {
        QRect rect;
        if (n->measure == m) {
            rect = DrawNoteBar(dc, *n);
        } else {
            DrawNextMeasureNoteBar(dc, *n, &rect);
        }
        return rect;
    };
    s->selected = 1;
    e->selected = 1;
    DrawAtOnce([&](QPainter& dc) { return drawBar(dc, s); });
    DrawAtOnce([&](QPainter& dc) { return drawBar(dc, e); });
    if (dlg.DoModal() == QDialog::Accepted && dlg.m_nChoice >= 0 && dlg.m_nChoice <= 2) {
        static constexpr int kKinds[] = {LINK_CHAIN, GLIDE_CHAIN, SEPARATE_CHAIN};
        int r = LINK_DONE;
        {
            CSongEdit edit(*m_pDoc, EditKind::NoteLink, s->measure->number - 1,
                           e->measure->number + 1);
            r = LinkNotes(s, e, kKinds[dlg.m_nChoice]);
            if (r == LINK_DONE) {
                m_pDoc->SetModifiedFlag();
                m_pDoc->m_bNeedsCompile = 1;
            }
        }
        if (r != LINK_DONE) {
            ShowMessageBox(this, Text(LinkWarning(dlg.m_nChoice, r)));
        }
    }
    s->selected = 0;
    e->selected = 0;
    InvalidateErase();
}
