// The recovery file: unsaved.mvr (the song, a song file of the current layout) and
// unsaved.info (the legacy flag and the title on a line each, then the song's own path).
#include "document/Recovery.h"

#include "song/FileAccess.h"

#include <cerrno>
#include <cstdlib>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSongName = "unsaved.mvr";
constexpr const char* kInfoName = "unsaved.info";

// Creates the folder and its parents (private to the user when new). 0 or 1.
int MakeFolders(const std::string& strFolder) {
    for (size_t uPos = 1; uPos <= strFolder.size(); ++uPos) {
        if (uPos == strFolder.size() || strFolder[uPos] == '/') {
            const std::string strPart = strFolder.substr(0, uPos);
            if (::mkdir(strPart.c_str(), 0700) != 0 && errno != EEXIST) {
                return 1;
            }
        }
    }
    return 0;
}

bool Newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

} // namespace

std::string RecoveryFolder() {
    const char* pszState = std::getenv("XDG_STATE_HOME");
    if (pszState && pszState[0] == '/') {
        return std::string(pszState) + "/melvora";
    }
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome ? pszHome : "") + "/.local/state/melvora";
}

CRecoveryWriter::CRecoveryWriter(std::string strFolder)
    : m_strFolder(std::move(strFolder)), m_thread(&CRecoveryWriter::WriterMain, this) {}

CRecoveryWriter::~CRecoveryWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

int CRecoveryWriter::Write(const RecoverySnapshot& snapshot) {
    if (MakeFolders(m_strFolder) != 0) {
        return 1;
    }
    const std::string strInfo = std::to_string(snapshot.bLegacyFile) + "\n" + snapshot.strTitle +
                                "\n" + snapshot.strPathName;
    std::string strError;
    // The information first: a song file without it is never offered.
    if (WriteFileAtomically(
            m_strFolder + "/" + kInfoName,
            std::span(reinterpret_cast<const uint8_t*>(strInfo.data()), strInfo.size()),
            strError) != 0) {
        return 1;
    }
    return WriteFileAtomically(m_strFolder + "/" + kSongName, snapshot.song, strError) != 0 ? 1 : 0;
}

void CRecoveryWriter::WriterMain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bQuit || m_pending; });
        if (!m_pending) {
            return; // quit with nothing waiting
        }
        const RecoverySnapshot snapshot = std::move(*m_pending);
        m_pending.reset();
        m_bBusy = true;
        lock.unlock();
        Write(snapshot);
        lock.lock();
        m_bBusy = false;
        m_wake.notify_all();
    }
}

void CRecoveryWriter::Submit(RecoverySnapshot snapshot) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = std::move(snapshot);
    }
    m_wake.notify_all();
}

int CRecoveryWriter::WriteNow(const RecoverySnapshot& snapshot) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pending.reset();
    m_wake.wait(lock, [this] { return !m_bBusy; });
    return Write(snapshot);
}

void CRecoveryWriter::Remove() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pending.reset();
    m_wake.wait(lock, [this] { return !m_bBusy; });
    ::unlink((m_strFolder + "/" + kSongName).c_str());
    ::unlink((m_strFolder + "/" + kInfoName).c_str());
}

void CRecoveryWriter::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_bBusy && !m_pending; });
}

std::optional<RecoverySnapshot> FindRecovery(const std::string& strFolder) {
    const std::string strSong = strFolder + "/" + kSongName;
    const std::string strInfo = strFolder + "/" + kInfoName;
    auto discard = [&] {
        ::unlink(strSong.c_str());
        ::unlink(strInfo.c_str());
        return std::nullopt;
    };
    struct stat stRecovery {};
    if (::stat(strSong.c_str(), &stRecovery) != 0) {
        ::unlink(strInfo.c_str());
        return std::nullopt;
    }
    RecoverySnapshot snapshot;
    std::vector<uint8_t> info;
    std::string strError;
    if (ReadWholeFile(strInfo, info, strError) != FileReadResult::Ok ||
        ReadWholeFile(strSong, snapshot.song, strError) != FileReadResult::Ok) {
        return discard();
    }
    const std::string strText(info.begin(), info.end());
    const size_t uFirst = strText.find('\n');
    const size_t uSecond = uFirst == std::string::npos ? uFirst : strText.find('\n', uFirst + 1);
    if (uSecond == std::string::npos) {
        return discard();
    }
    snapshot.bLegacyFile = strText.compare(0, uFirst, "1") == 0 ? 1 : 0;
    snapshot.strTitle = strText.substr(uFirst + 1, uSecond - uFirst - 1);
    snapshot.strPathName = strText.substr(uSecond + 1);
    // A song saved after the recovery file was written holds the newer state.
    struct stat stSong {};
    if (!snapshot.strPathName.empty() && ::stat(snapshot.strPathName.c_str(), &stSong) == 0 &&
        !Newer(stRecovery.st_mtim, stSong.st_mtim)) {
        return discard();
    }
    return snapshot;
}
