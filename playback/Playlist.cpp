/*
 * Serves the play list's handling of files on disk. It tells song files by their extension,
 * gathers the songs of one folder, keeps list entries unique and shuffles a play order from a
 * seed. It also test-reads a song into a local CSong to say why it cannot play. The functions
 * share no state.
 */
#include "playback/Playlist.h"

#include "texts/Texts.h"

#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "song/SongModel.h"

#include <algorithm>
#include <dirent.h>
#include <random>
#include <sys/stat.h>

bool IsSongFileName(const std::string& strPath) {
    // A name of exactly four characters, such as ".mvr", passes as a song.
    if (strPath.size() < 4) {
        return false;
    }
    const std::string strExt = LowerAscii(strPath.substr(strPath.size() - 4));
    return strExt == ".mvr" || strExt == ".mvl";
}

bool AddPlaylistLine(std::vector<std::string>& aLines, const std::string& strPath) {
    // Paths are compared exactly: on this system two names that differ in case are two files.
    if (strPath.empty() || std::find(aLines.begin(), aLines.end(), strPath) != aLines.end()) {
        return false;
    }
    aLines.push_back(strPath);
    return true;
}

std::vector<std::string> SongFilesInFolder(const std::string& strFolder) {
    std::vector<std::string> aFiles;
    if (strFolder.empty()) {
        return aFiles;
    }
    // The prefix gets exactly one slash, so "songs" and "songs/" both give "songs/a.mvr".
    const std::string strPrefix = strFolder.back() == '/' ? strFolder : strFolder + "/";
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir) {
        return aFiles;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (!IsSongFileName(strName)) {
            continue;
        }
        struct stat st {};
        const std::string strPath = strPrefix + strName;
        // stat follows links, so a link to a regular song file is kept, while a folder named
        // "x.mvr" or an entry stat cannot read is dropped.
        if (stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            aFiles.push_back(strPath);
        }
    }
    closedir(pDir);
    std::sort(aFiles.begin(), aFiles.end());
    return aFiles;
}

void ShufflePlayOrder(std::vector<int32_t>& aOrder, uint32_t uSeed) {
    const size_t n = aOrder.size();
    if (n == 0) {
        return;
    }
    // Seed 0 is mapped to 1, and the same seed always gives the same order. With n = 3 there are 6
    // swaps of entry 0 with entry rng() % 3, and a draw of 0 leaves the order as it is.
    std::minstd_rand rng(uSeed == 0 ? 1u : uSeed);
    for (size_t k = 0; k < 2 * n; ++k) {
        const size_t r = rng() % n;
        std::swap(aOrder[r], aOrder[0]);
    }
}

PlaylistSongProblem CheckPlaylistSong(const std::string& strPath, std::string& strReason) {
    strReason.clear();
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(strPath, bytes, strReason) != FileReadResult::Ok) {
        return PlaylistSongProblem::Unreadable;
    }
    CSong song;
    // Only an unknown header means the file is not a song; every other read failure counts as
    // damage.
    switch (ReadSongFile(bytes, song)) {
    case SongReadResult::Ok:
        break;
    case SongReadResult::UnknownHeader:
        return PlaylistSongProblem::NotASong;
    default:
        return PlaylistSongProblem::Damaged;
    }
    return CountAllNotes(song) == 0 ? PlaylistSongProblem::NoNotes : PlaylistSongProblem::None;
}
