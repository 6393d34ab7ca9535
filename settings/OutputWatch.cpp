/*
 * Runs on a timer started in the constructor: each tick first asks the device for a recording
 * failure and then checks whether the running song's output has gone. When it has gone, Check
 * stops the transport and closes the device before any message is shown, then halts the timer
 * while the warning is open. Answering Yes opens the output dialog modally, and the timer starts
 * again either way.
 */
#include "settings/OutputWatch.h"

#include "document/MelvoraDoc.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"
#include "settings/OutputDialog.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

COutputWatch::COutputWatch(QWidget* pWindow, CMelvoraDoc& doc)
    : QObject(pWindow), m_pWindow(pWindow), m_doc(doc) {
    m_timer.setInterval(kIntervalMs);
    // The audio file is looked at before the output on each tick, so a recording failure is
    // reported even on a tick where Check then goes on to a long modal dialog.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        CheckAudioFile();
        Check();
    });
    m_timer.start();
}

bool COutputWatch::Check() {
    CSequencer* pPlayer = m_doc.m_pPlayer;
    if (!pPlayer || !pPlayer->IsRunning())
        return false;
    CMidiOutDevice& device = *pPlayer->m_pMidiOut;
    std::string strWhy;
    // OutputLost fills strWhy with the reason, which is shown to the user together with the
    // output's name.
    if (!device.OutputLost(strWhy))
        return false;
    const QString name = QString::fromStdString(device.OutputName());
    // Stopping comes before Close so that the song's ticks no longer reach a device that is about
    // to be closed.
    m_doc.m_pTransport->Stop();
    device.Close();
    m_timer.stop(); // not again while the user answers
    const auto answer = ShowMessageBox(
        m_pWindow, Text(TextId::OutputLostFormat).arg(name, QString::fromStdString(strWhy)),
        QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        COutputDialog dialog(m_pWindow, m_doc);
        dialog.DoModal();
    }
    // Restarted whether the user chose another output or not; it is also restarted after the
    // dialog if the new output is lost again later.
    m_timer.start();
    return true;
}

bool COutputWatch::CheckAudioFile() {
    std::string strWhy;
    // There is no song check here: a failure is taken from the device whether or not a song plays.
    if (!m_doc.m_pPlayer || !m_doc.m_pPlayer->m_pMidiOut->TakeAudioFileFailure(strWhy))
        return false;
    // The recording has stopped; the song, if one plays, goes on.
    ShowMessageBox(m_pWindow, QString::fromStdString(strWhy), QMessageBox::Warning,
                   QMessageBox::Ok);
    return true;
}
