/*
 * Takes the single-instance lock by opening the lock file and retrying a non-blocking exclusive
 * flock until a deadline. The open descriptor held in m_nFd is the lock itself, and Unlock, which
 * the destructor also calls, drops the flock and closes that descriptor.
 */
#include "app/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

QString CSingleInstanceLock::DefaultPath() {
    // RuntimeLocation is $XDG_RUNTIME_DIR when set, otherwise a folder only this user may use.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty runtime location falls back to the home folder.
    if (dir.isEmpty()) {
        dir = QDir::homePath();
    }
    return dir + QStringLiteral("/melvora.lock");
}

CSingleInstanceLock::CSingleInstanceLock(QString path) : m_strPath(std::move(path)) {}

CSingleInstanceLock::~CSingleInstanceLock() {
    Unlock();
}

bool CSingleInstanceLock::Lock(int timeoutMs) {
    // Already held: nothing is reopened, and the call reports success.
    if (m_nFd >= 0) {
        return true;
    }
    const QByteArray path = QFile::encodeName(m_strPath);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_nOpenError = errno;
        return false;
    }
    m_nOpenError = 0;
    using Clock = std::chrono::steady_clock;
    // With timeoutMs 0 or less, exactly one attempt is made, because the deadline has already
    // passed after the first failure. With 100 ms, the retries come about 5 ms apart, so there are
    // roughly 20 of them.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_nFd = fd;
            return true;
        }
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    return false;
}

void CSingleInstanceLock::Unlock() {
    if (m_nFd >= 0) {
        ::flock(m_nFd, LOCK_UN);
        ::close(m_nFd);
        m_nFd = -1;
    }
}
