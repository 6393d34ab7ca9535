#include "view/MelvoraView.h"

#include "document/MelvoraDoc.h"
#include "playback/MidiInBackends.h"
#include "playback/Transport.h"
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
#include <QTimer>
#include <chrono>
#include <sys/mman.h>
#include <utility>

// ---- notifications from the sequencer's timer thread ------------------------------------------

namespace {

// Posts a notification filled on the timer thread; the view takes it over in event().
void PostSeqEvent(QObject* pView, CSeqEvent* pEvent) {
    HandOver(pEvent);
    QCoreApplication::postEvent(pView, pEvent);
}

} // namespace

void CMelvoraView::CNotifier::OnSeqMeasure(int32_t nMeasure) {
    // The run's clock as the measure begins, read on the timer thread while it stands there.
    const CSequencer* pPlayer = m_pView->m_pDoc->m_pPlayer;
    const int64_t nRunMs = pPlayer ? pPlayer->m_practice.RunMs() : -1;
    PostSeqEvent(m_pView, new CSeqEvent(kSeqMeasureEvent, nMeasure, {}, nRunMs));
}

void CMelvoraView::CNotifier::OnSeqKey(const KeyDisplayRec& rec) {
    PostSeqEvent(m_pView, new CSeqEvent(kSeqKeyEvent, 0, rec));
}

void CMelvoraView::CNotifier::OnSeqEnd() {
    PostSeqEvent(m_pView, new CSeqEvent(kSeqEndEvent));
}

void CMelvoraView::CInputNotifier::OnMidiIn(const MidiInEvent& event) {
    auto* pEvent = new CMidiInEvent(event);
    HandOver(pEvent);
    QCoreApplication::postEvent(m_pView, pEvent);
}

void CMelvoraView::CRunNotifier::OnRunNote(const RunNote& note) {
    auto* pEvent = new CRunNoteEvent(note);
    HandOver(pEvent);
    QCoreApplication::postEvent(m_pView, pEvent);
}

// ---- the view -------------------------------------------------------------------------------

CMelvoraView::CMelvoraView(CMelvoraDoc* pDoc, IViewFrame* pFrame, QWidget* pParent)
    : QWidget(pParent), m_pDoc(pDoc), m_pFrame(pFrame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
    m_anSongHand.fill(-1);
    m_inputWatch.setInterval(1000);
    connect(&m_inputWatch, &QTimer::timeout, this, [this] { CheckInput(); });
    // About 40 frames a second: smooth enough for notes falling a few pixels a frame, and cheap
    // beside the synthesizer.
    m_frameTimer.setInterval(25);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        SyncAwaitedKeys();
        UpdateComingNotes();
    });
    m_fnNowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

CMelvoraView::~CMelvoraView() {
    if (m_bOutputPending && m_pDoc->m_pPlayer) {
        m_pDoc->m_pPlayer->m_pMidiOut->WhenOpenFinished({});
    }
    if (m_bCreated) {
        // No notification may reach a view that is gone.
        m_pDoc->m_pMidiIn->SetListener(nullptr);
        if (m_pDoc->m_pPlayer) {
            m_pDoc->m_pPlayer->m_practice.SetListener(nullptr);
        }
        m_pDoc->m_pTransport->Stop();
        m_pDoc->m_pTransport->SetListener(nullptr);
        m_keyboard.ReleaseKeyboardBitmap();
        QCoreApplication::removePostedEvents(this);
        m_pDoc->m_pTransport->ClearPlaylist();
    }
}

void CMelvoraView::BeginOpeningMidiOut(CMelvoraDoc& doc, CMidiOutDevice::OpenStart start) {
    if (!doc.m_pPlayer || doc.m_pPlayer->m_pMidiOut->IsOpening()) {
        return;
    }
    CMidiOutDevice& device = *doc.m_pPlayer->m_pMidiOut;
    // The device belongs to the worker until Create has waited for it.
    device.m_hOwnerWnd = &doc;
    device.m_uDeviceId = MIDI_MAPPER;
    device.BeginOpen(start);
}

bool CMelvoraView::Create() {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (pPlayer) {
        CMidiOutDevice& device = *pPlayer->m_pMidiOut;
        if (device.IsOpening()) {
            // Taken when it has opened; until then a play waits for it.
            m_bOutputPending = true;
            device.WhenOpenFinished(
                [this] { QCoreApplication::postEvent(this, new QEvent(kOutputOpenedEvent)); });
        } else {
            device.m_hOwnerWnd = this;
            device.m_uDeviceId = MIDI_MAPPER;
            if (device.Open() != 0 && !OfferAnotherOutput(device)) {
                return false;
            }
        }
        AttachPlayer();
    }
    m_keyboard.LoadKeyboardBitmap(m_keyboard.g_nKeyboardScale);
    PrepareTexts();
    m_bCreated = true;
    m_pDoc->m_pMidiIn->SetListener(&m_inputNotifier);
    m_pDoc->m_pPlayer->m_practice.SetListener(&m_runNotifier);
    OpenChosenInput();
    m_inputWatch.start();
    return true;
}

void CMelvoraView::AttachPlayer() {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    pPlayer->m_nTimerPeriod = 1;
    m_pDoc->m_pTransport->SetListener(&m_notifier);
}

bool CMelvoraView::WaitForOutput() {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!m_bOutputPending || !pPlayer) {
        return true;
    }
    CMidiOutDevice& device = *pPlayer->m_pMidiOut;
    device.WhenOpenFinished({});
    QCoreApplication::removePostedEvents(this, kOutputOpenedEvent);
    const int nOpen = device.FinishOpen();
    device.m_hOwnerWnd = this;
    m_bOutputPending = false;
    if (m_bStartWhenReady) {
        ShowStatusMessage({}); // the note that the synthesizer is being prepared
    }
    if (nOpen != 0 && !OfferAnotherOutput(device)) {
        m_bStartWhenReady = false;
        // As when the output fails before the window: the program ends (asking about a song
        // edited in the meantime).
        window()->close();
        return false;
    }
    if (std::exchange(m_bStartWhenReady, false) && device.IsOpen() && !pPlayer->IsRunning()) {
        StartPlayback();
    }
    return device.IsOpen();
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
    case cmd::ID_EDIT_UNDO:
        OnUndo();
        return true;
    case cmd::ID_EDIT_REDO:
        OnRedo();
        return true;
    default:
        return OnEntryTool(nId) || OnSettingsCommand(nId);
    }
}

void CMelvoraView::SetShowFingers(bool bShow) {
    if (m_bShowFingers != bShow) {
        m_bShowFingers = bShow;
        InvalidateErase();
    }
}

void CMelvoraView::OnUndo() {
    m_pLinkStart = nullptr;
    m_pDoc->Undo();
}

void CMelvoraView::OnRedo() {
    m_pLinkStart = nullptr;
    m_pDoc->Redo();
}

void CMelvoraView::OnScoreEdit() {
    m_pDoc->m_bKeyboardView = 0;
    m_pDoc->m_pTransport->Stop();
    if (CSequencer* pPlayer = m_pDoc->m_pPlayer) {
        pPlayer->m_nRate = 480;
    }
    // Measure markers the sequencer reached before it stopped may still wait in the queue: take
    // them now, so that the score shows, and the next edit goes to, the measure where playback
    // stood, not one that becomes current behind the drawn score.
    QCoreApplication::sendPostedEvents(this, kSeqMeasureEvent);
    if (m_pFrame && m_pDoc->m_pCurMeasure) {
        m_pFrame->SetMeasureBarPos(m_pDoc->m_pCurMeasure->number);
    }
    InvalidateErase();
}

void CMelvoraView::OnMagnifier() {
    m_keyboard.g_nKeyboardScale = m_keyboard.g_nKeyboardScale == 1 ? 2 : 1;
    m_keyboard.LoadKeyboardBitmap(m_keyboard.g_nKeyboardScale);
    if (m_pDoc->m_bKeyboardView == 1) {
        InvalidateErase();
    }
}

void CMelvoraView::OnSeqMeasure(int32_t nMeasure, int64_t nRunMs) {
    if (m_run.bOpen && nRunMs >= 0) {
        // The song's end tells its last measure once more; only a range starts a measure over.
        const bool bAgain = !m_run.aMeasureStarts.empty() &&
                            m_run.aMeasureStarts.back().first == nMeasure &&
                            m_pDoc->m_pTransport->State() != TransportState::Range;
        if (!bAgain) {
            m_run.aMeasureStarts.emplace_back(nMeasure, nRunMs);
            SyncAwaitedKeys(); // the keys the song may already wait for get their fingers
        }
    }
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
    DrawScore(dc, *m_pDoc, size(), m_bShowFingers);
    if (m_pFrame) {
        m_pFrame->SetMeasureLabel(m_pDoc->m_pCurMeasure->number);
    }
}

namespace {

void UnmapSurface(void* pInfo) {
    const auto* pMapping = static_cast<std::pair<void*, size_t>*>(pInfo);
    ::munmap(pMapping->first, pMapping->second);
    delete pMapping;
}

} // namespace

QImage CMelvoraView::NewSurface(QSize size) {
    // The whole surface is drawn at once: its pages are mapped in one call instead of being
    // faulted in one by one by the first paint (a few milliseconds of the start-up for a
    // window-sized surface).
    const qsizetype nBytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const size_t uBytes = static_cast<size_t>(nBytesPerLine) * static_cast<size_t>(size.height());
    if (size.isEmpty()) {
        return QImage(size, QImage::Format_RGB32);
    }
    void* pData = ::mmap(nullptr, uBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pData == MAP_FAILED) {
        return QImage(size, QImage::Format_RGB32);
    }
    return QImage(static_cast<uchar*>(pData), size.width(), size.height(), nBytesPerLine,
                  QImage::Format_RGB32, UnmapSurface, new std::pair<void*, size_t>(pData, uBytes));
}

void CMelvoraView::RedrawSurface(bool bErase) {
    if (m_surface.size() != size()) {
        m_surface = NewSurface(size());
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
    m_abMarked.fill(false);
    m_aUnderAwaited.clear();
    if (m_pDoc->m_bKeyboardView == 1) {
        // The space above the keyboard as drawn (the bars of a paint without erasing are put
        // back to it first), before the coming notes go on it.
        const QRect space = CComingNotes::Space(m_keyboard, width());
        if (bErase || m_spaceBackground.size() != space.size()) {
            m_spaceBackground = m_surface.copy(space);
            m_rcSpaceDrawn = QRect();
        }
        DrawComingSpace(dc);
        // A plain keyboard: no key of the song is lit any more; the held keys keep their marks.
        m_anSongHand.fill(-1);
        LayAwaitedMarks(dc);
        LayPlayedMarks(dc);
    }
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
    if (e->type() == QEvent::ShortcutOverride && m_pDoc->m_bKeyboardView == 1) {
        // In the keyboard display the plain arrow keys move the keyboard, before the frame's
        // previous/next measure commands on the same keys.
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
            key->modifiers() == Qt::NoModifier) {
            e->accept();
            return true;
        }
    }
    if (e->type() == kSeqMeasureEvent) {
        const auto* pSeq = static_cast<CSeqEvent*>(e);
        OnSeqMeasure(pSeq->m_nValue, pSeq->m_nRunMs);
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
    if (e->type() == kOutputOpenedEvent) {
        WaitForOutput(); // has opened: takes it without waiting
        return true;
    }
    if (e->type() == kMidiInEvent) {
        OnMidiIn(static_cast<CMidiInEvent*>(e)->m_event);
        return true;
    }
    if (e->type() == kRunNoteEvent) {
        ShowLiveJudgement(static_cast<CRunNoteEvent*>(e)->m_note);
        return true;
    }
    return QWidget::event(e);
}

void CMelvoraView::OnSeqKey(const KeyDisplayRec& rec) {
    // A record still queued when the score-edit display came back belongs to a stopped playback.
    if (m_pDoc->m_bKeyboardView != 1 || m_surface.isNull()) {
        return;
    }
    const int nPitch = KeyPitch(rec[0], rec[2]);
    if (nPitch >= 0 && rec[3] <= 1) {
        m_anSongHand[static_cast<size_t>(nPitch)] = rec[1] == 1 ? static_cast<int8_t>(rec[3]) : -1;
    }
    DrawAtOnce([this, &rec](QPainter& dc) {
        // The learner's marks stay on top of the song's keys, in the colour of the moment.
        QRect changed = LiftPlayedMarks(dc);
        changed |= LiftAwaitedMarks(dc);
        changed |= m_keyboard.ShowKey(rec[0], rec[1], rec[2], rec[3], rec[4], dc);
        changed |= LayAwaitedMarks(dc);
        return changed | LayPlayedMarks(dc);
    });
}

void CMelvoraView::mousePressEvent(QMouseEvent* e) {
    if (m_pDoc->m_bKeyboardView == 1) {
        if (e->button() == Qt::LeftButton) {
            m_keyboard.KeyboardButtonDown(e->position().toPoint());
            // The mouse plays the key under it while the button is held.
            const int nPitch = m_keyboard.KeyAtPoint(e->position().toPoint());
            if (nPitch >= 0) {
                m_pDoc->m_pMidiIn->MouseDown(nPitch, CComputerKeyboardIn::kVelocity);
                m_bMouseKey = true;
            }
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
    if (e->button() == Qt::LeftButton && m_bMouseKey) {
        m_bMouseKey = false;
        m_pDoc->m_pMidiIn->MouseUp();
    }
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
    if (CComputerKeyboardIn* pKeys = ComputerKeyboard();
        pKeys && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // "." and "," (the keys of ">" and "<") move both rows an octave up and down; Page Up
        // and Page Down stay the commands that step the measure shown.
        if (e->key() == Qt::Key_Period || e->key() == Qt::Key_Comma) {
            pKeys->ShiftOctave(e->key() == Qt::Key_Period ? 1 : -1);
            ShowKeyboardInputStatus();
            e->accept();
            return;
        }
        if (pKeys->KeyDown(e->key(), e->isAutoRepeat())) {
            e->accept();
            return;
        }
    }
    if (m_pDoc->m_bKeyboardView == 1 && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        if (m_keyboard.KeyboardArrow(e->key() == Qt::Key_Left ? -1 : 1, width())) {
            InvalidateErase();
        }
    }
    QWidget::keyPressEvent(e);
}

void CMelvoraView::keyReleaseEvent(QKeyEvent* e) {
    if (CComputerKeyboardIn* pKeys = ComputerKeyboard();
        pKeys && pKeys->KeyUp(e->key(), e->isAutoRepeat())) {
        e->accept();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void CMelvoraView::paintEvent(QPaintEvent* e) {
    if (m_surface.size() != size()) {
        RedrawSurface(true);
    }
    QPainter p(this);
    p.drawImage(e->rect(), m_surface, e->rect());
    if (!std::exchange(m_bPainted, true) && m_bOutputPending) {
        // The window is on screen (once this paint has been delivered): the output that the
        // start began opening may now load its SoundFont.
        QTimer::singleShot(0, this, [this] {
            if (m_bOutputPending && m_pDoc->m_pPlayer) {
                m_pDoc->m_pPlayer->m_pMidiOut->ReleaseOpen();
            }
        });
    }
}

void CMelvoraView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_keyboard.g_bKeyboardRecentre = 1;
    RedrawSurface(true);
}
