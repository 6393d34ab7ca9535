// Continuous playback: the play-list command and the end of a song, which opens and plays the
// next song of the list.
#include "document/MelvoraDoc.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/MelvoraView.h"
#include "view/PlaylistDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

namespace {

QString ProblemText(PlaylistSongProblem problem, const std::string& strReason) {
    switch (problem) {
    case PlaylistSongProblem::Unreadable:
        return strReason.empty() ? Text(TextId::DocReadFailed) : QString::fromStdString(strReason);
    case PlaylistSongProblem::NotASong:
        return Text(TextId::PlaylistReasonNotASong);
    case PlaylistSongProblem::Damaged:
        return Text(TextId::PlaylistReasonDamaged);
    case PlaylistSongProblem::NoNotes:
        return Text(TextId::PlaylistReasonNoNotes);
    case PlaylistSongProblem::None:
        break;
    }
    return {};
}

} // namespace

void CMelvoraView::OnContinuousPlay() {
    CTransport& transport = *m_pDoc->m_pTransport;
    if (transport.IsRunning()) {
        OnStop();
    }
    bool bAccepted = false;
    {
        CPlaylistDialog dlg(this, transport);
        dlg.DoModal();
        bAccepted = dlg.Accepted();
    }
    if (bAccepted) {
        OnStop();
        if (transport.BeginContinuousPlay()) {
            PlayNextSong();
        }
    }
}

void CMelvoraView::ShowStatusMessage(const QString& text) {
    if (auto* pMain = qobject_cast<QMainWindow*>(window())) {
        pMain->statusBar()->showMessage(text);
    }
}

void CMelvoraView::OnSeqEnd() {
    FinishPracticeView(); // a practice run that reached the song's end
    // An end that arrives after the user stopped continuous playback, or a second notice of an
    // end already taken, starts nothing.
    if (m_pDoc->m_pTransport->TakeSongEnd()) {
        PlayNextSong();
    }
}

void CMelvoraView::PlayNextSong() {
    CTransport& transport = *m_pDoc->m_pTransport;
    const int32_t nSongs = transport.PlaylistSize();
    // A song that cannot play (gone, unreadable, not a song, no notes) is skipped with a note in
    // the status bar, so that an unattended round goes on; when no song of the list can play,
    // continuous playback ends instead of going round for ever.
    for (int32_t nTried = 0; nTried < nSongs; ++nTried) {
        const std::string strPath = transport.NextPlaylistSong();
        if (strPath.empty()) {
            continue;
        }
        std::string strReason;
        const PlaylistSongProblem problem = CheckPlaylistSong(strPath, strReason);
        if (problem != PlaylistSongProblem::None) {
            ShowStatusMessage(Text(TextId::PlaylistSkippedFormat)
                                  .arg(QFileInfo(QFile::decodeName(strPath.c_str())).fileName(),
                                       ProblemText(problem, strReason)));
            continue;
        }
        if (!m_pDoc->OpenDocumentFile(strPath)) {
            // The user kept the current song (save question cancelled) or it could not be read
            // after all (already reported): the round rests here.
            transport.EndContinuousPlay();
            return;
        }
        OnPlay();
        return;
    }
    transport.EndContinuousPlay();
    ShowMessageBox(this, Text(TextId::PlaylistNothingPlayable), QMessageBox::Warning,
                   QMessageBox::Ok);
}
