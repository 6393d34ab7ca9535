// Whole-file reading and atomic writing for song files and exported files.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// Largest file ReadWholeFile accepts (far beyond any song: 100,000 notes take 2 MB).
inline constexpr uint64_t MAX_READ_FILE_SIZE = 256u << 20;

enum class FileReadResult { Ok = 0, CannotOpen = 1, NotAFile = 2, TooLarge = 3, ReadError = 4 };

// Reads a regular file of at most uMaxSize bytes into bytes. On failure bytes is left empty
// and strError holds the reason.
FileReadResult ReadWholeFile(const std::string& strPath, std::vector<uint8_t>& bytes,
                             std::string& strError, uint64_t uMaxSize = MAX_READ_FILE_SIZE);

// The same for a file named relative to an open folder, never through a symbolic link (a link
// gives CannotOpen). pStat, when given, receives the file's status.
FileReadResult ReadWholeFileAt(int nDirFd, const std::string& strName, std::vector<uint8_t>& bytes,
                               std::string& strError, struct stat* pStat = nullptr,
                               uint64_t uMaxSize = MAX_READ_FILE_SIZE);

// Writes all of bytes to an open file, going on after interruptions. Returns 0, or the
// system's error number of the write that failed.
int WriteAllBytes(int fd, std::span<const uint8_t> bytes);

// WriteFileAtomically's result when the target exists and may not be written
// (no write permission, or no write bit at all, which holds even for root).
inline constexpr int WRITE_FILE_READ_ONLY = 2;

// Writes bytes to a temporary file in the target's folder, flushes it to disk
// and renames it over the target, so that a failed or interrupted write never
// damages an existing file. A symbolic link is followed to the file it names,
// which is the one replaced; the link stays. A new file gets the usual
// permissions (0666 less the umask, applied by the system); a replaced file
// keeps its mode, its access list and, where the system allows, its owner and
// group. Returns 0; WRITE_FILE_READ_ONLY when the target may not be written (it
// is left as it is); 1 on another error. strError holds the reason.
int WriteFileAtomically(const std::string& strPath, std::span<const uint8_t> bytes,
                        std::string& strError);

// A file written in pieces (by this program or by a library given its descriptor) and put
// in place whole, by the same rules as WriteFileAtomically, which is built on it: the target
// is checked first (links followed, a folder or a read-only file refused), the content goes
// to a new temporary file beside the file a link names, and Commit renames it over that file.
// A writer destroyed before Commit removes its temporary file.
class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // Checks the target and creates the temporary file. Returns 0; WRITE_FILE_READ_ONLY when
    // the target exists and may not be written; 1 on another error. strError holds the reason.
    int Begin(const std::string& strPath, std::string& strError);
    // The temporary file's descriptor (owned by the writer) and path, while begun.
    int Fd() const { return m_fd; }
    const std::string& TempPath() const { return m_strTemp; }
    // Appends bytes. 0, or 1 with strError set.
    int Write(std::span<const uint8_t> bytes, std::string& strError);
    // Gives the temporary file the replaced file's identity, syncs it and renames it over the
    // target. 0, or 1 with strError set (the temporary file is removed, the target untouched).
    int Commit(std::string& strError);
    // Removes the temporary file; the target stays as it was.
    void Abandon();

private:
    int Fail(int nErr, std::string& strError);

    int m_fd = -1;
    std::string m_strTemp;
    std::string m_strTarget;
    std::string m_strDir;
    bool m_bExists = false;
    struct stat m_stTarget {};
};

// The file a path finally names: symbolic links are followed (relative ones
// from their own folder) until a path that is not a link, or one that does not
// exist. At most 40 links, like the system's own limit.
std::string ResolveSymlinks(const std::string& strPath);

// Creates a new file in strDir (a folder path ending in '/', or empty for the
// current one) named strPrefix followed by random characters that no other
// user can predict, so that no planted file or link is ever used. The file is
// opened for writing with the given mode (less the umask). Returns the
// descriptor with strPath set to the name, or -1 with errno set. With nDirFd an open folder,
// strDir is taken relative to it (empty: the name alone, in that folder).
int CreateUniqueFile(const std::string& strDir, const std::string& strPrefix, mode_t mode,
                     std::string& strPath, int nDirFd = AT_FDCWD);
