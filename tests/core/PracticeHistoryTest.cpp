// The practice results kept per song between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchDir.h"
#include "document/PracticeHistory.h"

namespace {

// Every run has the same counts of 9 correct, 1 late and 2 wrong; only the time stamp and the
// accuracy vary, so the runs can be told apart after a reload.
PracticeRunRecord MakeRun(int64_t nWhen, double dAccuracy) {
    PracticeRunRecord r;
    r.nWhen = nWhen;
    r.correct = 9;
    r.late = 1;
    r.wrong = 2;
    r.dAccuracy = dAccuracy;
    return r;
}

// A history is keyed by both the song path and the content hash it is given. A fresh object
// reloads the two appended runs in order, while changing either key finds no runs. Before any
// append, Load gives no runs and no message, and the nested data folder does not have to exist
// before the first Append.
TEST(PracticeHistory, KeepsRunsPerSongPathAndContent) {
    ScratchDir dir("melvora-history");
    const std::string strFolder = (dir.path() / "data" / "melvora").string();
    const CPracticeHistory history("/songs/minuet.mvr", 42, strFolder);
    std::string strMessage;
    EXPECT_TRUE(history.Load(strMessage).empty());
    EXPECT_EQ(strMessage, "");
    ASSERT_EQ(history.Append(MakeRun(1000, 75.0), strMessage), 0) << strMessage;
    ASSERT_EQ(history.Append(MakeRun(2000, 83.3), strMessage), 0) << strMessage;

    const auto runs = CPracticeHistory("/songs/minuet.mvr", 42, strFolder).Load(strMessage);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].nWhen, 2000);
    EXPECT_EQ(runs[1].correct, 9);
    EXPECT_EQ(runs[1].wrong, 2);
    EXPECT_DOUBLE_EQ(runs[1].dAccuracy, 83.3);
    // The same path with other content, or the same content elsewhere, has no runs yet.
    EXPECT_TRUE(CPracticeHistory("/songs/minuet.mvr", 43, strFolder).Load(strMessage).empty());
    EXPECT_TRUE(CPracticeHistory("/other/minuet.mvr", 42, strFolder).Load(strMessage).empty());
    EXPECT_EQ(SongContentHash({}), 0xcbf29ce484222325ull);
}

// Three kinds of bad content are tried: a valid encoding cut short, bytes that are not text, and a
// valid encoding with an extra run line. Each time, Load returns no runs and moves the file aside
// under the .damaged name with its bytes intact. The message names that path, and the next Append
// starts a new history of one run.
TEST(PracticeHistory, SetsADamagedFileAsideWithAMessage) {
    ScratchDir dir("melvora-history");
    const std::string strFolder = dir.path().string();
    const CPracticeHistory history("/songs/minuet.mvr", 7, strFolder);
    std::string strMessage;
    ASSERT_EQ(history.Append(MakeRun(1000, 50.0), strMessage), 0);
    const std::string strGood = history.Encode({MakeRun(1000, 50.0)});
    for (const std::string& strBad :
         {strGood.substr(0, strGood.size() - 6), std::string("\x00\xff garbage", 10),
          strGood + "run 5 1 1 1 1 1 250.0\n"}) {
        // Writes straight over the history file, so Load sees exactly these bytes.
        std::ofstream(history.FilePath(), std::ios::binary) << strBad;
        EXPECT_TRUE(history.Load(strMessage).empty());
        EXPECT_NE(strMessage.find(history.FilePath() + ".damaged"), std::string::npos)
            << strMessage;
        EXPECT_FALSE(std::filesystem::exists(history.FilePath()));
        std::ifstream aside(history.FilePath() + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), strBad);
        // The next run starts a new history.
        ASSERT_EQ(history.Append(MakeRun(3000, 90.0), strMessage), 0);
        EXPECT_EQ(history.Load(strMessage).size(), 1u);
    }
}

// A relative XDG_DATA_HOME is ignored and the folder falls back to HOME/.local/share. The variable
// is restored, or unset if it was absent, so later tests see the environment they started with.
TEST(PracticeHistory, DataFolderFollowsXdgDataHome) {
    const char* pszOld = std::getenv("XDG_DATA_HOME");
    const std::string strOld = pszOld ? pszOld : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(PracticeDataFolder(), "/data/home/melvora");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(PracticeDataFolder(), std::string(std::getenv("HOME")) + "/.local/share/melvora");
    if (pszOld)
        ::setenv("XDG_DATA_HOME", strOld.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

} // namespace
