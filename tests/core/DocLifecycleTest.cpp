// The document's lifecycle through a fake host: new, open, save, the legacy
// question, the sample command, enabling and the title.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "ScratchDir.h"
#include "document/CommandIds.h"
#include "document/MelvoraDoc.h"
#include "document/SampleSong.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"
#include "song/FileAccess.h"
#include "song/NoteRules.h"
#include "song/SongFile.h"
#include "texts/Texts.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the user and the window. Questions are answered from a scripted queue, dialogs
// return preset paths, and each call is recorded so tests can check which prompts appeared and in
// what order.
class FakeHost : public IDocHost {
public:
    // Answers given in order; an empty queue answers Cancel (and OK to plain warnings).
    std::deque<DocAnswer> answers;
    std::optional<std::string> openPath;
    std::optional<std::string> savePath;
    std::string proposedName;
    std::vector<DocMessage> messages;
    std::vector<std::string> calls; // "save-changes", "open-dialog", "save-dialog"
    int postedFileNew = 0;
    int repaints = 0;
    int barLast = 0, barPos = 0;

    // Running out of answers gives Cancel, so a prompt a test forgot to script backs out instead
    // of going on.
    DocAnswer Next() {
        if (answers.empty()) {
            return DocAnswer::Cancel;
        }
        const DocAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    DocAnswer AskSaveChanges(const std::string&) override {
        calls.push_back("save-changes");
        return Next();
    }
    // Only the legacy-save and sample questions use up a queued answer. Warnings answer Yes
    // without touching the queue, so a warning between two questions cannot take the answer meant
    // for the second.
    DocAnswer ShowMessage(DocMessage id, const std::string& text) override {
        EXPECT_FALSE(text.empty());
        messages.push_back(id);
        const bool bQuestion =
            id == DocMessage::LegacySaveQuestion || id == DocMessage::SampleQuestion;
        return bQuestion ? Next() : DocAnswer::Yes;
    }
    std::optional<std::string> ChooseOpenPath() override {
        calls.push_back("open-dialog");
        return openPath;
    }
    std::optional<std::string> ChooseSavePath(const std::string& proposed) override {
        calls.push_back("save-dialog");
        proposedName = proposed;
        return savePath;
    }
    // The first and last measures and the position are kept so tests can check the bar after a
    // load or a new song.
    void SetMeasureBarRange(int first, int last, int position) override {
        EXPECT_EQ(first, 1);
        barLast = last;
        barPos = position;
    }
    void PostFileNew() override { ++postedFileNew; }
    void RepaintView() override { ++repaints; }
    void DocumentStateChanged() override {}
};

class DocLifecycle : public ::testing::Test {
protected:
    // The host is attached before any test step, because the document reports through it from its
    // first command.
    void SetUp() override { doc.SetHost(&host); }
    std::string Path(const char* name) const { return scratch.File(name); }
    // The error text is dropped; the tests compare only the bytes.
    static std::vector<uint8_t> ReadAll(const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string err;
        ReadWholeFile(path, bytes, err);
        return bytes;
    }
    static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A one-note edit of the current measure, as the view would make it.
    void Edit() {
        InsertNote(doc, 0, 220, 72);
        doc.SetModifiedFlag();
    }
    // Adds notes one quarter (72 ticks) apart at staff positions 200, 210 and so on. The file
    // bytes come straight from SerializeSong, bypassing DoSave and its checks.
    std::string SaveSongWithNotes(int notes, const char* name) {
        for (int i = 0; i < notes; ++i) {
            InsertNote(doc, 72 * i, 200 + 10 * i, 72);
        }
        const std::string path = Path(name);
        WriteAll(path, doc.SerializeSong());
        return path;
    }

    ScratchDir scratch{"melvora-doc"};
    FakeHost host;
    CMelvoraDoc doc;
};

} // namespace

// Moves song, view, entry, player and transport state away from their defaults. Answering No to
// the save question lets OnFileNew discard the edit and reset.
TEST_F(DocLifecycle, NewDocumentIsOneDefaultMeasure) {
    Edit();
    doc.m_song.m_nProgram = 40;
    doc.m_song.m_bLegacyFile = 1;
    doc.m_bKeyboardView = 1;
    doc.m_nEntrySum = 144;
    doc.m_nEntryAccidental = -1;
    doc.m_pPlayer->m_nTempo = 80;
    doc.m_pPlayer->SetRange(1, 1);
    doc.m_pPlayer->m_nRangeLast = 3;
    doc.m_pTransport->m_nOctaveShift = 1;
    host.answers = {DocAnswer::No};
    doc.OnFileNew();
    // After No, neither the save dialog nor any write runs; only the question was asked.
    EXPECT_EQ(host.calls, std::vector<std::string>{"save-changes"});
    EXPECT_EQ(CountMeasures(doc.m_song), 1);
    EXPECT_EQ(CountAllNotes(doc.m_song), 0);
    EXPECT_EQ(doc.m_pCurMeasure, doc.m_song.m_pFirstMeasure);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->beatCount, 4);
    EXPECT_EQ(doc.m_song.m_nProgram, 0);
    EXPECT_EQ(doc.m_song.m_bLegacyFile, 0);
    EXPECT_EQ(doc.m_bKeyboardView, 0);
    EXPECT_EQ(doc.m_bNeedsCompile, 1);
    EXPECT_EQ(doc.m_pTransport->m_nOctaveShift, 1); // the octave shift outlives the song
    EXPECT_EQ(doc.m_nEntryAccidental, -1);          // and so does the entry accidental
    // The entry length returns from 144 to a quarter, 72 ticks.
    EXPECT_EQ(doc.m_nEntrySum, 72);
    EXPECT_EQ(doc.m_pPlayer->m_nTempo, 120);
    // Range play is off, and its last measure, set to 3, falls back to 1.
    EXPECT_EQ(doc.m_pPlayer->m_bRangeMode, 0);
    EXPECT_EQ(doc.m_pPlayer->m_nRangeFirst, 1);
    EXPECT_EQ(doc.m_pPlayer->m_nRangeLast, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), TextUtf8(TextId::UntitledTitle));
    EXPECT_EQ(host.barLast, 1);
}

// Cancel at the save question stops the command before anything is freed.
TEST_F(DocLifecycle, CancelAtSaveChangesKeepsTheSong) {
    Edit();
    host.answers = {DocAnswer::Cancel};
    doc.OnFileNew();
    EXPECT_EQ(CountAllNotes(doc.m_song), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocLifecycle, SaveThenOpenRestoresSongAndTitle) {
    Edit();
    doc.m_song.m_nProgram = 12;
    doc.m_pTransport->m_nOctaveShift = -1;
    // The second measure, the program and the transport's octave shift must all come back after
    // the reopen.
    AppendMeasure(doc.m_song);
    host.savePath = Path("song.mvr");
    doc.OnFileSave();
    EXPECT_EQ(host.calls, std::vector<std::string>{"save-dialog"});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), Path("song.mvr"));
    EXPECT_EQ(doc.GetTitle(), "song.mvr");
    const std::vector<uint8_t> saved = ReadAll(Path("song.mvr"));
    // The file holds exactly what SerializeSong produces.
    EXPECT_EQ(saved, doc.SerializeSong());

    // Unmodified: save writes nothing.
    fs::remove(Path("song.mvr"));
    // With the file gone, any write by this save of the unmodified document would recreate it.
    doc.OnFileSave();
    EXPECT_FALSE(fs::exists(Path("song.mvr")));
    WriteAll(Path("song.mvr"), saved);

    doc.OnNewDocument();
    // The shift and the view are disturbed so that the open must set them again.
    doc.m_pTransport->m_nOctaveShift = 0;
    doc.m_bKeyboardView = 1;
    ASSERT_TRUE(doc.OpenDocumentFile(Path("song.mvr")));
    EXPECT_EQ(CountMeasures(doc.m_song), 2);
    EXPECT_EQ(CountAllNotes(doc.m_song), 1);
    EXPECT_EQ(doc.m_song.m_nProgram, 12);
    EXPECT_EQ(doc.m_pTransport->m_nOctaveShift, -1);
    EXPECT_EQ(doc.m_bKeyboardView, 0);
    EXPECT_EQ(doc.m_pCurMeasure, doc.m_song.m_pFirstMeasure);
    EXPECT_EQ(host.barLast, 2);
    EXPECT_EQ(host.barPos, 1);
    EXPECT_EQ(doc.GetTitle(), "song.mvr");
    EXPECT_FALSE(doc.IsModified());
}

// Five ways to fail an open, each of which must leave the edited song, its modified flag and the
// current measure untouched.
TEST_F(DocLifecycle, BadFilesLeaveTheSongAsItWas) {
    Edit();
    const std::vector<uint8_t> good = doc.SerializeSong();
    std::vector<uint8_t> damaged = good;
    // The header string takes 26 bytes (its length byte and 25 characters), so the song header
    // starts at offset 26. Setting the top byte of the little-endian 32-bit value there to 0x80
    // makes it negative.
    damaged[26 + 3] = 0x80; // a negative tempo
    // Dropping three bytes ends the data inside the last note record.
    WriteAll(Path("truncated.mvr"), std::vector<uint8_t>(good.begin(), good.end() - 3));
    WriteAll(Path("damaged.mvr"), damaged);
    fs::create_directories(Path("folder.mvr"));
    // A named pipe is a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(Path("pipe.mvr").c_str(), 0600), 0);

    const struct {
        std::string path;
        DocMessage message;
    } cases[] = {
        {Path("truncated.mvr"), DocMessage::FileTruncated},
        {Path("damaged.mvr"), DocMessage::FileDamaged},
        {Path("folder.mvr"), DocMessage::ReadFailed},
        {Path("pipe.mvr"), DocMessage::ReadFailed},
        {Path("missing.mvr"), DocMessage::ReadFailed},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        // Each failure returns false and shows exactly one message, chosen by its kind.
        EXPECT_FALSE(doc.OnOpenDocument(c.path)) << c.path;
        EXPECT_EQ(host.messages, std::vector<DocMessage>{c.message}) << c.path;
        EXPECT_EQ(CountAllNotes(doc.m_song), 1) << c.path;
        EXPECT_TRUE(doc.IsModified()) << c.path;
        EXPECT_EQ(doc.m_pCurMeasure, doc.m_song.m_pFirstMeasure);
    }
}

TEST_F(DocLifecycle, UnknownHeaderWarnsAndStartsAFreshSong) {
    Edit();
    doc.SetModifiedFlag(false);
    WriteAll(Path("other.txt"), {5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0});
    // An unknown header is not a failed open. The document warns, posts a new-file command and
    // drops the path, leaving one empty measure.
    EXPECT_TRUE(doc.OnOpenDocument(Path("other.txt")));
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::UnknownHeader});
    EXPECT_EQ(host.postedFileNew, 1);
    EXPECT_EQ(CountAllNotes(doc.m_song), 0);
    EXPECT_EQ(CountMeasures(doc.m_song), 1);
    EXPECT_TRUE(doc.GetPathName().empty());
}

TEST_F(DocLifecycle, LegacySongAsksBeforeSaving) {
    // One note stored at old staff position 200, which is 220 (middle C's step) on
    // today's staff; legacy songs sound an octave lower, so its pitch is 48.
    ASSERT_TRUE(doc.OpenDocumentFile(MELVORA_TEST_DATA "/legacy_song.mvl"));
    EXPECT_EQ(doc.m_song.m_bLegacyFile, 1);
    EXPECT_EQ(doc.m_pPlayer->m_nTempo, 100);
    ASSERT_NE(doc.m_song.m_pFirstMeasure->firstNote, nullptr);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->firstNote->staffY, 220);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->firstNote->pitch, 48);
    // Deriving the pitch again from the staff position honours m_bLegacyFile, so the pitch stays
    // an octave lower at 48.
    DerivePitches(doc);
    EXPECT_EQ(doc.m_song.m_pFirstMeasure->firstNote->pitch, 48);

    Edit();
    const std::string path = Path("legacy.mvr");
    // The old contents show whether anything was written.
    WriteAll(path, {1, 2, 3});
    host.savePath = path;

    // No writes nothing and keeps the edits unsaved, so that closing still asks about them.
    host.answers = {DocAnswer::No};
    doc.OnFileSave();
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::LegacySaveQuestion});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{1, 2, 3}));
    // The legacy question comes before the save dialog, so after No no dialog was shown.
    EXPECT_TRUE(host.calls.empty());
    host.answers = {DocAnswer::Cancel};
    // Because the flag stayed set, closing asks the save question; Cancel there makes SaveModified
    // return false.
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(host.calls, std::vector<std::string>{"save-changes"});
    host.calls.clear();

    host.answers = {DocAnswer::Yes};
    // Yes to the legacy question lets Save As reach its dialog and write the current layout to the
    // preset path.
    doc.OnFileSaveAs();
    EXPECT_EQ(ReadAll(path), doc.SerializeSong());
    EXPECT_EQ(doc.m_song.m_bLegacyFile, 1); // a later save asks again
}

TEST_F(DocLifecycle, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    const std::string path = Path("kept.mvr");
    WriteAll(path, {9, 9, 9});
    Edit();
    // 2001 notes of 20 bytes each make a file far beyond the 1000-byte limit.
    for (int i = 0; i < 2000; ++i) {
        InsertNote(doc, i % 200, 200, 72);
    }
    host.savePath = path;

    // A file-size limit makes the write stop part way, as a full disk would.
    bool saved;
    {
        // The limit is scoped, so it is lifted before the checks run.
        const FileSizeLimit limit(1000);
        saved = doc.DoSave(path);
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::WriteFailed});
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_TRUE(doc.IsModified());
    // Only kept.mvr should remain in the scratch folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1); // no temporary file left behind
}

TEST_F(DocLifecycle, SaveThroughASymlinkReplacesTheFileItNames) {
    fs::create_directory(Path("real"));
    const std::string real = Path("real/song.mvr");
    WriteAll(real, {1, 2, 3});
    // The link target is relative, so the save must resolve it against the link's folder.
    fs::create_symlink("real/song.mvr", Path("link.mvr")); // relative, from the link's folder
    Edit();
    ASSERT_TRUE(doc.DoSave(Path("link.mvr")));
    // The save writes through the link: the link stays a link, the target gets the new bytes, and
    // the document keeps the link's path.
    EXPECT_TRUE(fs::is_symlink(Path("link.mvr")));
    EXPECT_EQ(ReadAll(real), doc.SerializeSong());
    EXPECT_EQ(doc.GetPathName(), Path("link.mvr"));
}

TEST_F(DocLifecycle, ReadOnlyFileIsRefusedWithAMessage) {
    const std::string path = Path("locked.mvr");
    WriteAll(path, {7, 7});
    // Leaves only read permission, for owner, group and others.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Edit();
    EXPECT_FALSE(doc.DoSave(path)); // also for root, who may write anything
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::FileReadOnly});
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{7, 7}));
    EXPECT_TRUE(doc.IsModified());

    // Save As to another file works.
    host.savePath = Path("copy.mvr");
    doc.OnFileSaveAs();
    EXPECT_EQ(ReadAll(Path("copy.mvr")), doc.SerializeSong());
}

TEST_F(DocLifecycle, SongGrownBeyondWhatAFileMayHoldIsNotSaved) {
    const std::string path = SaveSongWithNotes(1, "big.mvr");
    const std::vector<uint8_t> before = ReadAll(path);
    // Long glissando notes: each may sound 254 key events; one more than the bound allows.
    for (int64_t i = 0; i <= MAX_SONG_KEY_EVENTS / 254; ++i) {
        auto* n = new NoteRec{};
        // 288 ticks exceed the 126-semitone cap, so each note counts 2 + 2 * 126 = 254 events.
        n->length = 288;
        n->glideNo = 1;
        AppendNote(doc.m_song.m_pFirstMeasure, n);
    }
    doc.SetModifiedFlag();
    host.messages.clear();

    // The bound is checked before anything is written, so the file on disk stays as it was.
    EXPECT_FALSE(doc.DoSave(path));
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::SongTooLarge});
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocLifecycle, ReplacedFileKeepsItsModeAndOwner) {
    const std::string path = Path("shared.mvr");
    WriteAll(path, {1});
    ::chmod(path.c_str(), 0640);
    const bool bRoot = ::geteuid() == 0;
    if (bRoot) {
        // Only root may give a file to another owner.
        ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
    }
    Edit();
    ASSERT_TRUE(doc.DoSave(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (bRoot) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
    // A new file: 0666 less the umask, as the system applies it.
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(doc.DoSave(Path("new.mvr")));
    ::umask(mask);
    ASSERT_EQ(::stat(Path("new.mvr").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(DocLifecycle, SampleCommandAsksTwiceThenLoadsTheMinuet) {
    Edit();
    // Save-changes: No; sample question: OK.
    host.answers = {DocAnswer::No, DocAnswer::Yes};
    doc.m_bTriplet = 1;
    doc.OnSampleSong();
    EXPECT_EQ(host.calls, std::vector<std::string>{"save-changes"});
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::SampleQuestion});
    EXPECT_EQ(CountMeasures(doc.m_song), SAMPLE_SONG_MEASURE_COUNT);
    EXPECT_EQ(CountAllNotes(doc.m_song), SAMPLE_SONG_NOTE_COUNT);
    // Loading the sample turns off triplet entry.
    EXPECT_EQ(doc.m_bTriplet, 0);
    // The sample loads directly, not through a posted new-file command.
    EXPECT_EQ(host.postedFileNew, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), TextUtf8(TextId::SampleSongTitle));
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_EQ(host.barLast, SAMPLE_SONG_MEASURE_COUNT);

    // Save-as proposes a new file named after the sample.
    host.calls.clear();
    doc.OnFileSaveAs();
    EXPECT_EQ(host.calls, std::vector<std::string>{"save-dialog"});
    // With no path, Save As proposes the sample's title with the .mvr extension.
    EXPECT_EQ(host.proposedName, std::string(TextUtf8(TextId::SampleSongTitle)) + ".mvr");
}

TEST_F(DocLifecycle, SampleQuestionCancelledLeavesANewSong) {
    Edit();
    // After No to saving, cancelling the sample question still leaves the song cleared to one
    // empty measure.
    host.answers = {DocAnswer::No, DocAnswer::Cancel};
    doc.OnSampleSong();
    EXPECT_EQ(CountAllNotes(doc.m_song), 0);
    EXPECT_EQ(CountMeasures(doc.m_song), 1);

    // Cancel at the save question keeps the edit for the moment; OK still loads the sample.
    Edit();
    host.answers = {DocAnswer::Cancel, DocAnswer::Yes};
    doc.OnSampleSong();
    EXPECT_EQ(CountAllNotes(doc.m_song), SAMPLE_SONG_NOTE_COUNT);
}

TEST_F(DocLifecycle, DamagedSampleGivesAFreshSong) {
    const std::span<const uint8_t> sample = SampleSongBytes();
    // Ten bytes cannot hold the sample, so a message is shown and a new-file command is posted.
    doc.LoadSampleSong(sample.first(10), SAMPLE_SONG_NOTE_COUNT);
    EXPECT_EQ(host.messages, std::vector<DocMessage>{DocMessage::SampleDamaged});
    EXPECT_EQ(host.postedFileNew, 1);
    EXPECT_EQ(CountMeasures(doc.m_song), 1);

    host.messages.clear();
    // The full bytes with an expected note count one too high give no message, but they still post
    // a new-file command and leave one measure.
    doc.LoadSampleSong(sample, SAMPLE_SONG_NOTE_COUNT + 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.postedFileNew, 2);
    EXPECT_EQ(CountMeasures(doc.m_song), 1);
    EXPECT_EQ(doc.m_pCurMeasure, doc.m_song.m_pFirstMeasure);
}

TEST_F(DocLifecycle, KeyboardDisplayDisablesTheEditingCommands) {
    using namespace cmd;
    const int editing[] = {ID_FILE_NEW,       ID_FILE_OPEN,      ID_FILE_SAVE,
                           ID_FILE_SAVE_AS,   ID_SAMPLE,         ID_SUGGEST_FINGERING,
                           ID_CLEF,           ID_KEY_SIGNATURE,  ID_TIME_SIGNATURE,
                           ID_MEASURE_DELETE, ID_MEASURE_INSERT, ID_MEASURE_COPY,
                           ID_MEASURE_MOVE,   ID_NEXT_PREVIEW,   ID_ACC_SHARP,
                           ID_LEN_CLEAR,      ID_TRIPLET};
    const int always[] = {ID_PLAY,      ID_PLAY_RANGE, ID_PLAY_LIST, ID_STOP,
                          ID_MAGNIFIER, ID_SCORE_EDIT, ID_TEMPO,     ID_INSTRUMENT};
    // Editing commands are enabled only outside the keyboard view. Playback and display commands
    // stay enabled in both views.
    for (int keyboard : {0, 1}) {
        doc.m_bKeyboardView = keyboard;
        for (int id : editing) {
            EXPECT_EQ(doc.IsCommandEnabled(id), keyboard == 0) << id;
        }
        for (int id : always) {
            EXPECT_TRUE(doc.IsCommandEnabled(id)) << id;
        }
    }
}
