// The application object: takes the per-user single-instance lock, creates the document, the
// main frame and the view, opens the song named on the command line, and releases the lock at
// exit. While the song is modified it keeps a recovery file of it (every 30 s, and when SIGTERM
// or SIGHUP ends the program with the desktop session); a clean exit removes it, and the next
// start offers to restore it.
#pragma once

#include "app/SingleInstanceLock.h"
#include "playback/MidiOutDevice.h"

#include <QString>
#include <functional>
#include <memory>

class CMainFrame;
class CMelvoraDoc;
class CRecoveryWriter;
class QSocketNotifier;
class QTimer;

class CMelvoraApp {
public:
    // recoveryFolder: where the recovery file is kept (empty: the user's state folder).
    explicit CMelvoraApp(QString lockPath = CSingleInstanceLock::DefaultPath(),
                         QString recoveryFolder = {});
    ~CMelvoraApp();
    CMelvoraApp(const CMelvoraApp&) = delete;
    CMelvoraApp& operator=(const CMelvoraApp&) = delete;

    // Start-up. strFile is the song to open (empty: a new song); commandLine, the MIDI output
    // options of the command line, which the output device keeps. False when the program must
    // end at once (another copy runs, or the window could not be created).
    bool InitInstance(const QString& strFile, const MidiOutOptions& commandLine = {});
    // Exit: releases the lock and the window.
    int ExitInstance();

    // Called with the document before the window is created (tests put a recorder in place of
    // the MIDI output here).
    void SetBeforeCreateHook(std::function<void(CMelvoraDoc&)> hook) {
        m_fnBeforeCreate = std::move(hook);
    }

    CMelvoraDoc* Document() const { return m_pDoc.get(); }
    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CSingleInstanceLock& Lock() { return m_lock; }

    // How often the modified song is written to the recovery file (default 30 s).
    void SetRecoveryIntervalMs(int nMs);
    // The periodic step: a modified song goes to the recovery file (written by a thread of its
    // own); once the song is no longer modified the file is removed.
    void SaveRecovery();
    CRecoveryWriter* Recovery() const { return m_pRecovery.get(); }
    // SIGTERM or SIGHUP has arrived: the recovery file has been written and the event loop
    // told to end.
    bool EndRequested() const { return m_bEndRequested; }

private:
    void OfferRecovery();
    void OnEndSignal();

    CSingleInstanceLock m_lock;
    std::unique_ptr<CMelvoraDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::function<void(CMelvoraDoc&)> m_fnBeforeCreate;
    std::unique_ptr<CRecoveryWriter> m_pRecovery;
    std::unique_ptr<QTimer> m_pRecoveryTimer;
    std::unique_ptr<QSocketNotifier> m_pSignalNotifier;
    bool m_bRecoveryWritten = false; // a recovery file of this run may exist
    bool m_bEndRequested = false;
};

// The whole program: command line, headless commands, start-up and the event loop.
int MelvoraMain(int argc, char** argv);
