// Shared set-up of the shell's GUI tests: a started program with a private lock file, the MIDI
// output replaced by a recorder and every message box answered by the test.
#pragma once

#include "app/MainFrame.h"
#include "app/MeasureBar.h"
#include "app/MelvoraApp.h"
#include "document/MelvoraDoc.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"
#include "ui/MessageBox.h"
#include "view/MelvoraView.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pRecording = std::make_shared<CMidiRecording>();
        SetMessageBoxHook([this](const MessageBoxRequest& r) {
            m_boxes.push_back(r);
            return m_nextAnswers.empty() ? QMessageBox::Ok : TakeAnswer();
        });
    }
    void TearDown() override {
        m_pApp.reset();
        SetMessageBoxHook({});
    }

    // Starts the program and waits for its MIDI output; false when start-up failed (or the
    // output failed and the user declined another one).
    bool Start(const QString& file = {}, const MidiOutOptions& commandLine = {}) {
        return StartWithoutWaiting(file, commandLine) && Frame().View()->WaitForOutput();
    }
    // Starts the program; its MIDI output may still be opening.
    bool StartWithoutWaiting(const QString& file = {}, const MidiOutOptions& commandLine = {}) {
        m_pApp = std::make_unique<CMelvoraApp>(LockPath(), RecoveryFolder());
        m_pApp->SetBeforeCreateHook([this](CMelvoraDoc& doc) {
            if (doc.m_pPlayer) {
                doc.m_pPlayer->m_pMidiOut->m_fnCreateBackend = MakeRecorderFactory(m_pRecording);
            }
        });
        return m_pApp->InitInstance(file, commandLine);
    }

    QString LockPath() const {
        return m_strLockPath.isEmpty() ? m_dir.filePath(QStringLiteral("melvora.lock"))
                                       : m_strLockPath;
    }
    QString RecoveryFolder() const {
        return m_strRecoveryFolder.isEmpty() ? m_dir.filePath(QStringLiteral("state"))
                                             : m_strRecoveryFolder;
    }
    CMainFrame& Frame() { return *m_pApp->MainFrame(); }
    CMelvoraDoc& Doc() { return *m_pApp->Document(); }
    CMeasureBar& Bar() { return *Frame().MeasureBar(); }
    QScrollBar& Scroll() { return *Bar().ScrollBar(); }

    QMessageBox::StandardButton TakeAnswer() {
        const auto a = m_nextAnswers.front();
        m_nextAnswers.erase(m_nextAnswers.begin());
        return a;
    }

    QTemporaryDir m_dir;
    QString m_strLockPath;       // when set, the lock file used instead of the private default
    QString m_strRecoveryFolder; // when set, the recovery folder instead of the private default
    std::shared_ptr<CMidiRecording> m_pRecording;
    std::unique_ptr<CMelvoraApp> m_pApp;
    std::vector<MessageBoxRequest> m_boxes;
    std::vector<QMessageBox::StandardButton> m_nextAnswers;
};
