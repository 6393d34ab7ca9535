// The application object: takes the per-user single-instance lock, creates the document, the
// main frame and the view, opens the song named on the command line, and releases the lock at
// exit.
#pragma once

#include "app/SingleInstanceLock.h"

#include <QString>
#include <functional>
#include <memory>

class CMainFrame;
class CMelvoraDoc;

class CMelvoraApp {
public:
    explicit CMelvoraApp(QString lockPath = CSingleInstanceLock::DefaultPath());
    ~CMelvoraApp();
    CMelvoraApp(const CMelvoraApp&) = delete;
    CMelvoraApp& operator=(const CMelvoraApp&) = delete;

    // Start-up. strFile is the song to open (empty: a new song). False when the program must
    // end at once (another copy runs, or the window could not be created).
    bool InitInstance(const QString& strFile);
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

private:
    CSingleInstanceLock m_lock;
    std::unique_ptr<CMelvoraDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::function<void(CMelvoraDoc&)> m_fnBeforeCreate;
};

// The whole program: command line, headless commands, start-up and the event loop.
int MelvoraMain(int argc, char** argv);
