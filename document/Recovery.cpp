// The recovery file: unsaved-HOST-PID.mvr in the state folder (see Recovery.h).
#include "document/Recovery.h"

#include "song/FileAccess.h"
#include "song/SongArchive.h"
#include "texts/Texts.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// DecodeRecovery rejects any file that does not start with this string and kVersion, and
// FindRecovery then deletes such files.
constexpr const char* kMagic = "MELVORA-RECOVERY";
constexpr uint32_t kVersion = 1;
// Names are prefix, cleaned host name, "-", pid, suffix; IsRecoveryName checks only the prefix and
// the suffix.
constexpr const char* kPrefix = "unsaved-";
constexpr const char* kSuffix = ".mvr";

// Seconds are compared first and nanoseconds only when the seconds are equal; equal times are not
// newer.
bool Newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A host name as part of a file name: letters, digits, '.', '-' and '_' only.
std::string FileNamePart(const std::string& strHost) {
    std::string strOut;
    // At most 64 characters are kept; "my host" becomes "my_host", and each byte of a multi-byte
    // character becomes its own underscore.
    for (const char c : strHost.substr(0, 64)) {
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        strOut += bPlain ? c : '_';
    }
    return strOut;
}

bool IsRecoveryName(const std::string& strName) {
    const std::string strPrefix = kPrefix, strSuffix = kSuffix;
    // The name must be strictly longer than prefix plus suffix, so "unsaved-.mvr" alone is
    // rejected.
    return strName.size() > strPrefix.size() + strSuffix.size() &&
           strName.compare(0, strPrefix.size(), strPrefix) == 0 &&
           strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

// Whether the process is still running (one of another user, which cannot be signalled, is).
bool ProcessRuns(int64_t nPid) {
    // kill with a pid of zero or below addresses process groups, so such values, and ones too
    // large for pid_t, count as not running.
    if (nPid <= 0 || nPid > INT32_MAX) {
        return false;
    }
    // Signal 0 only checks for the process; EPERM means it exists but belongs to another user.
    return ::kill(static_cast<pid_t>(nPid), 0) == 0 || errno == EPERM;
}

} // namespace

int MakeParents(const std::string& strFolder) {
    // Starting at 1 skips the root; the last component is created only when the path ends with
    // '/'. Folders that already exist are accepted.
    for (size_t uPos = 1; uPos < strFolder.size(); ++uPos) {
        if (strFolder[uPos] == '/') {
            const std::string strPart = strFolder.substr(0, uPos);
            if (::mkdir(strPart.c_str(), 0700) != 0 && errno != EEXIST) {
                return 1;
            }
        }
    }
    return 0;
}

std::string RecoveryFolder() {
    const char* pszState = std::getenv("XDG_STATE_HOME");
    if (pszState && pszState[0] == '/') {
        return std::string(pszState) + "/melvora";
    }
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome ? pszHome : "") + "/.local/state/melvora";
}

std::string RecoveryHostName() {
    char szHost[256] = {};
    // Passing one byte less than the buffer keeps the zeroed last byte, so the name stays
    // terminated even when truncated.
    if (::gethostname(szHost, sizeof szHost - 1) != 0) {
        return "localhost";
    }
    return szHost;
}

std::vector<uint8_t> EncodeRecovery(const RecoverySnapshot& snapshot, const std::string& strHost,
                                    int64_t nPid) {
    // The field order here must match the order DecodeRecovery reads them in; the pid is stored in
    // 32 bits.
    CArchiveWriter ar;
    ar.WriteString(kMagic);
    ar.WriteUInt32(kVersion);
    ar.WriteString(strHost);
    ar.WriteUInt32(static_cast<uint32_t>(nPid));
    ar.WriteInt8(snapshot.bLegacyFile ? 1 : 0);
    ar.WriteString(snapshot.strTitle);
    ar.WriteString(snapshot.strPathName);
    ar.WriteString(std::string_view(reinterpret_cast<const char*>(snapshot.song.data()),
                                    snapshot.song.size()));
    return std::move(ar.Bytes());
}

bool DecodeRecovery(const std::vector<uint8_t>& bytes, RecoverySnapshot& snapshot) {
    CArchiveReader ar(bytes);
    // Failed is checked after both reads, so a buffer too short for the magic or the version is
    // rejected.
    if (ar.ReadString() != kMagic || ar.ReadUInt32() != kVersion || ar.Failed()) {
        return false;
    }
    RecoverySnapshot read;
    read.strHost = ar.ReadString();
    read.nPid = ar.ReadUInt32();
    // Any stored byte other than 1 reads as 0.
    read.bLegacyFile = ar.ReadInt8() == 1 ? 1 : 0;
    read.strTitle = ar.ReadString();
    read.strPathName = ar.ReadString();
    const std::string strSong = ar.ReadString();
    // AtEnd rejects trailing bytes, so a file must hold exactly these fields.
    if (ar.Failed() || !ar.AtEnd()) {
        return false;
    }
    read.song.assign(strSong.begin(), strSong.end());
    // The file name is not stored in the file: it is kept from the caller's snapshot, and the
    // other fields replace the snapshot only on success.
    read.strFileName = std::move(snapshot.strFileName);
    snapshot = std::move(read);
    return true;
}

int OpenRecoveryFolder(const std::string& strFolder, bool bCreate, std::string& strError) {
    strError.clear();
    if (bCreate && (MakeParents(strFolder) != 0 ||
                    (::mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST))) {
        strError = std::strerror(errno);
        return -1;
    }
    // O_NOFOLLOW refuses a symbolic link in the folder's place, and O_DIRECTORY refuses anything
    // that is not a directory.
    const int fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing folder while only looking is no problem: -1 is returned with strError left
        // empty.
        if (errno != ENOENT || bCreate) {
            // A link in the folder's place is not followed: ELOOP or ENOTDIR.
            strError = std::strerror(errno);
        }
        return -1;
    }
    struct stat st {};
    // A folder owned by another user is refused; our own folder has its mode forced to 0700 when
    // it differs.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        strError = TextUtf8(TextId::RecoveryFolderNotOwn);
        ::close(fd);
        return -1;
    }
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        strError = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Host "a b" with pid 42 gives "unsaved-a_b-42.mvr".
CRecoveryWriter::CRecoveryWriter(std::string strFolder)
    : m_strFolder(std::move(strFolder)), m_strHost(RecoveryHostName()),
      m_strFileName(kPrefix + FileNamePart(m_strHost) + "-" + std::to_string(::getpid()) + kSuffix),
      m_thread(&CRecoveryWriter::WriterMain, this) {}

CRecoveryWriter::~CRecoveryWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A snapshot still pending is written before WriterMain returns, so join waits for that
        // last write.
        m_bQuit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_nFolderFd >= 0) {
        ::close(m_nFolderFd);
    }
}

int CRecoveryWriter::FolderFd() {
    // Called with m_bBusy set (or on the writer thread alone), so never twice at once.
    if (!m_bFolderTried) {
        // The open is tried only once: after a failure, every later Write returns 1 without trying
        // again.
        m_bFolderTried = true;
        std::string strError;
        m_nFolderFd = OpenRecoveryFolder(m_strFolder, true, strError);
    }
    return m_nFolderFd;
}

int CRecoveryWriter::Write(const RecoverySnapshot& snapshot) {
    const int nDir = FolderFd();
    if (nDir < 0) {
        return 1;
    }
    const std::vector<uint8_t> bytes = EncodeRecovery(snapshot, m_strHost, ::getpid());
    std::string strTemp;
    // The bytes go to a dot-named temporary file in the same folder and are then renamed over the
    // real name, so a reader sees either the old file whole or the new one whole.
    const int fd = CreateUniqueFile("", "." + m_strFileName + ".", 0600, strTemp, nDir);
    if (fd < 0) {
        return 1;
    }
    bool bOk = WriteAllBytes(fd, bytes) == 0;
    // Each step runs even after an earlier one failed, so the descriptor is always closed; bOk
    // gathers the results.
    bOk = ::fsync(fd) == 0 && bOk;
    bOk = ::close(fd) == 0 && bOk;
    // A rename replaces a link planted under the name; it never writes through it.
    if (!bOk || ::renameat(nDir, strTemp.c_str(), nDir, m_strFileName.c_str()) != 0) {
        ::unlinkat(nDir, strTemp.c_str(), 0);
        return 1;
    }
    ::fsync(nDir);
    return 0;
}

void CRecoveryWriter::WriterMain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bQuit || m_pending; });
        if (!m_pending) {
            return; // quit with nothing waiting
        }
        // The snapshot is taken and cleared under the lock, then written without it, so Submit can
        // queue a newer snapshot during the write.
        const RecoverySnapshot snapshot = std::move(*m_pending);
        m_pending.reset();
        // m_bBusy tells WriteNow, Remove and Flush that a write is in progress; the notify after
        // clearing it wakes them.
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
        // An unwritten snapshot is replaced, so only the newest one is ever written.
        m_pending = std::move(snapshot);
    }
    m_wake.notify_all();
}

int CRecoveryWriter::WriteNow(const RecoverySnapshot& snapshot) {
    // Holding the lock through the write keeps the writer thread from starting another write at
    // the same time; the dropped pending snapshot is superseded by this one.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pending.reset();
    m_wake.wait(lock, [this] { return !m_bBusy; });
    return Write(snapshot);
}

void CRecoveryWriter::Remove() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_pending.reset();
    m_wake.wait(lock, [this] { return !m_bBusy; });
    // The descriptor is open only if a write has run, so without one there is nothing to remove.
    if (m_nFolderFd >= 0) {
        ::unlinkat(m_nFolderFd, m_strFileName.c_str(), 0);
    }
}

void CRecoveryWriter::RemoveFound(const RecoverySnapshot& found) {
    // Only recovery-shaped names are removed, and never this process's own file.
    if (!IsRecoveryName(found.strFileName) || found.strFileName == m_strFileName) {
        return;
    }
    std::string strError;
    const int nDir = OpenRecoveryFolder(m_strFolder, false, strError);
    if (nDir >= 0) {
        ::unlinkat(nDir, found.strFileName.c_str(), 0);
        ::close(nDir);
    }
}

void CRecoveryWriter::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // This returns once nothing is queued and no write is in flight.
    m_wake.wait(lock, [this] { return !m_bBusy && !m_pending; });
}

std::optional<RecoverySnapshot> FindRecovery(const std::string& strFolder,
                                             std::string& strProblem) {
    const int nDir = OpenRecoveryFolder(strFolder, false, strProblem);
    if (nDir < 0) {
        return std::nullopt;
    }
    // The names first (the listing closes its own copy of the descriptor).
    std::vector<std::string> names;
    // fdopendir takes over a duplicate, and closedir closes only that duplicate, so nDir stays
    // open for the reads and deletes below; if the duplicate fails, no names are listed.
    if (DIR* pDir = ::fdopendir(::fcntl(nDir, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            if (IsRecoveryName(pEntry->d_name)) {
                names.emplace_back(pEntry->d_name);
            }
        }
        ::closedir(pDir);
    }
    const std::string strHost = RecoveryHostName();
    std::optional<RecoverySnapshot> newest;
    struct timespec newestTime {};
    for (const std::string& strName : names) {
        RecoverySnapshot snapshot;
        snapshot.strFileName = strName;
        std::vector<uint8_t> bytes;
        struct stat stRecovery {};
        std::string strError;
        // A file that cannot be read or decoded is deleted, not offered.
        if (ReadWholeFileAt(nDir, strName, bytes, strError, &stRecovery) != FileReadResult::Ok ||
            !DecodeRecovery(bytes, snapshot)) {
            ::unlinkat(nDir, strName.c_str(), 0);
            continue;
        }
        // Another host's copy may still be running, and this one's may be this very copy.
        if (snapshot.strHost != strHost || snapshot.nPid == ::getpid() ||
            ProcessRuns(snapshot.nPid)) {
            continue;
        }
        // A song saved after the recovery file was written holds the newer state.
        struct stat stSong {};
        // A song file modified at the same time as the recovery file or later wins, and the
        // recovery file is deleted.
        if (!snapshot.strPathName.empty() && ::stat(snapshot.strPathName.c_str(), &stSong) == 0 &&
            !Newer(stRecovery.st_mtim, stSong.st_mtim)) {
            ::unlinkat(nDir, strName.c_str(), 0);
            continue;
        }
        // Among the remaining files, the one modified last is returned; the others stay on disk.
        if (!newest || Newer(stRecovery.st_mtim, newestTime)) {
            newest = std::move(snapshot);
            newestTime = stRecovery.st_mtim;
        }
    }
    ::close(nDir);
    return newest;
}
