// Unsaved edits survive a crash. While the song is modified the program writes it now and then
// (and when the desktop session ends) to a recovery file in the user's state folder; a clean
// close removes it; the next start offers to restore a recovery file that is newer than its
// song. The song file itself is never touched.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What is kept of a modified song.
struct RecoverySnapshot {
    std::string strPathName;   // the song's own file; empty for a song that has none
    std::string strTitle;      // the title it had
    int32_t bLegacyFile = 0;   // read from the legacy layout
    std::vector<uint8_t> song; // the song in the current file layout
};

// $XDG_STATE_HOME/melvora, else $HOME/.local/state/melvora.
std::string RecoveryFolder();

// Writes snapshots on a thread of its own, so that the disk never holds up the UI or playback.
// All operations are called from one thread (the UI thread).
class CRecoveryWriter {
public:
    explicit CRecoveryWriter(std::string strFolder = RecoveryFolder());
    ~CRecoveryWriter(); // finishes a write in progress
    CRecoveryWriter(const CRecoveryWriter&) = delete;
    CRecoveryWriter& operator=(const CRecoveryWriter&) = delete;

    // Hands the snapshot to the writer thread; one still waiting is replaced.
    void Submit(RecoverySnapshot snapshot);
    // Writes at once on the calling thread (the program is about to end). Returns 0 or 1.
    int WriteNow(const RecoverySnapshot& snapshot);
    // Removes the recovery file, after a write in progress; a waiting one is dropped.
    void Remove();
    // Waits until every submitted snapshot is on disk.
    void Flush();
    const std::string& Folder() const { return m_strFolder; }

private:
    void WriterMain();
    int Write(const RecoverySnapshot& snapshot);

    std::string m_strFolder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<RecoverySnapshot> m_pending;
    bool m_bBusy = false;
    bool m_bQuit = false;
    std::thread m_thread;
};

// The recovery file of strFolder when it is newer than the song it belongs to (or the song has
// no file, or its file is gone). A recovery file that is older than its song, or unreadable, is
// removed and nullopt returned.
std::optional<RecoverySnapshot> FindRecovery(const std::string& strFolder = RecoveryFolder());
