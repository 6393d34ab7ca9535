// The transport commands of the view: play, play range and stop (through the document's
// transport), and the switch to the keyboard display that comes with playing.
#include "playback/Transport.h"
#include "document/MelvoraDoc.h"
#include "playback/SongCompiler.h"
#include "song/SongFile.h"
#include "song/SongModel.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/MelvoraView.h"
#include "view/PlayRangeDialog.h"

#include <QCoreApplication>
#include <utility>

namespace {} // namespace

QString TransportFailureText(TransportResult result) {
    switch (result) {
    case TransportResult::AlreadyRunning:
        return Text(TextId::PlayStartAlreadyRunning);
    case TransportResult::NothingToPlay:
        return Text(TextId::PlayStartNothingLeft);
    case TransportResult::NoTimer:
        return Text(TextId::PlayStartNoTimer);
    case TransportResult::OutputLost:
        return Text(TextId::PlayMidiOutUnavailable);
    default:
        return Text(TextId::PlayStartFailedFormat).arg(static_cast<int>(result));
    }
}

void CMelvoraView::ShowKeyboardDisplay() {
    if (m_pDoc->m_bKeyboardView != 0) {
        return;
    }
    m_pDoc->m_bKeyboardView = 1;
    // On screen before the first note sounds.
    RedrawSurface(true);
    repaint();
    // The editing commands go grey at once, also when no command started the playback.
    if (IDocHost* pHost = m_pDoc->GetHost()) {
        pHost->DocumentStateChanged();
    }
}

bool CMelvoraView::StartPlayback() {
    if (m_bOutputPending) {
        // The SoundFont is still loading: playback starts once it has (WaitForOutput), from the
        // first note.
        m_bStartWhenReady = true;
        ShowStatusMessage(Text(TextId::PlayWaitingForSynth));
        return true;
    }
    const TransportResult result = m_pDoc->m_pTransport->Start(m_pDoc->m_song.m_nProgram);
    if (result != TransportResult::Started) {
        ShowMessageBox(this, TransportFailureText(result), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    BeginPracticeView();
    UpdateComingNotes(); // the coming notes fall while it plays
    return true;
}

bool CMelvoraView::CompileForPlay() {
    if (!m_pDoc->m_bNeedsCompile) {
        return true;
    }
    // A song read from a file is within the bounds; one grown by editing may not be, and
    // compiling it could take the memory of the machine.
    if (!SongWithinCompileBounds(m_pDoc->m_song)) {
        ShowMessageBox(this,
                       Text(TextId::PlaySongTooLargeFormat)
                           .arg(MAX_SONG_MEASURES)
                           .arg(static_cast<qlonglong>(MAX_SONG_KEY_EVENTS)),
                       QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    m_pDoc->m_bNeedsCompile = 0;
    Compile(*m_pDoc);
    return true;
}

bool CMelvoraView::OnPlay() {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!pPlayer || pPlayer->IsRunning()) {
        return false;
    }
    if (CountAllNotes(m_pDoc->m_song) == 0) {
        ShowMessageBox(this, Text(TextId::PlayNothingToPlay), QMessageBox::Information,
                       QMessageBox::Ok);
        return false;
    }
    if (!m_bOutputPending && !pPlayer->m_pMidiOut->IsOpen()) {
        ShowMessageBox(this, Text(TextId::PlayMidiOutUnavailable), QMessageBox::Warning,
                       QMessageBox::Ok);
        return false;
    }
    if (!CompileForPlay()) {
        return false;
    }
    m_pDoc->m_pTransport->PrepareToPlay();
    ShowKeyboardDisplay();
    return StartPlayback();
}

void CMelvoraView::OnPlayRange() {
    CSequencer* pPlayer = m_pDoc->m_pPlayer;
    if (!pPlayer || pPlayer->IsRunning()) {
        return;
    }
    if (CountAllNotes(m_pDoc->m_song) == 0) {
        ShowMessageBox(this, Text(TextId::PlayNothingToPlay), QMessageBox::Information,
                       QMessageBox::Ok);
        return;
    }
    if (!CompileForPlay()) {
        return;
    }
    CSequencerTrack* pTrack = pPlayer->GetTrack(0);
    if (!pTrack) {
        return;
    }
    CPlayRangeDialog dlg(this);
    // Every measure of the song is offered, also those without notes: markers are found by
    // the measure number they carry.
    dlg.m_nMaxMeasure = CountMeasures(m_pDoc->m_song);
    dlg.m_nFirst = pPlayer->m_nRangeFirst;
    dlg.m_nLast = pPlayer->m_nRangeLast;
    for (;;) {
        if (dlg.DoModal() != QDialog::Accepted) {
            return;
        }
        QString warning;
        uint32_t uStart = 0;
        uint32_t uEnd = 0;
        if (dlg.m_nFirst > dlg.m_nMaxMeasure) {
            warning =
                Text(TextId::PlayRangeFirstBeyondFormat).arg(dlg.m_nFirst).arg(dlg.m_nMaxMeasure);
        } else if (dlg.m_nLast > dlg.m_nMaxMeasure) {
            warning =
                Text(TextId::PlayRangeLastBeyondFormat).arg(dlg.m_nLast).arg(dlg.m_nMaxMeasure);
        } else if (dlg.m_nFirst > dlg.m_nLast) {
            // A reversed range never reaches the sequencer: it would turn on every tick.
            warning = Text(TextId::PlayRangeReversed);
        } else if (pTrack->FindRangePositions(dlg.m_nFirst, dlg.m_nLast, uStart, uEnd) != 0) {
            // Nor does a range without a note: it would end where it starts.
            warning = Text(TextId::PlayRangeNoNotes);
        }
        if (warning.isEmpty()) {
            break;
        }
        ShowMessageBox(this, warning, QMessageBox::Warning, QMessageBox::Ok);
    }
    m_pDoc->m_pTransport->PrepareRange(dlg.m_nFirst, dlg.m_nLast);
    if (m_pDoc->m_bKeyboardView != 0) {
        ClearKeyboardForJump();
    }
    ShowKeyboardDisplay();
    StartPlayback();
}

void CMelvoraView::ClearKeyboardForJump() {
    QCoreApplication::sendPostedEvents(this, kSeqMeasureEvent);
    QCoreApplication::sendPostedEvents(this, kSeqKeyEvent);
    InvalidateErase();
}

void CMelvoraView::OnStop() {
    m_pDoc->m_pTransport->Stop();
    if (std::exchange(m_bStartWhenReady, false)) {
        ShowStatusMessage({});
    }
    UpdateComingNotes(); // they stand still where the song stopped
    FinishPracticeView();
}
