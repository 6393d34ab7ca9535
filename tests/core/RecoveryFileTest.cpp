// The recovery folder and files: only the user's own private folder is used, nothing is read or
// written through a planted link, and only snapshots whose writer has ended are offered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScratchDir.h"
#include "document/Recovery.h"
#include "song/FileAccess.h"
#include "texts/Texts.h"

namespace fs = std::filesystem;

namespace {

// The id of a process that has ended.
pid_t EndedPid() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

RecoverySnapshot Snapshot(const std::string& strTitle, const std::string& strPath) {
    RecoverySnapshot snapshot;
    snapshot.strTitle = strTitle;
    snapshot.strPathName = strPath;
    snapshot.bLegacyFile = 1;
    snapshot.song = {1, 2, 3, 0, 255};
    return snapshot;
}

void Plant(const std::string& strPath, const std::vector<uint8_t>& bytes) {
    std::ofstream(strPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

mode_t ModeOf(const std::string& strPath) {
    struct stat st {};
    ::lstat(strPath.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(RecoveryFile, OnlySnapshotsOfEndedWritersOnThisHostAreOffered) {
    ScratchDir scratch("melvora-recovery");
    const std::string folder = scratch.File("state");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string host = RecoveryHostName();
    // A title and path with newlines and a song with any bytes come back as they were.
    const RecoverySnapshot ended = Snapshot("a\nb", scratch.File("gone\nsong.mvr"));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bKept;
    } files[] = {
        {"unsaved-ended.mvr", EncodeRecovery(ended, host, EndedPid()), true},
        {"unsaved-running.mvr", EncodeRecovery(Snapshot("x", ""), host, ::getppid()), true},
        {"unsaved-mine.mvr", EncodeRecovery(Snapshot("x", ""), host, ::getpid()), true},
        {"unsaved-other-host.mvr", EncodeRecovery(Snapshot("x", ""), host + "-other", 1), true},
        {"unsaved-damaged.mvr", {'M', 'E', 'L'}, false},
    };
    for (const auto& f : files) {
        Plant(folder + "/" + f.name, f.bytes);
    }
    std::string problem;
    const std::optional<RecoverySnapshot> found = FindRecovery(folder, problem);
    EXPECT_EQ(problem, "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->strFileName, "unsaved-ended.mvr");
    EXPECT_EQ(found->strTitle, ended.strTitle);
    EXPECT_EQ(found->strPathName, ended.strPathName);
    EXPECT_EQ(found->bLegacyFile, 1);
    EXPECT_EQ(found->song, ended.song);
    for (const auto& f : files) {
        EXPECT_EQ(fs::exists(folder + "/" + f.name), f.bKept) << f.name;
    }

    // Declining removes that one file only.
    CRecoveryWriter writer(folder);
    writer.RemoveFound(*found);
    EXPECT_FALSE(fs::exists(folder + "/unsaved-ended.mvr"));
    EXPECT_TRUE(fs::exists(folder + "/unsaved-running.mvr"));
    EXPECT_FALSE(FindRecovery(folder, problem));
}

TEST(RecoveryFile, WritesOnlyIntoThePrivateFolderAndNeverThroughALink) {
    ScratchDir scratch("melvora-recovery");
    const std::string folder = scratch.File("state");
    const std::string victim = scratch.File("victim");
    Plant(victim, {'k', 'e', 'e', 'p'});

    // A new folder is made private; a wider mode of the user's own folder is tightened.
    {
        CRecoveryWriter writer(folder);
        ASSERT_EQ(writer.WriteNow(Snapshot("t", "")), 0);
        EXPECT_EQ(ModeOf(folder), 0700u);
        writer.Remove();
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    CRecoveryWriter writer(folder);
    // A link planted under the writer's own file name is replaced, not written through.
    fs::create_symlink(victim, folder + "/" + writer.FileName());
    ASSERT_EQ(writer.WriteNow(Snapshot("t", "")), 0);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_FALSE(fs::is_symlink(folder + "/" + writer.FileName()));
    EXPECT_EQ(fs::file_size(victim), 4u);
    EXPECT_EQ(ModeOf(folder + "/" + writer.FileName()), 0600u);
    // A planted link is never read either.
    fs::create_symlink(victim, folder + "/unsaved-link.mvr");
    std::string problem;
    EXPECT_FALSE(FindRecovery(folder, problem));
    EXPECT_EQ(fs::file_size(victim), 4u);
}

TEST(RecoveryFile, AFolderThatIsALinkOrAnothersIsNotUsedAndSaysWhy) {
    ScratchDir scratch("melvora-recovery");
    const std::string real = scratch.File("real");
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    const std::string link = scratch.File("state");
    fs::create_symlink(real, link);
    std::string problem;
    EXPECT_FALSE(FindRecovery(link, problem));
    EXPECT_NE(problem, "");
    {
        CRecoveryWriter writer(link);
        EXPECT_EQ(writer.WriteNow(Snapshot("t", "")), 1);
    }
    EXPECT_TRUE(fs::is_empty(real));

    if (::geteuid() != 0) {
        return; // only root can give a folder to another user
    }
    ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(FindRecovery(real, problem));
    EXPECT_EQ(problem, TextUtf8(TextId::RecoveryFolderNotOwn));
    CRecoveryWriter writer(real);
    EXPECT_EQ(writer.WriteNow(Snapshot("t", "")), 1);
    EXPECT_TRUE(fs::is_empty(real));
}
