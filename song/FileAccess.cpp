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
    // Closes now and reports the close's own error (delayed write errors show up here).
    int Close() {
        const int r = ::close(m_fd);
        m_fd = -1;
        return r;
    }

private:
    int m_fd;
};

} // namespace

FileReadResult ReadWholeFile(const std::string& strPath, std::vector<uint8_t>& bytes,
                             std::string& strError, uint64_t uMaxSize) {
    bytes.clear();
    strError.clear();
    // Non-blocking, so that a named pipe or a device cannot stall the open;
    // only regular files are read.
    FileDescriptor fd(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        strError = ErrnoText(errno);
        return errno == EISDIR ? FileReadResult::NotAFile : FileReadResult::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        strError = ErrnoText(errno);
        return FileReadResult::ReadError;
    }
    if (!S_ISREG(st.st_mode)) {
        strError = S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : TextUtf8(TextId::NotARegularFile);
        return FileReadResult::NotAFile;
    }
    if (static_cast<uint64_t>(st.st_size) > uMaxSize) {
        strError = TextUtf8(TextId::FileTooLarge);
        return FileReadResult::TooLarge;
    }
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
    bytes.resize(uDone);
    return FileReadResult::Ok;
}

std::string ResolveSymlinks(const std::string& strPath) {
    std::string strNow = strPath;
    for (int nLinks = 0; nLinks < 40; ++nLinks) {
        struct stat st {};
        if (::lstat(strNow.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        std::string strTarget(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(strNow.c_str(), strTarget.data(), strTarget.size());
        if (n <= 0 || static_cast<size_t>(n) >= strTarget.size()) {
            break;
        }
        strTarget.resize(static_cast<size_t>(n));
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
                     std::string& strPath) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int nTry = 0; nTry < 100; ++nTry) {
        std::string strName = strDir + strPrefix;
        for (int i = 0; i < 12; ++i) {
            strName += kChars[random() % (sizeof kChars - 1)];
        }
        // O_EXCL with O_CREAT never follows a link: a planted name fails with EEXIST.
        const int fd =
            ::open(strName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
    if (::fchown(fd, stOld.st_uid, stOld.st_gid) != 0) {
        [[maybe_unused]] const int r = ::fchown(fd, static_cast<uid_t>(-1), stOld.st_gid);
    }
    static constexpr const char* kAclName = "system.posix_acl_access";
    const ssize_t nAcl = ::getxattr(strOld.c_str(), kAclName, nullptr, 0);
    if (nAcl > 0) {
        std::vector<char> acl(static_cast<size_t>(nAcl));
        const ssize_t nGot = ::getxattr(strOld.c_str(), kAclName, acl.data(), acl.size());
        if (nGot > 0) {
            ::fsetxattr(fd, kAclName, acl.data(), static_cast<size_t>(nGot), 0);
        }
    }
    return ::fchmod(fd, stOld.st_mode & 07777);
}

} // namespace

int WriteFileAtomically(const std::string& strPath, std::span<const uint8_t> bytes,
                        std::string& strError) {
    strError.clear();
    // Through a symbolic link to the file it names: the link itself stays.
    const std::string strTarget = ResolveSymlinks(strPath);
    const size_t uSlash = strTarget.find_last_of('/');
    const std::string strDir = uSlash == std::string::npos ? "" : strTarget.substr(0, uSlash + 1);
    const std::string strName =
        uSlash == std::string::npos ? strTarget : strTarget.substr(uSlash + 1);
    if (strName.empty()) {
        strError = ErrnoText(EISDIR);
        return 1;
    }
    struct stat stTarget {};
    const bool bExists = ::stat(strTarget.c_str(), &stTarget) == 0;
    if (bExists && S_ISDIR(stTarget.st_mode)) {
        strError = ErrnoText(EISDIR);
        return 1;
    }
    if (bExists && (::access(strTarget.c_str(), W_OK) != 0 || (stTarget.st_mode & 0222) == 0)) {
        strError = ErrnoText(EACCES);
        return WRITE_FILE_READ_ONLY;
    }

    // A new file gets 0666 less the umask from the system itself; a replacement
    // starts private and takes the old file's identity below.
    std::string strTemp;
    FileDescriptor fd(
        CreateUniqueFile(strDir, "." + strName + ".", bExists ? 0600 : 0666, strTemp));
    if (fd.Get() < 0) {
        strError = ErrnoText(errno);
        return 1;
    }
    auto fail = [&](int nErr) {
        strError = ErrnoText(nErr);
        ::unlink(strTemp.c_str());
        return 1;
    };
    size_t uDone = 0;
    while (uDone < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + uDone, bytes.size() - uDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail(n < 0 ? errno : EIO);
        }
        uDone += static_cast<size_t>(n);
    }
    if (bExists && CopyFileIdentity(fd.Get(), strTarget, stTarget) != 0) {
        return fail(errno);
    }
    if (::fsync(fd.Get()) != 0) {
        return fail(errno);
    }
    if (fd.Close() != 0) {
        return fail(errno);
    }
    if (::rename(strTemp.c_str(), strTarget.c_str()) != 0) {
        return fail(errno);
    }
    // Make the rename itself durable.
    FileDescriptor dir(
        ::open(strDir.empty() ? "." : strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return 0;
}
