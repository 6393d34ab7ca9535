// Unsaved edits survive a crash. While the song is modified the program writes it now and then
// (and when the desktop session ends) to a recovery file in the user's state folder; a clean
// close removes it; the next start offers to restore a recovery file that is newer than its
// song and whose writer has ended. The song file itself is never touched.
//
// The state folder must belong to the user and be private (mode 0700; a wider mode of the
// user's own folder is tightened); it is opened once without following a link, and every file
// in it is created, read and renamed relative to that folder, never through a link. Each copy
// of the program writes its own recovery file (named after its host and process), one
// self-describing file written whole and renamed into place.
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
    // Filled in by FindRecovery: the writer's host and process, and the file's name.
    std::string strHost;
    int64_t nPid = 0;
    std::string strFileName;
};

// Creates the parents of the folder (each private to the user when new); a path ending in '/'
// creates the folder too. 0 or 1 (errno set).
int MakeParents(const std::string& strFolder);

// $XDG_STATE_HOME/melvora, else $HOME/.local/state/melvora.
std::string RecoveryFolder();

// The recovery file's bytes and back: a header, the writer's host and process, then the
// snapshot's fields, each length-prefixed. False for anything else.
std::vector<uint8_t> EncodeRecovery(const RecoverySnapshot& snapshot, const std::string& strHost,
                                    int64_t nPid);
bool DecodeRecovery(const std::vector<uint8_t>& bytes, RecoverySnapshot& snapshot);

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
    // Removes this program's recovery file, after a write in progress; a waiting one is dropped.
    void Remove();
    // Removes a recovery file FindRecovery found (one of an earlier run).
    void RemoveFound(const RecoverySnapshot& found);
    // Waits until every submitted snapshot is on disk.
    void Flush();
    const std::string& Folder() const { return m_strFolder; }
    // This program's recovery file, in Folder().
    const std::string& FileName() const { return m_strFileName; }

private:
    void WriterMain();
    int Write(const RecoverySnapshot& snapshot);
    int FolderFd(); // the folder, opened (and created) at the first use; -1 when unusable

    std::string m_strFolder;
    std::string m_strHost;
    std::string m_strFileName;
    int m_nFolderFd = -1;
    bool m_bFolderTried = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<RecoverySnapshot> m_pending;
    bool m_bBusy = false;
    bool m_bQuit = false;
    std::thread m_thread;
};

// Opens the recovery folder (creating it, private, when bCreate): not through a link, owned
// by the user; a wider mode is tightened to 0700. Returns the descriptor, or -1 with strError
// saying why (empty when the folder does not exist and bCreate is false).
int OpenRecoveryFolder(const std::string& strFolder, bool bCreate, std::string& strError);

// The newest recovery file of strFolder whose writer, a copy of the program on this host, has
// ended, when it is newer than the song it belongs to (or the song has no file, or its file is
// gone). A damaged recovery file, or one older than its song, is removed. Files of copies still
// running, or of other hosts sharing the folder, are left alone. strProblem says why a folder
// that exists cannot be used (empty otherwise).
std::optional<RecoverySnapshot> FindRecovery(const std::string& strFolder, std::string& strProblem);

// This machine's host name.
std::string RecoveryHostName();
