#include "song/FileAccess.h"

#include "texts/Texts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
                             std::string& strError) {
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
    if (static_cast<uint64_t>(st.st_size) > MAX_READ_FILE_SIZE) {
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

int WriteFileAtomically(const std::string& strPath, std::span<const uint8_t> bytes,
                        std::string& strError) {
    strError.clear();
    const size_t uSlash = strPath.find_last_of('/');
    const std::string strDir = uSlash == std::string::npos ? "." : strPath.substr(0, uSlash + 1);
    const std::string strName = uSlash == std::string::npos ? strPath : strPath.substr(uSlash + 1);
    if (strName.empty()) {
        strError = ErrnoText(EISDIR);
        return 1;
    }
    struct stat stTarget {};
    if (::stat(strPath.c_str(), &stTarget) == 0 && S_ISDIR(stTarget.st_mode)) {
        strError = ErrnoText(EISDIR);
        return 1;
    }
    mode_t mode;
    if (::stat(strPath.c_str(), &stTarget) == 0) {
        mode = stTarget.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string strTemp =
        (uSlash == std::string::npos ? std::string() : strDir) + "." + strName + ".XXXXXX";
    FileDescriptor fd(::mkostemp(strTemp.data(), O_CLOEXEC));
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
    if (::fchmod(fd.Get(), mode) != 0 || ::fsync(fd.Get()) != 0) {
        return fail(errno);
    }
    if (fd.Close() != 0) {
        return fail(errno);
    }
    if (::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        return fail(errno);
    }
    // Make the rename itself durable.
    FileDescriptor dir(::open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return 0;
}
