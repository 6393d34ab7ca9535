// The play list's files: which paths are songs, a folder's songs, the play order and whether a
// song of the list can play. The list itself and where the round stands belong to the
// transport (playback/Transport.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the path names a song file by its extension (.mvr or .mvl, any case).
bool IsSongFileName(const std::string& strPath);

// Adds a path at the end of the list unless the same path is already there. True when added.
bool AddPlaylistLine(std::vector<std::string>& aLines, const std::string& strPath);

// The song files (by extension) of a folder, sorted by name; subfolders are not searched.
std::vector<std::string> SongFilesInFolder(const std::string& strFolder);

// Shuffles a play order: 2n times, swap entry 0 with a random entry. The generator is seeded
// with uSeed (the clock when the list is accepted).
void ShufflePlayOrder(std::vector<int32_t>& aOrder, uint32_t uSeed);

// Why a play-list song cannot play.
enum class PlaylistSongProblem { None, Unreadable, NotASong, Damaged, NoNotes };

// Reads the song at strPath apart from the current one and says whether it can play; for an
// unreadable file strReason holds the system's reason.
PlaylistSongProblem CheckPlaylistSong(const std::string& strPath, std::string& strReason);
