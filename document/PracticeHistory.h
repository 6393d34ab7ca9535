// The results of a song's practice runs, kept between runs: one small text file per song under
// $XDG_DATA_HOME/melvora (else ~/.local/share/melvora), named after the song file's path and
// the song's content, so that an edited song starts a history of its own. The file is written
// whole and renamed into place; a file that cannot be read as a history is renamed aside
// (".damaged" added) and the history starts again, with a message, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One run as the history keeps it.
struct PracticeRunRecord {
    int64_t nWhen = 0; // seconds since 1970 (UTC)
    int32_t correct = 0;
    int32_t early = 0;
    int32_t late = 0;
    int32_t missed = 0;
    int32_t wrong = 0;
    double dAccuracy = 0; // percent
};

// The runs kept of one song: the newest last. Older runs beyond this are dropped.
inline constexpr size_t kMaxHistoryRuns = 500;

// $XDG_DATA_HOME/melvora when that is an absolute path, else $HOME/.local/share/melvora.
std::string PracticeDataFolder();

// A 64-bit FNV-1a hash of the song's bytes (its file layout), naming its content.
uint64_t SongContentHash(std::span<const uint8_t> bytes);

// The history of one song (by its path, empty for a song without a file, and content hash) in
// a folder.
class CPracticeHistory {
public:
    CPracticeHistory(std::string strSongPath, uint64_t uContentHash,
                     std::string strFolder = PracticeDataFolder());

    // Reads the song's runs (none when there is no file yet). A damaged file is renamed aside
    // and strMessage tells the learner where it went; strMessage is empty otherwise.
    std::vector<PracticeRunRecord> Load(std::string& strMessage) const;
    // Adds a run to the history read from disk and writes it atomically. 0, or 1 with the
    // reason in strMessage (a damaged file set aside on the way is told there too).
    int Append(const PracticeRunRecord& run, std::string& strMessage) const;

    // The history file's path.
    const std::string& FilePath() const { return m_strFile; }

    // The file's text and back: false for anything that is not a history of this song.
    std::string Encode(const std::vector<PracticeRunRecord>& runs) const;
    bool Decode(const std::string& strText, std::vector<PracticeRunRecord>& runs) const;

private:
    std::string m_strSongPath;
    uint64_t m_uContentHash;
    std::string m_strFolder;
    std::string m_strFile;
};
