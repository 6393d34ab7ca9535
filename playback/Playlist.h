// The play list of continuous playback: the songs, the order they play in and where the round
// stands. Program-wide for the whole run; the list shown when the play-list dialog opens again
// is the one last accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Full paths of the play-list songs, in list order.
extern std::vector<std::string> g_aPlaylist;
// Play order: a permutation of 0..n-1, indexes into g_aPlaylist.
extern std::vector<int32_t> g_pnPlayOrder;
// Position in g_pnPlayOrder of the next song to play.
extern int32_t g_nPlayPos;
// The random-order box when the list was last accepted (and when the dialog opens).
extern int32_t g_bRandomPlay;
// The dialog was closed with the panel's own OK button.
extern int32_t g_bPlaylistAccepted;

// True when the path names a song file by its extension (.mvr or .mvl, any case).
bool IsSongFileName(const std::string& strPath);

// Adds a path at the end of the list unless the same path is already there. True when added.
bool AddPlaylistLine(std::vector<std::string>& aLines, const std::string& strPath);

// The song files (by extension) of a folder, sorted by name; subfolders are not searched.
std::vector<std::string> SongFilesInFolder(const std::string& strFolder);

// The panel's OK: the lines become the play list, the order 0..n-1, shuffled when bRandom.
void AcceptPlaylist(const std::vector<std::string>& aLines, bool bRandom);

// Shuffles a play order: 2n times, swap entry 0 with a random entry. The generator is seeded
// with uSeed (the clock when the list is accepted).
void ShufflePlayOrder(std::vector<int32_t>& aOrder, uint32_t uSeed);

// Why a play-list song cannot play.
enum class PlaylistSongProblem { None, Unreadable, NotASong, Damaged, NoNotes };

// Reads the song at strPath apart from the current one and says whether it can play; for an
// unreadable file strReason holds the system's reason.
PlaylistSongProblem CheckPlaylistSong(const std::string& strPath, std::string& strReason);
