/*
 * Reads whole files through one descriptor-based path and replaces files through a temporary file
 * renamed into place. ReadWholeFile and ReadWholeFileAt only open the file; ReadOpenedFile takes
 * the descriptor, checks that it is a regular file within the size limit and reads it to its end.
 * CAtomicFileWriter keeps the state between Begin, Write and Commit: the resolved target, its
 * folder, whether it exists and its status, and the temporary file's descriptor and path. Each
 * failure after Begin goes through Fail, which closes and removes the temporary file.
 * WriteFileAtomically runs the three steps in order.
 */
#include "song/FileAccess.h"

#include "texts/Texts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int nErr) {
    return std::strerror(nErr);
}

// Owns one descriptor and closes it on destruction, so every return from ReadOpenedFile and
// Commit's folder sync closes what was opened; copying is deleted so no descriptor is closed
// twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

namespace {

FileReadResult ReadOpenedFile(int nOpenFd, std::vector<uint8_t>& bytes, std::string& strError,
                              struct stat* pStat, uint64_t uMaxSize) {
    bytes.clear();
    strError.clear();
    // The descriptor is taken before it is checked; the constructor makes no call, so errno from a
    // failed open is still intact for the test below.
    FileDescriptor fd(nOpenFd);
    if (fd.Get() < 0) {
        strError = ErrnoText(errno);
        // An open refused with EISDIR counts as NotAFile; any other failure, including
        // O_NOFOLLOW's refusal of a link, counts as CannotOpen.
        return errno == EISDIR ? FileReadResult::NotAFile : FileReadResult::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        strError = ErrnoText(errno);
        return FileReadResult::ReadError;
    }
    // The status is handed out before the type and size checks, so the caller also gets it for
    // NotAFile and TooLarge.
    if (pStat) {
        *pStat = st;
    }
    if (!S_ISREG(st.st_mode)) {
        strError = S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : TextUtf8(TextId::NotARegularFile);
        return FileReadResult::NotAFile;
    }
    // Checked before any allocation: a 300 MB file against the default 256 << 20 = 268,435,456
    // bytes is TooLarge and nothing is read.
    if (static_cast<uint64_t>(st.st_size) > uMaxSize) {
        strError = TextUtf8(TextId::FileTooLarge);
        return FileReadResult::TooLarge;
    }
    // The buffer is sized from fstat; a file that grows during the read gives only that many
    // bytes.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t uDone = 0;
    while (uDone < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + uDone, bytes.size() - uDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            strError = ErrnoText(errno);
            bytes.clear();
            return FileReadResult::ReadError;
        }
        if (n == 0) {
            break; // the file shrank while being read: take what is there
        }
        uDone += static_cast<size_t>(n);
    }
    // Trims to the bytes actually read when the file ended early.
    bytes.resize(uDone);
    return FileReadResult::Ok;
}

} // namespace

FileReadResult ReadWholeFile(const std::string& strPath, std::vector<uint8_t>& bytes,
                             std::string& strError, uint64_t uMaxSize) {
    // Non-blocking, so that a named pipe or a device cannot stall the open;
    // only regular files are read.
    return ReadOpenedFile(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), bytes,
                          strError, nullptr, uMaxSize);
}

FileReadResult ReadWholeFileAt(int nDirFd, const std::string& strName, std::vector<uint8_t>& bytes,
                               std::string& strError, struct stat* pStat, uint64_t uMaxSize) {
    return ReadOpenedFile(
        ::openat(nDirFd, strName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW), bytes,
        strError, pStat, uMaxSize);
}

// Loops because write may take fewer bytes than asked; a write of 0 bytes is reported as EIO so
// the loop cannot spin.
int WriteAllBytes(int fd, std::span<const uint8_t> bytes) {
    size_t uDone = 0;
    while (uDone < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + uDone, bytes.size() - uDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        uDone += static_cast<size_t>(n);
    }
    return 0;
}

std::string ResolveSymlinks(const std::string& strPath) {
    std::string strNow = strPath;
    // At most 40 links are followed; after that the path reached so far is returned even if it is
    // still a link, so a cycle of links ends.
    for (int nLinks = 0; nLinks < 40; ++nLinks) {
        struct stat st {};
        // A path that is missing or not a link ends the walk, so a link to a missing file gives
        // the missing target's path.
        if (::lstat(strNow.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        // One byte more than the link's reported length, or 256 when st_size is 0; a result that
        // fills the whole buffer means the link changed or is longer than reported, and the walk
        // stops at the current path.
        std::string strTarget(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(strNow.c_str(), strTarget.data(), strTarget.size());
        if (n <= 0 || static_cast<size_t>(n) >= strTarget.size()) {
            break;
        }
        strTarget.resize(static_cast<size_t>(n));
        // A relative target is joined to the folder of the link, without normalising:
        // "songs/a.mvr" linking to "../b.mvr" gives "songs/../b.mvr".
        if (strTarget.front() == '/') {
            strNow = strTarget;
        } else {
            const size_t uSlash = strNow.find_last_of('/');
            strNow = (uSlash == std::string::npos ? std::string() : strNow.substr(0, uSlash + 1)) +
                     strTarget;
        }
    }
    return strNow;
}

int CreateUniqueFile(const std::string& strDir, const std::string& strPrefix, mode_t mode,
                     std::string& strPath, int nDirFd) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // Up to 100 names are tried; only EEXIST leads to another try, and any other openat error
    // returns -1 at once with its errno.
    for (int nTry = 0; nTry < 100; ++nTry) {
        std::string strName = strDir + strPrefix;
        for (int i = 0; i < 12; ++i) {
            // Each of the 12 characters is one of 62 letters and digits; sizeof kChars - 1 leaves
            // out the terminating zero.
            strName += kChars[random() % (sizeof kChars - 1)];
        }
        // O_EXCL with O_CREAT never follows a link: a planted name fails with EEXIST.
        const int fd = ::openat(nDirFd, strName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0) {
                strPath = strName;
            }
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

namespace {

// Gives the new file the old file's owner and group where the system allows
// (a user may only pass a file to a group of its own), its access list and its
// mode. The mode comes last: changing the owner clears the set-id bits.
int CopyFileIdentity(int fd, const std::string& strOld, const struct stat& stOld) {
    // When the full owner change is refused, the group alone is tried; its result is ignored, so
    // the file may keep the writer's own owner and group.
    if (::fchown(fd, stOld.st_uid, stOld.st_gid) != 0) {
        [[maybe_unused]] const int r = ::fchown(fd, static_cast<uid_t>(-1), stOld.st_gid);
    }
    static constexpr const char* kAclName = "system.posix_acl_access";
    // A size query comes first; an absent access list or an error skips the copy, and a failing
    // fsetxattr is ignored.
    const ssize_t nAcl = ::getxattr(strOld.c_str(), kAclName, nullptr, 0);
    if (nAcl > 0) {
        std::vector<char> acl(static_cast<size_t>(nAcl));
        const ssize_t nGot = ::getxattr(strOld.c_str(), kAclName, acl.data(), acl.size());
        if (nGot > 0) {
            ::fsetxattr(fd, kAclName, acl.data(), static_cast<size_t>(nGot), 0);
        }
    }
    // Only the permission, set-id and sticky bits are copied; a failure here is the only error
    // that makes Commit fail in this function.
    return ::fchmod(fd, stOld.st_mode & 07777);
}

} // namespace

CAtomicFileWriter::~CAtomicFileWriter() {
    Abandon();
}

// Safe to call repeatedly, since each part is reset after release; Begin calls it first, so one
// writer can be begun again.
void CAtomicFileWriter::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
}

// Always returns 1. Callers pass errno as the argument, which is evaluated before Abandon's close
// and unlink can change it.
int CAtomicFileWriter::Fail(int nErr, std::string& strError) {
    strError = ErrnoText(nErr);
    Abandon();
    return 1;
}

int CAtomicFileWriter::Begin(const std::string& strPath, std::string& strError) {
    Abandon();
    strError.clear();
    // Through a symbolic link to the file it names: the link itself stays.
    m_strTarget = ResolveSymlinks(strPath);
    // m_strDir keeps its trailing slash so CreateUniqueFile can append the prefix directly; it is
    // empty for a bare name, meaning the current folder.
    const size_t uSlash = m_strTarget.find_last_of('/');
    m_strDir = uSlash == std::string::npos ? "" : m_strTarget.substr(0, uSlash + 1);
    const std::string strName =
        uSlash == std::string::npos ? m_strTarget : m_strTarget.substr(uSlash + 1);
    // A path ending in '/' leaves an empty name and is refused as a folder.
    if (strName.empty()) {
        strError = ErrnoText(EISDIR);
        return 1;
    }
    m_stTarget = {};
    // Any stat failure, not only a missing file, makes the target count as new: it is created with
    // 0666 and no identity is copied.
    m_bExists = ::stat(m_strTarget.c_str(), &m_stTarget) == 0;
    if (m_bExists && S_ISDIR(m_stTarget.st_mode)) {
        strError = ErrnoText(EISDIR);
        return 1;
    }
    // The write bits decide, also for root, who may write anything: a file marked read-only
    // is one its owner does not want replaced.
    if (m_bExists &&
        (::access(m_strTarget.c_str(), W_OK) != 0 || (m_stTarget.st_mode & 0222) == 0)) {
        strError = TextUtf8(TextId::FileReadOnly);
        return WRITE_FILE_READ_ONLY;
    }
    // A new file gets 0666 less the umask from the system itself; a replacement starts
    // private and takes the old file's identity in Commit.
    m_fd = CreateUniqueFile(m_strDir, "." + strName + ".", m_bExists ? 0600 : 0666, m_strTemp);
    // The temporary name is "." + name + "." + 12 random characters in the target's own folder, so
    // the rename in Commit stays within one file system; "/home/u/a.mvr" gives "/home/u/.a.mvr."
    // followed by those characters.
    if (m_fd < 0) {
        strError = ErrnoText(errno);
        m_strTemp.clear();
        return 1;
    }
    return 0;
}

int CAtomicFileWriter::Write(std::span<const uint8_t> bytes, std::string& strError) {
    // A failure abandons the whole temporary file through Fail; a later Write with bytes then
    // fails on the closed descriptor.
    if (const int nErr = WriteAllBytes(m_fd, bytes); nErr != 0) {
        return Fail(nErr, strError);
    }
    return 0;
}

int CAtomicFileWriter::Commit(std::string& strError) {
    // Commit without a successful Begin, or after a failed Write, is refused with EBADF.
    if (m_fd < 0) {
        strError = ErrnoText(EBADF);
        return 1;
    }
    // The identity is set before fsync, so the mode and owner reach the disk together with the
    // content.
    if (m_bExists && CopyFileIdentity(m_fd, m_strTarget, m_stTarget) != 0) {
        return Fail(errno, strError);
    }
    if (::fsync(m_fd) != 0) {
        return Fail(errno, strError);
    }
    // Close's own error reports delayed write errors.
    const int nClosed = ::close(m_fd);
    // Cleared whatever close returns, so Fail's Abandon does not close the descriptor a second
    // time.
    m_fd = -1;
    if (nClosed != 0) {
        return Fail(errno, strError);
    }
    // The rename replaces the target in one step; when it fails, Fail removes the temporary file
    // and the target is left as it was.
    if (::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        return Fail(errno, strError);
    }
    // Cleared so that the destructor's Abandon does not unlink that name again.
    m_strTemp.clear();
    // Make the rename itself durable.
    FileDescriptor dir(
        ::open(m_strDir.empty() ? "." : m_strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed folder sync is ignored: once the rename has succeeded, Commit reports success.
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return 0;
}

int WriteFileAtomically(const std::string& strPath, std::span<const uint8_t> bytes,
                        std::string& strError) {
    CAtomicFileWriter writer;
    // Begin's result is passed through so that WRITE_FILE_READ_ONLY reaches the caller; failures
    // of Write and Commit give 1, and the writer's destructor removes the temporary file on each
    // early return.
    if (const int nResult = writer.Begin(strPath, strError); nResult != 0) {
        return nResult;
    }
    if (writer.Write(bytes, strError) != 0) {
        return 1;
    }
    return writer.Commit(strError);
}
