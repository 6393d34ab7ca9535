#include "view/MelvoraView.h"

#include "document/MelvoraDoc.h"
#include "playback/Playlist.h"
#include "settings/OutputDialog.h"
#include "ui/CommandIds.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "ui/ThreadHandOff.h"
#include "view/KeyboardDisplay.h"
#include "view/ScoreDrawing.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

// ---- notifications from the sequencer's timer thread ------------------------------------------

namespace {

// Posts a notification filled on the timer thread; the view takes it over in event().
void PostSeqEvent(QObject* pView, CSeqEvent* pEvent) {
    HandOver(pEvent);
    QCoreApplication::postEvent(pView, pEvent);
}

} // namespace

void CMelvoraView::CNotifier::OnSeqMeasure(int32_t nMeasure) {
    PostSeqEvent(m_pView, new CSeqEvent(kSeqMeasureEvent, nMeasure));
}

void CMelvoraView::CNotifier::OnSeqKey(const KeyDisplayRec& rec) {
    PostSeqEvent(m_pView, new CSeqEvent(kSeqKeyEvent, 0, rec));
}

void CMelvoraView::CNotifier::OnSeqEnd() {
    PostSeqEvent(m_pView, new CSeqEvent(kSeqEndEvent));
}

// ---- the view -------------------------------------------------------------------------------

CMelvoraView::CMelvoraView(CMelvoraDoc* pDoc, IViewFrame* pFrame, QWidget* pParent)
    : QWidget(pParent), m_pDoc(pDoc), m_pFrame(pFrame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
}

CMelvoraView::~CMelvoraView() {
    if (m_bCreated) {
        // No notification may reach a view that is gone.
        if (m_pDoc->m_pPlayer) {
            m_pDoc->m_pPlayer->Stop();
            m_pDoc->m_pPlayer->m_pView = nullptr;
        }
        m_keyboard.ReleaseKeyboardBitmap();
        QCoreApplication::removePostedEvents(this);
        g_aPlaylist.clear();
        g_pnPlayOrder.clear();
    }
}

void CMelvoraView::BeginOpeningMidiOut(CMelvoraDoc& doc) {
    if (!doc.m_pPlayer || doc.m_pPlayer->m_pMidiOut->IsOpening()) {
        return;
    }
    CMidiOutDevice& device = *doc.m_pPlayer->m_pMidiOut;
    // The device belongs to the worker until Create has waited for it.
    device.m_hOwnerWnd = &doc;
    device.m_uDeviceId = MIDI_MAPPER;
    device.BeginOpen();
}

bool CMelvoraView::Create() {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (pPlayer) {
        CMidiOutDevice& device = *pPlayer->m_pMidiOut;
        int nOpen;
        if (device.IsOpening()) {
            nOpen = device.FinishOpen();
            device.m_hOwnerWnd = this;
        } else {
            device.m_hOwnerWnd = this;
            device.m_uDeviceId = MIDI_MAPPER;
            nOpen = device.Open();
        }
        if (nOpen != 0 && !OfferAnotherOutput(device)) {
            return false;
        }
        pPlayer->m_nTimerPeriod = 1;
        pPlayer->m_pView = &m_notifier;
    }
    m_keyboard.LoadKeyboardBitmap(m_keyboard.g_nKeyboardScale);
    PrepareTexts();
    m_bCreated = true;
    return true;
}

bool CMelvoraView::OfferAnotherOutput(const CMidiOutDevice& device) {
    // Why the output failed, and the choice of another one; No ends the program.
    const QString why = device.m_strOpenError.empty()
                            ? Text(TextId::MidiOpenFailed)
                            : QString::fromStdString(device.m_strOpenError);
    if (ShowMessageBox(window(), Text(TextId::OutputStartupOfferFormat).arg(why),
                       QMessageBox::Warning,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return false;
    }
    COutputDialog dialog(window(), *m_pDoc);
    return dialog.DoModal() == QDialog::Accepted && device.IsOpen();
}

bool CMelvoraView::OnCommand(int nId) {
    switch (nId) {
    case cmd::ID_PLAY:
        OnPlay();
        return true;
    case cmd::ID_PLAY_RANGE:
        OnPlayRange();
        return true;
    case cmd::ID_STOP:
        OnStop();
        return true;
    case cmd::ID_PLAY_LIST:
        OnContinuousPlay();
        return true;
    case cmd::ID_SCORE_EDIT:
        OnScoreEdit();
        return true;
    case cmd::ID_MAGNIFIER:
        OnMagnifier();
        return true;
    default:
        return OnEntryTool(nId) || OnSettingsCommand(nId);
    }
}

void CMelvoraView::OnScoreEdit() {
    m_pDoc->m_bKeyboardView = 0;
    if (CSequencer* pPlayer = m_pDoc->m_pPlayer) {
        pPlayer->Stop();
        pPlayer->m_nRate = 480;
    }
    // Measure markers the sequencer reached before it stopped may still wait in the queue: take
    // them now, so that the score shows, and the next edit goes to, the measure where playback
    // stood, not one that becomes current behind the drawn score.
    QCoreApplication::sendPostedEvents(this, kSeqMeasureEvent);
    if (m_pFrame && m_pDoc->m_pCurMeasure) {
        m_pFrame->SetMeasureBarPos(m_pDoc->m_pCurMeasure->number);
    }
    g_bContinuousPlay = 0;
    InvalidateErase();
}

void CMelvoraView::OnMagnifier() {
    m_keyboard.g_nKeyboardScale = m_keyboard.g_nKeyboardScale == 1 ? 2 : 1;
    m_keyboard.LoadKeyboardBitmap(m_keyboard.g_nKeyboardScale);
    if (m_pDoc->m_bKeyboardView == 1) {
        InvalidateErase();
    }
}

void CMelvoraView::OnSeqMeasure(int32_t nMeasure) {
    if (!m_pFrame) {
        return;
    }
    m_pFrame->SetMeasureBarPos(nMeasure);
    m_pFrame->SetMeasureLabel(nMeasure);
    // Markers of a compiled song always name one of its measures; a stray one changes nothing.
    if (MeasureRec* pMeasure = FindMeasure(m_pDoc->m_song, nMeasure)) {
        m_pDoc->m_pCurMeasure = pMeasure;
    }
}

void CMelvoraView::OnEraseBkgnd(QPainter& dc) {
    const QRect r = rect();
    if (m_pDoc->m_bKeyboardView == 0) {
        dc.fillRect(r, Qt::white);
        return;
    }
    const QImage tile(QStringLiteral(":/bitmaps/141.png"));
    if (tile.isNull()) {
        dc.fillRect(r, Qt::white);
        return;
    }
    // Tiles of 100 x 30 from the top-left corner; the last row and column are clipped.
    for (int y = 0; y <= r.bottom() + 1; y += 30) {
        for (int x = 0; x <= r.right() + 1; x += 100) {
            dc.drawImage(x, y, tile);
        }
    }
}

void CMelvoraView::OnDraw(QPainter& dc) {
    if (m_pDoc->m_bKeyboardView == 1) {
        m_keyboard.DrawKeyboard(dc, size());
        return;
    }
    if (!m_pDoc->m_pCurMeasure) {
        return; // a song being replaced has nothing to show
    }
    DrawScore(dc, *m_pDoc, size());
    if (m_pFrame) {
        m_pFrame->SetMeasureLabel(m_pDoc->m_pCurMeasure->number);
    }
}

void CMelvoraView::RedrawSurface(bool bErase) {
    if (m_surface.size() != size()) {
        m_surface = QImage(size(), QImage::Format_RGB32);
        bErase = true;
    }
    if (m_surface.isNull()) {
        return;
    }
    QPainter dc(&m_surface);
    dc.setRenderHint(QPainter::Antialiasing, false);
    if (bErase) {
        OnEraseBkgnd(dc);
    }
    OnDraw(dc);
}

void CMelvoraView::DrawAtOnce(const std::function<QRect(QPainter&)>& draw) {
    if (m_surface.isNull()) {
        return;
    }
    QRect changed;
    {
        QPainter dc(&m_surface);
        dc.setRenderHint(QPainter::Antialiasing, false);
        changed = draw(dc);
    }
    if (!changed.isEmpty()) {
        update(changed);
    }
}

void CMelvoraView::InvalidateErase() {
    RedrawSurface(true);
    update();
}

void CMelvoraView::InvalidateNoErase() {
    RedrawSurface(false);
    update();
}

bool CMelvoraView::event(QEvent* e) {
    // A notification from the timer thread is taken over before anything of it is read (for
    // any other event this does nothing).
    TakeOver(e);
    if (e->type() == kSeqMeasureEvent) {
        OnSeqMeasure(static_cast<CSeqEvent*>(e)->m_nValue);
        return true;
    }
    if (e->type() == kSeqEndEvent) {
        OnSeqEnd();
        return true;
    }
    if (e->type() == kSeqKeyEvent) {
        OnSeqKey(static_cast<CSeqEvent*>(e)->m_key);
        return true;
    }
    return QWidget::event(e);
}

void CMelvoraView::OnSeqKey(const KeyDisplayRec& rec) {
    // A record still queued when the score-edit display came back belongs to a stopped playback.
    if (m_pDoc->m_bKeyboardView != 1 || m_surface.isNull()) {
        return;
    }
    DrawAtOnce([&](QPainter& dc) {
        return m_keyboard.ShowKey(rec[0], rec[1], rec[2], rec[3], rec[4], dc);
    });
}

void CMelvoraView::mousePressEvent(QMouseEvent* e) {
    if (m_pDoc->m_bKeyboardView == 1) {
        if (e->button() == Qt::LeftButton) {
            m_keyboard.KeyboardButtonDown(e->position().toPoint());
        }
        return;
    }
    if (e->button() == Qt::LeftButton) {
        OnLButtonDown(e->modifiers(), e->position().toPoint());
    } else if (e->button() == Qt::RightButton) {
        OnRButtonDown(e->position().toPoint());
    }
}

void CMelvoraView::mouseReleaseEvent(QMouseEvent* e) {
    if (m_pDoc->m_bKeyboardView == 1) {
        if (e->button() == Qt::LeftButton &&
            m_keyboard.KeyboardButtonUp(e->position().toPoint().x(), width())) {
            InvalidateErase();
        }
        return;
    }
    if (e->button() == Qt::RightButton) {
        OnRButtonUp(e->position().toPoint());
    }
}

void CMelvoraView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (m_pDoc->m_bKeyboardView == 1) {
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    // The second press of the double click has already gone through the left-button rules.
    if (e->button() == Qt::LeftButton) {
        OnLButtonDblClk(e->position().toPoint());
    }
}

void CMelvoraView::keyPressEvent(QKeyEvent* e) {
    if (m_pDoc->m_bKeyboardView == 1 && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        if (m_keyboard.KeyboardArrow(e->key() == Qt::Key_Left ? -1 : 1, width())) {
            InvalidateErase();
        }
    }
    QWidget::keyPressEvent(e);
}

void CMelvoraView::paintEvent(QPaintEvent* e) {
    if (m_surface.size() != size()) {
        RedrawSurface(true);
    }
    QPainter p(this);
    p.drawImage(e->rect(), m_surface, e->rect());
}

void CMelvoraView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_keyboard.g_bKeyboardRecentre = 1;
    RedrawSurface(true);
}
