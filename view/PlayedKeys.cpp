// The learner's own notes in the view: the chosen input, the computer keyboard's keys, and the
// marks of the keys they hold on the keyboard display.
#include "view/MelvoraView.h"

#include "document/MelvoraDoc.h"
#include "playback/MidiInBackends.h"
#include "playback/MidiInChoice.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/KeyboardDisplay.h"

#include <QFocusEvent>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>

// Returns null whenever the current input backend is not the computer keyboard, and every caller
// here checks for that.
CComputerKeyboardIn* CMelvoraView::ComputerKeyboard() const {
    return dynamic_cast<CComputerKeyboardIn*>(m_pDoc->m_pMidiIn->Backend());
}

void CMelvoraView::OpenChosenInput() {
    std::string strError;
    MidiOutOptions& kept = m_pDoc->m_pPlayer->m_pMidiOut->m_options;
    // A nonzero result means the input did not open, and strError then holds the reason shown to
    // the user.
    if (ApplyMidiInChoice(*m_pDoc->m_pMidiIn, kept, kept, strError) != 0) {
        ShowMessageBox(window(),
                       Text(TextId::InputOpenFailedFormat).arg(QString::fromStdString(strError)),
                       QMessageBox::Warning, QMessageBox::Ok);
    }
    // The status line is refreshed whether or not the open succeeded.
    ShowKeyboardInputStatus();
}

void CMelvoraView::ShowKeyboardForInput() {
    if (m_pDoc->m_pMidiIn->IsOpen()) {
        ShowKeyboardDisplay();
    }
}

void CMelvoraView::CheckInput() {
    CMidiInDevice& input = *m_pDoc->m_pMidiIn;
    std::string strWhy;
    if (!input.InputLost(strWhy)) {
        return;
    }
    // Closed before the user is told, so the report comes once.
    MidiOutOptions& kept = m_pDoc->m_pPlayer->m_pMidiOut->m_options;
    // Changing only the input name in a copy of the kept options makes the apply close the input
    // and leave every other option as it was.
    MidiOutOptions none = kept;
    none.m_strInput = kMidiInNone;
    std::string strIgnored;
    ApplyMidiInChoice(input, kept, none, strIgnored);
    ShowMessageBox(window(), QString::fromStdString(strWhy), QMessageBox::Warning, QMessageBox::Ok);
}

void CMelvoraView::ShowKeyboardInputStatus() {
    const CComputerKeyboardIn* pKeys = ComputerKeyboard();
    auto* pMain = qobject_cast<QMainWindow*>(window());
    if (!pKeys || !pMain) {
        return;
    }
    // The status names key Z as C of octave 3 plus the backend's Octave(); for example, Octave()
    // of 1 gives "Z = C4".
    pMain->statusBar()->showMessage(Text(TextId::KeyboardInputStatusFormat)
                                        .arg(QStringLiteral("Z = C%1").arg(3 + pKeys->Octave())));
}

void CMelvoraView::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    ShowKeyboardInputStatus();
}

void CMelvoraView::focusOutEvent(QFocusEvent* e) {
    // Keys released while another window or a dialog has the focus never reach the view.
    if (CComputerKeyboardIn* pKeys = ComputerKeyboard()) {
        pKeys->ReleaseAll();
    }
    // A key held down with the mouse is released too, so it does not keep sounding after the focus
    // leaves.
    if (m_bMouseKey) {
        m_bMouseKey = false;
        m_pDoc->m_pMidiIn->MouseUp();
    }
    QWidget::focusOutEvent(e);
}

void CMelvoraView::OnMidiIn(const MidiInEvent& event) {
    // Sustain events are ignored, and any key above 127 is rejected before it is used to index
    // m_abPlayed.
    if (event.m_kind == MidiInEvent::Kind::Sustain || event.m_byKey > 127) {
        return;
    }
    const bool bDown = event.m_kind == MidiInEvent::Kind::NoteOn;
    bool& bPlayed = m_abPlayed[event.m_byKey];
    // A press or release that matches the key's recorded state changes nothing and draws nothing.
    if (bPlayed == bDown) {
        return;
    }
    bPlayed = bDown;
    // The state is recorded even when the keyboard view is hidden or has no surface, so the next
    // redraw can show the held keys.
    if (m_pDoc->m_bKeyboardView != 1 || m_surface.isNull()) {
        return;
    }
    DrawAtOnce([this](QPainter& dc) {
        QRect changed = LiftPlayedMarks(dc); // first: what lay under the old marks comes back
        changed |= LayPlayedMarks(dc);
        return changed;
    });
}

// Puts back the saved pixels under each laid mark, then clears the mark's flag and image. Returns
// the union of the restored rectangles.
QRect CMelvoraView::LiftPlayedMarks(QPainter& dc) {
    QRect changed;
    for (size_t nPitch = 0; nPitch < m_abMarked.size(); ++nPitch) {
        if (!m_abMarked[nPitch]) {
            continue;
        }
        m_abMarked[nPitch] = false;
        const QRect rect = m_keyboard.PlayedMarkRect(static_cast<int>(nPitch));
        dc.drawImage(rect.topLeft(), m_aUnderMark[nPitch]);
        m_aUnderMark[nPitch] = QImage();
        changed |= rect;
    }
    return changed;
}

QRect CMelvoraView::LayPlayedMarks(QPainter& dc) {
    QRect changed;
    for (size_t nPitch = 0; nPitch < m_abPlayed.size(); ++nPitch) {
        const QRect rect = m_keyboard.PlayedMarkRect(static_cast<int>(nPitch));
        if (!m_abPlayed[nPitch] || rect.isEmpty()) {
            continue;
        }
        // Copies the surface under the mark before drawing it, so LiftPlayedMarks can restore it
        // later. Pitches with an empty mark rectangle get no mark.
        m_aUnderMark[nPitch] = m_surface.copy(rect);
        m_abMarked[nPitch] = true;
        // m_anSongHand[nPitch] sets how each pitch's mark is drawn, and the area it reports is
        // added to the changed area.
        changed |= m_keyboard.DrawPlayedMark(dc, static_cast<int>(nPitch), m_anSongHand[nPitch]);
    }
    return changed;
}
