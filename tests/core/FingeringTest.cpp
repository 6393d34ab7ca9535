// Suggested fingering: textbook passages, chords, held notes, fixed fingers and the CSV note
// lists.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "document/SampleSong.h"
#include "document/SongCommands.h"
#include "fingering/Fingering.h"
#include "fingering/FingeringCsv.h"
#include "fingering/SongFingering.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"
#include "song/SongModel.h"
#include "texts/Texts.h"

namespace {

// Single notes of 120 ms every 125 ms (a brisk passage), fingers free unless given.
std::vector<FingerNote> Passage(const std::vector<int>& pitches, const std::string& fixed = {}) {
    std::vector<FingerNote> notes;
    for (size_t i = 0; i < pitches.size(); ++i) {
        FingerNote n;
        n.pitch = pitches[i];
        n.onset = 125.0 * static_cast<double>(i);
        n.length = 120;
        if (i < fixed.size() && fixed[i] != '.')
            n.finger = static_cast<uint8_t>(fixed[i] - '0');
        notes.push_back(n);
    }
    return notes;
}

std::string Fingers(const std::vector<FingerNote>& notes) {
    std::string s;
    for (const FingerNote& n : notes)
        s += static_cast<char>('0' + n.finger);
    return s;
}

const std::vector<int> kCMajorUp2 = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84};

std::vector<int> UpAndDown(std::vector<int> up) {
    for (int i = static_cast<int>(up.size()) - 2; i >= 0; --i)
        up.push_back(up[static_cast<size_t>(i)]);
    return up;
}

struct TextbookCase {
    const char* name;
    int hand;
    std::vector<int> pitches;
    const char* fingers;
};

TEST(FingeringTest, TextbookPassages) {
    const TextbookCase cases[] = {
        {"C major, right hand, two octaves up", FINGER_HAND_RIGHT, kCMajorUp2, "123123412312345"},
        {"C major, right hand, two octaves up and down", FINGER_HAND_RIGHT, UpAndDown(kCMajorUp2),
         "12312341231234543213214321321"},
        {"C major, left hand, one octave up and down", FINGER_HAND_LEFT,
         UpAndDown({48, 50, 52, 53, 55, 57, 59, 60}), "543213212312345"},
        {"C major broken chord, right hand", FINGER_HAND_RIGHT, UpAndDown({60, 64, 67, 72}),
         "1235321"},
        {"C major broken chord, left hand", FINGER_HAND_LEFT, UpAndDown({48, 52, 55, 60}),
         "5321235"},
        {"C major arpeggio, right hand",
         FINGER_HAND_RIGHT,
         {60, 64, 67, 72, 76, 79, 84},
         "1231235"},
        {"Melody with repeated notes, right hand",
         FINGER_HAND_RIGHT,
         {64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 64, 62, 62},
         "334554321123322"},
        {"Repeated note", FINGER_HAND_RIGHT, {67, 67, 67, 67}, "1111"},
    };
    for (const TextbookCase& c : cases) {
        std::vector<FingerNote> notes = Passage(c.pitches);
        EXPECT_EQ(SuggestFingering(notes, c.hand), static_cast<int>(c.pitches.size())) << c.name;
        EXPECT_EQ(Fingers(notes), c.fingers) << c.name;
    }
}

TEST(FingeringTest, ChromaticRunKeepsTheThumbOnWhiteKeys) {
    for (int hand : {FINGER_HAND_RIGHT, FINGER_HAND_LEFT}) {
        const int base = hand == FINGER_HAND_RIGHT ? 60 : 48;
        std::vector<int> pitches;
        for (int p = base; p <= base + 12; ++p)
            pitches.push_back(p);
        std::vector<FingerNote> notes = Passage(UpAndDown(pitches));
        SuggestFingering(notes, hand);
        for (size_t i = 0; i < notes.size(); ++i) {
            const int pc = notes[i].pitch % 12;
            const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
            EXPECT_FALSE(black && notes[i].finger == 1) << "hand " << hand << " note " << i;
            if (i > 0) {
                EXPECT_NE(notes[i].finger, notes[i - 1].finger) << "hand " << hand << " " << i;
            }
        }
    }
}

TEST(FingeringTest, ChordsTakeFingersInPitchOrder) {
    // A C major triad: 1-3-5 in the right hand, 5-3-1 in the left; the notes may come in any
    // order, and a played chord's onsets lie a fraction of a millisecond apart, the highest
    // note first.
    for (int hand : {FINGER_HAND_RIGHT, FINGER_HAND_LEFT}) {
        for (double jitter : {0.0, 0.3}) {
            const int base = hand == FINGER_HAND_RIGHT ? 60 : 48;
            std::vector<FingerNote> chord = {
                {base + 7, 0, 500, 0}, {base, jitter, 500, 0}, {base + 4, 2 * jitter, 500, 0}};
            EXPECT_EQ(SuggestFingering(chord, hand), 3);
            const std::string expected = hand == FINGER_HAND_RIGHT ? "513" : "153";
            EXPECT_EQ(Fingers(chord), expected) << "hand " << hand << " jitter " << jitter;
        }
    }
}

TEST(FingeringTest, HeldNoteKeepsItsFingerWhileOthersMove) {
    // The right hand holds C for a whole bar while E, F, G sound above it.
    std::vector<FingerNote> notes = {
        {60, 0, 1000, 0}, {64, 0, 250, 0}, {65, 250, 250, 0}, {67, 500, 250, 0}};
    SuggestFingering(notes, FINGER_HAND_RIGHT);
    for (size_t i = 1; i < notes.size(); ++i)
        EXPECT_NE(notes[i].finger, notes[0].finger) << i;
    EXPECT_LT(notes[1].finger, notes[2].finger);
    EXPECT_LT(notes[2].finger, notes[3].finger);
}

TEST(FingeringTest, ChordsAsAHandSpreadsOverThem) {
    // Chords of half a second each, every chord's keys from low to high; the fingers are
    // listed in that order.
    struct Case {
        const char* name;
        int hand;
        std::vector<std::vector<int>> chords;
        const char* fingers;
    };
    const Case cases[] = {
        {"octave", FINGER_HAND_RIGHT, {{60, 72}}, "15"},
        {"ninth", FINGER_HAND_RIGHT, {{60, 74}}, "15"},
        {"octave", FINGER_HAND_LEFT, {{36, 48}}, "51"},
        {"triads", FINGER_HAND_RIGHT, {{60, 64, 67}, {64, 67, 72}, {67, 72, 76}}, "135125135"},
        {"triads", FINGER_HAND_LEFT, {{48, 52, 55}, {52, 55, 60}, {43, 48, 52}}, "531531521"},
        {"I-IV-V-I in C",
         FINGER_HAND_RIGHT,
         {{60, 64, 67}, {60, 65, 69}, {59, 62, 67}, {60, 64, 67}},
         "135135125135"},
        {"I-IV-V-I in G",
         FINGER_HAND_RIGHT,
         {{67, 71, 74}, {67, 72, 76}, {66, 69, 74}, {67, 71, 74}},
         "135135125135"},
        {"I-IV-V-I in C", FINGER_HAND_LEFT, {{36, 48}, {41, 53}, {43, 55}, {36, 48}}, "51515151"},
        {"I-IV-V-I in G", FINGER_HAND_LEFT, {{43, 55}, {36, 48}, {38, 50}, {43, 55}}, "51515151"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.hand == FINGER_HAND_RIGHT ? ", right" : ", left"));
        std::vector<FingerNote> notes;
        for (size_t i = 0; i < c.chords.size(); ++i)
            for (int p : c.chords[i])
                notes.push_back({p, 500.0 * static_cast<double>(i), 480, 0});
        SuggestFingering(notes, c.hand);
        EXPECT_EQ(Fingers(notes), c.fingers);
    }
}

TEST(FingeringTest, MajorScalesTakeTheirKeysThumbNotes) {
    // Two octaves up and down from the keynote, with the key signature given, and as a note
    // list without one (the key inferred). The thumb plays exactly the notes the key gives it,
    // wherever the run passes them: right hand keynote and fourth in C G D A E B, F and C in F,
    // C and F in the flat keys; left hand keynote and fifth in C G D A E, E and B in B, F and C
    // in F, the third and seventh in B flat to A flat.
    const std::array<std::array<std::array<int, 2>, 2>, 12> kThumbs = {{
        {{{5, 11}, {5, 11}}}, // G flat
        {{{5, 0}, {5, 0}}},   // D flat
        {{{0, 5}, {0, 7}}},   // A flat
        {{{5, 0}, {7, 2}}},   // E flat
        {{{0, 5}, {2, 9}}},   // B flat
        {{{5, 0}, {5, 0}}},   // F
        {{{0, 5}, {0, 7}}},   // C
        {{{7, 0}, {7, 2}}},   // G
        {{{2, 7}, {2, 9}}},   // D
        {{{9, 2}, {9, 4}}},   // A
        {{{4, 9}, {4, 11}}},  // E
        {{{11, 4}, {11, 4}}}, // B
    }};
    static constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    for (int fifths = -6; fifths <= 5; ++fifths) {
        const int tonic = ((7 * fifths) % 12 + 12) % 12;
        for (int hand : {FINGER_HAND_RIGHT, FINGER_HAND_LEFT}) {
            for (bool bGiven : {true, false}) {
                SCOPED_TRACE("fifths " + std::to_string(fifths) + (hand ? " left" : " right") +
                             (bGiven ? "" : ", key inferred"));
                const int base = (hand == FINGER_HAND_RIGHT ? 60 : 48) + tonic;
                std::vector<int> up;
                for (int i = 0; i <= 14; ++i)
                    up.push_back(base + 12 * (i / 7) + kMajor[i % 7]);
                std::vector<FingerNote> notes = Passage(UpAndDown(up));
                if (bGiven)
                    for (FingerNote& n : notes)
                        n.keyFifths = static_cast<int8_t>(fifths);
                SuggestFingering(notes, hand);
                const auto& thumbs = kThumbs[static_cast<size_t>(fifths + 6)][hand];
                for (size_t i = 1; i + 1 < notes.size(); ++i) {
                    const int pc = notes[i].pitch % 12;
                    const bool bTurn = i == up.size() - 1;
                    if (!bTurn) {
                        EXPECT_EQ(notes[i].finger == 1, pc == thumbs[0] || pc == thumbs[1])
                            << "note " << i << " pitch " << notes[i].pitch << ": "
                            << Fingers(notes);
                    }
                }
            }
        }
    }
}

TEST(FingeringTest, HeldThumbIsNotUsedAgainUntilReleased) {
    // The thumb holds the lowest note of the right hand, or the highest of the left, while 2, 4
    // or 8 notes move beside it within the hand's reach.
    const std::vector<int> kAbove = {64, 65, 67, 65, 64, 62, 64, 65};
    const std::vector<int> kBelow = {57, 55, 53, 55, 57, 59, 57, 55};
    for (int hand : {FINGER_HAND_RIGHT, FINGER_HAND_LEFT}) {
        for (size_t moving : {2u, 4u, 8u}) {
            SCOPED_TRACE("hand " + std::to_string(hand) + ", " + std::to_string(moving) +
                         " moving notes");
            const std::vector<int>& run = hand == FINGER_HAND_RIGHT ? kAbove : kBelow;
            std::vector<FingerNote> notes = {{60, 0, 250.0 * static_cast<double>(moving), 0}};
            for (size_t i = 0; i < moving; ++i)
                notes.push_back({run[i], 250.0 * static_cast<double>(i), 240, 0});
            SuggestFingering(notes, hand);
            EXPECT_EQ(notes[0].finger, 1);
            for (size_t i = 1; i < notes.size(); ++i)
                EXPECT_NE(notes[i].finger, notes[0].finger) << "moving note " << i;
        }
    }
}

TEST(FingeringTest, FixedFingersAreKeptAndTheRestFitsThem) {
    // Every third finger of the textbook scale given: the others are filled in as the book has
    // them.
    const std::string textbook = "12312341231234543213214321321";
    std::string given = textbook;
    for (size_t i = 0; i < given.size(); ++i)
        if (i % 3 != 0)
            given[i] = '.';
    std::vector<FingerNote> notes = Passage(UpAndDown(kCMajorUp2), given);
    EXPECT_EQ(SuggestFingering(notes, FINGER_HAND_RIGHT), 19);
    EXPECT_EQ(Fingers(notes), textbook);

    // Odd fixed fingers are never changed, even on a chord whose fixed fingers break the pitch
    // order; the free notes get fingers of their own.
    std::vector<FingerNote> odd = Passage(kCMajorUp2, "5.5.5");
    SuggestFingering(odd, FINGER_HAND_RIGHT);
    EXPECT_EQ(odd[0].finger, 5);
    EXPECT_EQ(odd[2].finger, 5);
    EXPECT_EQ(odd[4].finger, 5);
    EXPECT_NE(odd[1].finger, 5);
    EXPECT_NE(odd[3].finger, 5);
    std::vector<FingerNote> chord = {{60, 0, 500, 4}, {64, 0, 500, 2}, {67, 0, 500, 0}};
    EXPECT_EQ(SuggestFingering(chord, FINGER_HAND_RIGHT), 1);
    EXPECT_EQ(chord[0].finger, 4);
    EXPECT_EQ(chord[1].finger, 2);
    EXPECT_GE(chord[2].finger, 1);
    EXPECT_LE(chord[2].finger, 5);
    EXPECT_NE(chord[2].finger, 4);
    EXPECT_NE(chord[2].finger, 2);
}

TEST(FingeringTest, EmptyAndFullyFingeredInputs) {
    std::vector<FingerNote> none;
    EXPECT_EQ(SuggestFingering(none, FINGER_HAND_RIGHT), 0);
    std::vector<FingerNote> all = Passage({60, 62, 64}, "135");
    EXPECT_EQ(SuggestFingering(all, FINGER_HAND_LEFT), 0);
    EXPECT_EQ(Fingers(all), "135");
    // A cluster of more keys than fingers still gets a finger on every note.
    std::vector<FingerNote> cluster;
    for (int p = 60; p < 67; ++p)
        cluster.push_back({p, 0, 500, 0});
    EXPECT_EQ(SuggestFingering(cluster, FINGER_HAND_RIGHT), 7);
    for (const FingerNote& n : cluster) {
        EXPECT_GE(n.finger, 1);
        EXPECT_LE(n.finger, 5);
    }
}

TEST(FingeringTest, CsvNoteListsReadSuggestAndWrite) {
    ScratchDir dir("fingering_csv");
    const std::string in = (dir.path() / "in.csv").string();
    {
        std::ofstream f(in);
        f << "onset_seconds,offset_seconds,midi_pitch,hand,finger\n"
             "0.0,0.12,60,0,0\n0.0,0.12,48,1,0\n0.125,0.245,62,0,0\n0.125,0.245,50,1,0\n"
             "0.25,0.37,64,0,3\n0.25,0.37,52,1,0\n";
    }
    std::vector<CsvNote> notes;
    std::string error;
    ASSERT_EQ(ReadFingeringCsv(in, notes, error), 0) << error;
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(SuggestCsvFingering(notes, false), 5);
    EXPECT_EQ(notes[4].finger, 3); // kept
    for (const CsvNote& n : notes) {
        EXPECT_GE(n.finger, 1);
        EXPECT_LE(n.finger, 5);
    }
    const std::string out = (dir.path() / "out.csv").string();
    ASSERT_EQ(WriteFingeringCsv(out, notes, error), 0) << error;
    std::vector<CsvNote> back;
    ASSERT_EQ(ReadFingeringCsv(out, back, error), 0) << error;
    ASSERT_EQ(back.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(back[i].pitch, notes[i].pitch);
        EXPECT_EQ(back[i].hand, notes[i].hand);
        EXPECT_EQ(back[i].finger, notes[i].finger);
        EXPECT_NEAR(back[i].onset, notes[i].onset, 1e-6);
    }
    // Every finger replaced on request.
    EXPECT_EQ(SuggestCsvFingering(back, true), 6);

    // A bad row is refused with its number; a missing file is told as such.
    {
        std::ofstream f(in);
        f << "onset_seconds,offset_seconds,midi_pitch,hand,finger\n0.0,0.12,60,0,0\n"
             "0.1,0.2,60,2,0\n";
    }
    EXPECT_EQ(ReadFingeringCsv(in, notes, error), 2);
    EXPECT_NE(error.find(FormatText(TextId::FingeringCsvBadRowFormat, {"3"})), std::string::npos)
        << error;
    EXPECT_EQ(ReadFingeringCsv((dir.path() / "missing.csv").string(), notes, error), 1);
}

} // namespace

namespace {

NoteRec* AddNote(MeasureRec* m, int pitch, int onset, int length, int hand, int finger = 0,
                 int linkNo = 0) {
    auto* n = new NoteRec{};
    n->pitch = pitch;
    n->onset = onset;
    n->length = length;
    n->hand = static_cast<uint8_t>(hand);
    n->finger = static_cast<uint8_t>(finger);
    n->linkNo = static_cast<int8_t>(linkNo);
    AppendNote(m, n);
    return n;
}

TEST(FingeringTest, SongFingeringKeepsFingersAndTiesFollowTheirNote) {
    // Two 4/4 measures: the right hand runs C D E F | G tied over the bar line into G, the left
    // hand holds a C major chord; one finger is set by the user.
    CSong song;
    AppendMeasure(song);
    AppendMeasure(song);
    MeasureRec* m1 = song.m_pFirstMeasure;
    MeasureRec* m2 = m1->next;
    std::vector<NoteRec*> right;
    for (int i = 0; i < 3; ++i)
        right.push_back(AddNote(m1, 60 + 2 * i, 36 * i, 36, 0));
    NoteRec* f = AddNote(m1, 65, 108, 36, 0, 4); // the user's finger
    NoteRec* g = AddNote(m1, 67, 144, 144, 0, 0, 1);
    NoteRec* tied = AddNote(m2, 67, 0, 72, 0, 0, -1);
    NoteRec* after = AddNote(m2, 65, 72, 72, 0);
    std::vector<NoteRec*> chord = {AddNote(m1, 48, 0, 288, 1), AddNote(m1, 52, 0, 288, 1),
                                   AddNote(m1, 55, 0, 288, 1)};
    EXPECT_EQ(CountNotesWithoutFinger(song), 9);

    EXPECT_EQ(SuggestSongFingering(song), 9);
    EXPECT_EQ(CountNotesWithoutFinger(song), 0);
    EXPECT_EQ(f->finger, 4);
    EXPECT_EQ(tied->finger, g->finger);
    EXPECT_LT(right[0]->finger, right[1]->finger);
    EXPECT_LT(right[1]->finger, right[2]->finger);
    EXPECT_LT(right[2]->finger, f->finger);
    EXPECT_NE(after->finger, g->finger);
    EXPECT_EQ(chord[0]->finger, 5);
    EXPECT_EQ(chord[1]->finger, 3);
    EXPECT_EQ(chord[2]->finger, 1);

    // Nothing left to finger; refingering everything may change the user's finger.
    EXPECT_EQ(SuggestSongFingering(song), 0);
    EXPECT_EQ(SuggestSongFingering(song, true), 10);
    EXPECT_EQ(tied->finger, g->finger);
}

} // namespace

namespace {

// The built-in minuet as a file, with its fingers (all, or none but those of the first
// measure).
std::string WriteMinuet(const ScratchDir& dir, const char* name, bool bKeepFingers) {
    CSong song;
    EXPECT_EQ(ReadSongFile(SampleSongBytes(), song), SongReadResult::Ok);
    if (!bKeepFingers)
        for (MeasureRec* m = song.m_pFirstMeasure->next; m; m = m->next)
            for (NoteRec* p = m->firstNote; p; p = p->next)
                p->finger = 0;
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    std::string error;
    EXPECT_EQ(WriteFileAtomically(dir.File(name), ar.Bytes(), error), 0) << error;
    return dir.File(name);
}

CSong ReadSong(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_EQ(ReadWholeFile(path, bytes, error), FileReadResult::Ok) << error;
    CSong song;
    EXPECT_EQ(ReadSongFile(bytes, song), SongReadResult::Ok);
    return song;
}

std::vector<int> AllFingers(const CSong& song) {
    std::vector<int> fingers;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next)
        for (const NoteRec* p = m->firstNote; p; p = p->next)
            fingers.push_back(p->finger);
    return fingers;
}

int RunCommand(std::vector<std::string> args, std::string* pOut = nullptr) {
    args.insert(args.begin(), "melvora");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    const int nExit = HandleSongCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    if (pOut)
        *pOut = out.str() + err.str();
    return nExit;
}

TEST(FingeringCommandTest, SongFilesRoundTripThroughTheCommandLine) {
    ScratchDir dir("fingering_cli");
    const std::string in = WriteMinuet(dir, "in.mvr", false);
    const CSong before = ReadSong(in);
    const std::string out = dir.File("out.mvr");
    std::string said;
    ASSERT_EQ(RunCommand({"--suggest-fingering", in, out}, &said), 0) << said;
    const int nMissing = CountNotesWithoutFinger(before);
    EXPECT_NE(said.find(FormatText(TextId::FingeringDoneFormat, {std::to_string(nMissing)})),
              std::string::npos)
        << said;
    const CSong after = ReadSong(out);
    EXPECT_EQ(CountNotesWithoutFinger(after), 0);
    const std::vector<int> a = AllFingers(before), b = AllFingers(after);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != 0) {
            EXPECT_EQ(b[i], a[i]) << "note " << i;
        }
    }

    // The fully fingered original: nothing to do without --replace-all, all notes with it.
    const std::string full = WriteMinuet(dir, "full.mvr", true);
    ASSERT_EQ(RunCommand({"--suggest-fingering", full, dir.File("same.mvr")}, &said), 0);
    EXPECT_EQ(AllFingers(ReadSong(dir.File("same.mvr"))), AllFingers(ReadSong(full)));
    ASSERT_EQ(
        RunCommand({"--suggest-fingering", "--replace-all", full, dir.File("all.mvr")}, &said), 0);
    EXPECT_NE(said.find(FormatText(TextId::FingeringDoneFormat,
                                   {std::to_string(SAMPLE_SONG_NOTE_COUNT)})),
              std::string::npos)
        << said;

    // Wrong use and unreadable input.
    EXPECT_EQ(RunCommand({"--suggest-fingering", in}), 2);
    EXPECT_EQ(RunCommand({"--suggest-fingering", in, dir.File("out.csv")}), 2);
    EXPECT_EQ(RunCommand({"--suggest-fingering", dir.File("missing.mvr"), out}), 1);
    EXPECT_EQ(RunCommand({"--suggest-fingering", dir.File("missing.csv"), dir.File("o.csv")}), 1);
}

} // namespace
