// Whole-file reading and atomic writing for song files and exported files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Largest file ReadWholeFile accepts (far beyond any song: 100,000 notes take 2 MB).
inline constexpr uint64_t MAX_READ_FILE_SIZE = 256u << 20;

enum class FileReadResult { Ok = 0, CannotOpen = 1, NotAFile = 2, TooLarge = 3, ReadError = 4 };

// Reads a regular file into bytes. On failure bytes is left empty and
// strError holds the reason.
FileReadResult ReadWholeFile(const std::string& strPath, std::vector<uint8_t>& bytes,
                             std::string& strError);

// Writes bytes to a temporary file in the target's folder, flushes it to disk
// and renames it over the target, so that a failed or interrupted write never
// damages an existing file. A new file gets the usual permissions (0666 less
// the umask); a replaced file keeps its own. Returns 0, or 1 with strError set.
int WriteFileAtomically(const std::string& strPath, std::span<const uint8_t> bytes,
                        std::string& strError);
