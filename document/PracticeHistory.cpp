/*
 * Keeps each song's practice runs in a line-based text file: a header line, the song path, the
 * content hash, then one "run" line per result. Encode writes only the newest kMaxHistoryRuns
 * runs, and Decode rejects the whole file on any malformed or out-of-range line. Append reads
 * through Load, adds the run and rewrites the file atomically. If Load has set a damaged file
 * aside, the rewritten file holds only the new run.
 */
#include "document/PracticeHistory.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

#include "document/Recovery.h"
#include "song/FileAccess.h"
#include "texts/Texts.h"

namespace {

// Decode compares the first line with this text exactly, so any other first line counts as damage.
constexpr const char* kHeader = "melvora practice results 1";
// A history file is a few kilobytes; anything much larger is not one.
constexpr uint64_t kMaxHistoryFileSize = 1u << 20;

// The path as one line of the file: a line break in a file name would end the line.
std::string OneLine(std::string strText) {
    // A line break left in the path would split the "song" line, and Decode would then fail the
    // "content " check on the following line.
    for (char& c : strText) {
        if (c == '\n' || c == '\r') {
            c = '?';
        }
    }
    return strText;
}

std::string Hex(uint64_t uValue) {
    char sz[17];
    // Sixteen zero-padded digits give every value the same width; the buffer holds them plus the
    // terminator.
    std::snprintf(sz, sizeof sz, "%016" PRIx64, uValue);
    return sz;
}

} // namespace

std::string PracticeDataFolder() {
    const char* pszData = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored; with HOME unset as well, the result is
    // "/.local/share/melvora".
    if (pszData && pszData[0] == '/') {
        return std::string(pszData) + "/melvora";
    }
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome ? pszHome : "") + "/.local/share/melvora";
}

uint64_t SongContentHash(std::span<const uint8_t> bytes) {
    uint64_t uHash = 0xcbf29ce484222325ull;
    for (const uint8_t b : bytes) {
        uHash = (uHash ^ b) * 0x100000001b3ull;
    }
    return uHash;
}

CPracticeHistory::CPracticeHistory(std::string strSongPath, uint64_t uContentHash,
                                   std::string strFolder)
    : m_strSongPath(OneLine(std::move(strSongPath))), m_uContentHash(uContentHash),
      m_strFolder(std::move(strFolder)) {
    // The file name hashes the path and the content hash together, so editing a song, or the same
    // content under another path, gives a different file.
    const std::string strKey = m_strSongPath + '\n' + Hex(m_uContentHash);
    m_strFile =
        m_strFolder + "/results-" +
        Hex(SongContentHash({reinterpret_cast<const uint8_t*>(strKey.data()), strKey.size()})) +
        ".txt";
}

std::string CPracticeHistory::Encode(const std::vector<PracticeRunRecord>& runs) const {
    std::string out = std::string(kHeader) + "\nsong " + m_strSongPath + "\ncontent " +
                      Hex(m_uContentHash) + "\n";
    // With 503 runs, uFirst is 3: runs 3 to 502 are written and the three oldest are dropped.
    const size_t uFirst = runs.size() > kMaxHistoryRuns ? runs.size() - kMaxHistoryRuns : 0;
    for (size_t i = uFirst; i < runs.size(); ++i) {
        const PracticeRunRecord& r = runs[i];
        char sz[160];
        std::snprintf(sz, sizeof sz, "run %" PRId64 " %d %d %d %d %d %.1f\n", r.nWhen, r.correct,
                      r.early, r.late, r.missed, r.wrong, r.dAccuracy);
        out += sz;
    }
    return out;
}

bool CPracticeHistory::Decode(const std::string& strText,
                              std::vector<PracticeRunRecord>& runs) const {
    std::istringstream in(strText);
    std::string strLine;
    if (!std::getline(in, strLine) || strLine != kHeader || !std::getline(in, strLine) ||
        strLine.rfind("song ", 0) != 0 || !std::getline(in, strLine) ||
        strLine.rfind("content ", 0) != 0) {
        return false;
    }
    std::vector<PracticeRunRecord> read;
    while (std::getline(in, strLine)) {
        PracticeRunRecord r;
        int nUsed = 0;
        // %n stores the characters consumed without counting toward the 7, so comparing it with
        // the line length rejects trailing text; !(dAccuracy >= 0) also rejects NaN.
        if (std::sscanf(strLine.c_str(), "run %" SCNd64 " %d %d %d %d %d %lf%n", &r.nWhen,
                        &r.correct, &r.early, &r.late, &r.missed, &r.wrong, &r.dAccuracy,
                        &nUsed) != 7 ||
            static_cast<size_t>(nUsed) != strLine.size() || r.correct < 0 || r.early < 0 ||
            r.late < 0 || r.missed < 0 || r.wrong < 0 || !(r.dAccuracy >= 0) || r.dAccuracy > 100) {
            return false;
        }
        read.push_back(r);
    }
    // A file with more run lines than Encode would ever write is treated as damaged.
    if (read.size() > kMaxHistoryRuns) {
        return false;
    }
    runs = std::move(read);
    return true;
}

std::vector<PracticeRunRecord> CPracticeHistory::Load(std::string& strMessage) const {
    strMessage.clear();
    struct stat st {};
    // Only a missing file means an empty history with no message; any other lstat failure falls
    // through to the read, so its error gets reported.
    if (::lstat(m_strFile.c_str(), &st) != 0 && errno == ENOENT) {
        return {}; // no run kept yet
    }
    std::vector<uint8_t> bytes;
    std::string strError;
    const FileReadResult result = ReadWholeFile(m_strFile, bytes, strError, kMaxHistoryFileSize);
    std::vector<PracticeRunRecord> runs;
    if (result == FileReadResult::Ok && Decode(std::string(bytes.begin(), bytes.end()), runs)) {
        return runs;
    }
    // Not a history (damaged, or far too large): set aside, so that the next run starts anew
    // and the file is still there to look at.
    const std::string strAside = m_strFile + ".damaged";
    // If the rename fails, the file stays in place, and the read's own error is preferred over
    // errno as the reason.
    if (std::rename(m_strFile.c_str(), strAside.c_str()) == 0) {
        strMessage = FormatText(TextId::HistoryDamagedFormat, {m_strFile, strAside});
    } else {
        strMessage = FormatText(TextId::HistoryUnreadableFormat,
                                {m_strFile, strError.empty() ? std::strerror(errno) : strError});
    }
    return {};
}

int CPracticeHistory::Append(const PracticeRunRecord& run, std::string& strMessage) const {
    // Load may already have put a set-aside notice in strMessage; a write failure is added on a
    // new line so both reach the learner.
    std::vector<PracticeRunRecord> runs = Load(strMessage);
    runs.push_back(run);
    const std::string strText = Encode(runs);
    std::string strError;
    // MakeParents creates each folder before a '/', so the trailing slash makes it create
    // m_strFolder itself.
    if (MakeParents(m_strFolder + "/") != 0 ||
        WriteFileAtomically(m_strFile,
                            {reinterpret_cast<const uint8_t*>(strText.data()), strText.size()},
                            strError) != 0) {
        if (strError.empty()) {
            strError = std::strerror(errno);
        }
        if (!strMessage.empty()) {
            strMessage += "\n";
        }
        strMessage += FormatText(TextId::HistoryWriteFailedFormat, {m_strFile, strError});
        return 1;
    }
    return 0;
}
