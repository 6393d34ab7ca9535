// The play list: adding lines, the song files of a folder, the shuffled order and the check
// that tells which listed songs can play.
#include "ScratchDir.h"

#include "document/MelvoraDoc.h"
#include "playback/Playlist.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>

namespace {

// Truncates any existing file and writes the bytes unchanged in binary mode; the folder test uses
// it for one-byte files and the check test for whole serialized songs.
void WriteBytes(const std::string& strPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(strPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Serializes a fresh document, with one note inserted only when asked, so the check can tell a
// playable song from one that has no notes.
std::vector<uint8_t> SongBytes(bool bWithNote) {
    CMelvoraDoc doc;
    if (bWithNote) {
        InsertNote(doc, 0, 100, 72);
    }
    return doc.SerializeSong();
}

} // namespace

// AddPlaylistLine refuses an exact duplicate and the empty string, but the comparison is
// case-sensitive, so A.mvr becomes a second line and the list ends with two. IsSongFileName looks
// only at how the last path part ends: a folder named like a song, a name that is just the
// extension, and a later extra extension are all rejected, while either extension passes in any
// letter case.
TEST(Playlist, AddsEachPathOnceAndOnlySongFiles) {
    std::vector<std::string> lines;
    EXPECT_TRUE(AddPlaylistLine(lines, "/songs/a.mvr"));
    EXPECT_FALSE(AddPlaylistLine(lines, "/songs/a.mvr"));
    EXPECT_TRUE(AddPlaylistLine(lines, "/songs/A.mvr")) << "another file on this system";
    EXPECT_FALSE(AddPlaylistLine(lines, ""));
    EXPECT_EQ(lines.size(), 2u);
    for (const char* name : {"a.mvr", "b.MVL", "/x/c.Mvr"}) {
        EXPECT_TRUE(IsSongFileName(name)) << name;
    }
    for (const char* name : {"a.mid", "mvr", "a.mvr.bak", "/x.mvr/readme"}) {
        EXPECT_FALSE(IsSongFileName(name)) << name;
    }
}

// Only regular files directly in the folder count. c.txt is skipped, and sub.mvr is neither listed
// nor entered even though its name ends like a song. The paths come back sorted by name and joined
// to the folder with one slash, so a trailing slash on the argument gives the same list. A missing
// folder gives an empty list rather than an error.
TEST(Playlist, SongFilesOfAFolderWithoutSubfolders) {
    ScratchDir dir("melvora-playlist");
    for (const char* name : {"b.mvr", "a.mvl", "c.txt", "d.MVR"}) {
        WriteBytes(dir.File(name), {1});
    }
    std::filesystem::create_directories(dir.path() / "sub.mvr");
    WriteBytes(dir.File("sub.mvr/e.mvr"), {1});
    const std::string folder = dir.path().string();
    const std::vector<std::string> expected = {folder + "/a.mvl", folder + "/b.mvr",
                                               folder + "/d.MVR"};
    EXPECT_EQ(SongFilesInFolder(folder), expected);
    EXPECT_EQ(SongFilesInFolder(folder + "/"), expected);
    EXPECT_TRUE(SongFilesInFolder(dir.File("missing")).empty());
}

// For 49 seeds and lengths 1, 2 and 5, sorting the shuffled order must give back 0..n-1, so no
// index is lost or repeated. AcceptPlaylist then builds the order from the list's length, in
// sequence when the flag is false, and stores the flag as 0 or 1.
TEST(Playlist, ShuffleKeepsAPermutationAndAcceptMakesTheOrder) {
    for (uint32_t seed = 1; seed < 50; ++seed) {
        for (int n : {1, 2, 5}) {
            std::vector<int32_t> order(static_cast<size_t>(n));
            std::iota(order.begin(), order.end(), 0);
            ShufflePlayOrder(order, seed);
            std::vector<int32_t> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            std::vector<int32_t> identity(static_cast<size_t>(n));
            std::iota(identity.begin(), identity.end(), 0);
            EXPECT_EQ(sorted, identity) << "seed " << seed << ", n " << n;
        }
    }
    CSequencer seq;
    CTransport transport(seq);
    transport.AcceptPlaylist({"x.mvr", "y.mvr", "z.mvr"}, false);
    EXPECT_EQ(transport.m_pnPlayOrder, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(transport.m_bRandomPlay, 0);
    transport.AcceptPlaylist({"x.mvr"}, true);
    EXPECT_EQ(transport.m_pnPlayOrder, (std::vector<int32_t>{0}));
    EXPECT_EQ(transport.m_bRandomPlay, 1);
}

TEST(Playlist, TellsWhichSongsCanPlay) {
    ScratchDir dir("melvora-playlist");
    WriteBytes(dir.File("good.mvr"), SongBytes(true));
    WriteBytes(dir.File("empty.mvr"), SongBytes(false));
    // other.mvr begins like another program's file and is padded with zeros to 200 bytes, while
    // cut.mvr is a real song missing its last 5 bytes.
    std::vector<uint8_t> other = {0x19};
    for (char c : std::string("SomeOtherProgram-File1.00")) {
        other.push_back(static_cast<uint8_t>(c));
    }
    other.resize(200, 0);
    WriteBytes(dir.File("other.mvr"), other);
    std::vector<uint8_t> cut = SongBytes(true);
    cut.resize(cut.size() - 5);
    WriteBytes(dir.File("cut.mvr"), cut);
    const struct {
        const char* name;
        PlaylistSongProblem problem;
    } cases[] = {
        {"good.mvr", PlaylistSongProblem::None},       {"empty.mvr", PlaylistSongProblem::NoNotes},
        {"other.mvr", PlaylistSongProblem::NotASong},  {"cut.mvr", PlaylistSongProblem::Damaged},
        {"gone.mvr", PlaylistSongProblem::Unreadable},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(CheckPlaylistSong(dir.File(c.name), reason), c.problem) << c.name;
        // Only the Unreadable verdict (gone.mvr is never written) fills in a reason; every other
        // verdict, None included, leaves it empty.
        EXPECT_EQ(reason.empty(), c.problem != PlaylistSongProblem::Unreadable) << c.name;
    }
}
