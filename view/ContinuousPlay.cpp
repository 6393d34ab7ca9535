// Continuous playback: the play-list command and the end of a song, which opens and plays the
// next song of the list.
#include "document/MelvoraDoc.h"
#include "playback/Playlist.h"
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
    if (m_pDoc->m_pPlayer && m_pDoc->m_pPlayer->IsRunning()) {
        OnStop();
    }
    {
        CPlaylistDialog dlg(this);
        dlg.DoModal();
    }
    if (g_bPlaylistAccepted && !g_aPlaylist.empty()) {
        OnStop();
        g_bContinuousPlay = 1;
        g_nPlayPos = 0;
        OnSeqEnd();
    }
    g_bPlaylistAccepted = 0;
}

void CMelvoraView::ShowStatusMessage(const QString& text) {
    if (auto* pMain = qobject_cast<QMainWindow*>(window())) {
        pMain->statusBar()->showMessage(text);
    }
}

void CMelvoraView::OnSeqEnd() {
    // An end that arrives after the user stopped continuous playback starts nothing.
    if (!g_bContinuousPlay) {
        return;
    }
    const int32_t nSongs = static_cast<int32_t>(g_aPlaylist.size());
    // A song that cannot play (gone, unreadable, not a song, no notes) is skipped with a note in
    // the status bar, so that an unattended round goes on; when no song of the list can play,
    // continuous playback ends instead of going round for ever.
    for (int32_t nTried = 0; nTried < nSongs; ++nTried) {
        if (g_nPlayPos < 0 || g_nPlayPos > nSongs - 1) {
            g_nPlayPos = 0;
        }
        const int32_t nIndex = g_nPlayPos < static_cast<int32_t>(g_pnPlayOrder.size())
                                   ? g_pnPlayOrder[static_cast<size_t>(g_nPlayPos)]
                                   : g_nPlayPos;
        ++g_nPlayPos;
        if (nIndex < 0 || nIndex >= nSongs) {
            continue;
        }
        const std::string& strPath = g_aPlaylist[static_cast<size_t>(nIndex)];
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
            g_bContinuousPlay = 0;
            return;
        }
        OnPlay();
        return;
    }
    g_bContinuousPlay = 0;
    ShowMessageBox(this, Text(TextId::PlaylistNothingPlayable), QMessageBox::Warning,
                   QMessageBox::Ok);
}
