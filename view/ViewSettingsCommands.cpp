// The view's settings and measure-editing commands: the dialogs live in settings/, NEXT draws
// into the view.
#include "document/MelvoraDoc.h"
#include "settings/MeasureRangeDialog.h"
#include "settings/SettingsCommands.h"
#include "ui/CommandIds.h"
#include "view/MelvoraView.h"
#include "view/ScoreDrawing.h"

#include <QPainter>

// Routes a settings or measure-editing command id to its handler and returns true; any other id
// returns false, so the caller can pass it on elsewhere.
bool CMelvoraView::OnSettingsCommand(int nId) {
    switch (nId) {
    case cmd::ID_CLEF:
        OnClef();
        return true;
    case cmd::ID_KEY_SIGNATURE:
        OnKeySignature();
        return true;
    case cmd::ID_TIME_SIGNATURE:
        OnTimeSignature();
        return true;
    case cmd::ID_TEMPO:
        OnTempo();
        return true;
    case cmd::ID_INSTRUMENT:
        OnInstrument();
        return true;
    case cmd::ID_MEASURE_DELETE:
        OnDeleteMeasures();
        return true;
    case cmd::ID_MEASURE_INSERT:
        OnInsertMeasure();
        return true;
    case cmd::ID_MEASURE_COPY:
        OnCopyMeasures();
        return true;
    case cmd::ID_MEASURE_MOVE:
        OnMoveMeasures();
        return true;
    case cmd::ID_NEXT_PREVIEW:
        OnShowNext();
        return true;
    default:
        return false;
    }
}

void CMelvoraView::OnClef() {
    ClefCommand(*m_pDoc, this);
}

void CMelvoraView::OnKeySignature() {
    KeySignatureCommand(*m_pDoc, this);
}

void CMelvoraView::OnTimeSignature() {
    TimeSignatureCommand(*m_pDoc, this);
}

void CMelvoraView::OnTempo() {
    TempoCommand(*m_pDoc, this);
}

void CMelvoraView::OnInstrument() {
    InstrumentCommand(*m_pDoc, this);
}

void CMelvoraView::OnDeleteMeasures() {
    // The four measure edits share MeasureEditCommand, which is told the kind of edit by its last
    // argument.
    MeasureEditCommand(*m_pDoc, this, MEASURE_EDIT_DELETE);
}

void CMelvoraView::OnInsertMeasure() {
    MeasureEditCommand(*m_pDoc, this, MEASURE_EDIT_INSERT);
}

void CMelvoraView::OnCopyMeasures() {
    MeasureEditCommand(*m_pDoc, this, MEASURE_EDIT_COPY);
}

void CMelvoraView::OnMoveMeasures() {
    MeasureEditCommand(*m_pDoc, this, MEASURE_EDIT_MOVE);
}

void CMelvoraView::OnShowNext() {
    const MeasureRec* pCur = m_pDoc->m_pCurMeasure;
    // Without a current measure, a measure after it or a drawing surface, there is nothing to
    // preview and nothing is drawn.
    if (!pCur || !pCur->next || m_surface.isNull()) {
        return;
    }
    // The notes that open the next measure (onset below a quarter note), drawn right of this
    // one until the next repaint; nothing is stored.
    QRect changed;
    {
        // The painter lives in its own block, so painting on the surface has ended before the
        // changed area is scheduled for repaint.
        QPainter dc(&m_surface);
        dc.setRenderHint(QPainter::Antialiasing, false);
        // The walk stops at the first note with onset 72 or more, so any note listed after it is
        // skipped even if its onset is lower.
        for (const NoteRec* p = pCur->next->firstNote; p && p->onset < 72; p = p->next) {
            QRect r;
            // A note whose measure has no previous measure draws nothing and adds nothing to the
            // changed area.
            if (DrawNextMeasureNoteBar(dc, *p, &r)) {
                // The rectangles are united: bars covering x 500..540 and 520..580 make 500..580.
                changed |= r;
            }
        }
    }
    // When no note was drawn, changed stays empty and no repaint is requested.
    if (!changed.isEmpty()) {
        update(changed);
    }
}
