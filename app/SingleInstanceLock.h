// One copy of the program per user: an exclusive flock on a per-user lock file. The kernel drops
// the lock when its holder dies, so a lock left behind by a crashed copy counts as free.
#pragma once

#include <QString>

class CSingleInstanceLock {
public:
    // The lock file of the current user: under $XDG_RUNTIME_DIR, else under a private per-user
    // runtime folder.
    static QString DefaultPath();

    explicit CSingleInstanceLock(QString path = DefaultPath());
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // Tries to take the lock for at most timeoutMs milliseconds. True when it is held. False
    // when another copy holds it, or when the lock file cannot be opened at all (OpenError()
    // then says why).
    bool Lock(int timeoutMs = 100);
    // errno of the last failed attempt to open the lock file; 0 when the file opened (a false
    // Lock() then means that another copy holds the lock).
    int OpenError() const { return m_nOpenError; }
    void Unlock();
    bool IsLocked() const { return m_nFd >= 0; }
    const QString& Path() const { return m_strPath; }

private:
    QString m_strPath;
    int m_nFd = -1;
    int m_nOpenError = 0;
};
