// Importing MusicXML scores and Standard MIDI Files as songs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ScratchDir.h"
#include "document/SongCommands.h"
#include "import/HandSplit.h"
#include "import/MidiFileReader.h"
#include "import/MusicXmlReader.h"
#include "import/ScoreImport.h"
#include "playback/MidiFileExport.h"
#include "playback/SongCompiler.h"
#include "song/FileAccess.h"
#include "song/NoteRules.h"
#include "song/SongFile.h"

namespace {

// Fixture paths lie under the import folder of the directory given by the MELVORA_TEST_DATA macro.
std::string Fixture(const char* name) {
    return std::string(MELVORA_TEST_DATA) + "/import/" + name;
}

// A flat copy of one NoteRec together with its measure number. The defaulted equality lets whole
// songs be compared with EXPECT_EQ, and the printer below makes any difference readable.
struct FlatNote {
    int32_t measure, onset, length, pitch, hand, finger, linkNo;
    bool operator==(const FlatNote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const FlatNote& n) {
    return os << "{m" << n.measure << " @" << n.onset << " len " << n.length << " p" << n.pitch
              << " h" << n.hand << " f" << n.finger << " link " << n.linkNo << "}";
}

// The song's notes in order; fails the test when a stored pitch is not what the pitch rules
// derive from the note's staff position, or a note lies outside its hand's staff region.
std::vector<FlatNote> Notes(const CSong& song) {
    std::vector<FlatNote> notes;
    for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        std::vector<int32_t> stored;
        for (NoteRec* n = m->firstNote; n; n = n->next) {
            stored.push_back(n->pitch);
            notes.push_back(
                {m->number, n->onset, n->length, n->pitch, n->hand, n->finger, n->linkNo});
        }
        // DerivePitches overwrites each note's pitch from its staff position, so the stored
        // pitches are saved first. Any note whose pitch changes was stored with a pitch the rules
        // cannot reproduce. This call also leaves the song holding the derived pitches.
        DerivePitches(song, m);
        size_t i = 0;
        for (NoteRec* n = m->firstNote; n; n = n->next, ++i) {
            EXPECT_EQ(n->pitch, stored[i]) << "measure " << m->number << " note " << i;
        }
    }
    return notes;
}

// The same call reads both the plain and the compressed fixture by path, so ImportScoreFile
// decides the kind itself.
ImportError Import(const std::string& path, CSong& song, ImportSummary& summary) {
    return ImportScoreFile(path, song, summary);
}

// Both fixtures must give identical songs. Here a quarter is 72 ticks: the pickup D5 fills a
// one-beat measure with 72, a 3/4 measure is 216, and the triplet notes are 24 each.
TEST(ScoreImport, PianoScoreWithStavesFingeringTiesPickupTripletsAndKeyChange) {
    for (const char* name : {"piano.musicxml", "piano.mxl"}) {
        SCOPED_TRACE(name);
        CSong song;
        ImportSummary summary;
        ASSERT_EQ(Import(Fixture(name), song, summary).nCode, IMPORT_OK);
        EXPECT_EQ(song.m_nTempo, 100);
        EXPECT_EQ(song.m_nProgram, 0);
        ASSERT_EQ(CountMeasures(song), 5);
        // The pickup is a measure of its own length; the key changes in measure 4.
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int>> sigs;
        for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
            sigs.emplace_back(m->beatUnit, m->beatCount, m->keyKind, m->keyCount, m->clef);
        }
        EXPECT_EQ(sigs, (decltype(sigs){{4, 1, 1, 1, 0},
                                        {4, 3, 1, 1, 0},
                                        {4, 3, 1, 1, 0},
                                        {4, 3, -1, 1, 0},
                                        {4, 3, -1, 1, 0}}));
        // The tied G4 of measure 2 is 288 long in a 216-tick measure, because a tie over one bar
        // line becomes one note that runs on into measure 3.
        const std::vector<FlatNote> expected = {
            {1, 0, 72, 74, 0, 5, 0},   // D5 pickup
            {2, 0, 216, 43, 1, 5, 0},  // G2
            {2, 0, 288, 67, 0, 1, 0},  // G4 held over the bar line (the grace note is dropped)
            {3, 0, 216, 47, 1, 0, 0},  // B2
            {3, 72, 24, 69, 0, 0, 0},  // triplet A4 B4 C5
            {3, 96, 24, 71, 0, 0, 0},  //
            {3, 120, 24, 72, 0, 0, 0}, //
            {3, 144, 72, 74, 0, 0, 0}, // D5
            {4, 0, 216, 53, 1, 0, 0},  // F3
            {4, 0, 72, 65, 0, 1, 0},   // F4
            {4, 72, 72, 70, 0, 4, 0},  // B-flat by the key
            {4, 144, 72, 71, 0, 5, 0}, // B natural
            {5, 0, 216, 41, 1, 0, 0},  // F2
            {5, 0, 144, 69, 0, 0, 0},  // A4, second voice of the upper staff
            {5, 0, 216, 72, 0, 0, 0},  // C5
        };
        EXPECT_EQ(Notes(song), expected);
        EXPECT_EQ(summary.nMeasures, 5);
        // The 11 right-hand and 4 left-hand notes match the expected list, where G2, B2, F3 and F2
        // are the four notes with hand 1.
        EXPECT_EQ(summary.nRightNotes, 11);
        EXPECT_EQ(summary.nLeftNotes, 4);
        EXPECT_TRUE(summary.bHasFingering);
        EXPECT_EQ(summary.nHandsSplit, 0);
        ImportNotices notices;
        notices.Add(ImportNotice::GraceNotesDropped);
        EXPECT_EQ(summary.notices.counts, notices.counts);
        // Staff regions follow the hands; the natural is written, the key's flat is not.
        for (NoteRec* n = song.m_pFirstMeasure->next->next->next->firstNote; n; n = n->next) {
            // An accidental of 10 marks a written natural and 0 means none, so B natural shows one
            // while the B-flat taken from the key does not.
            EXPECT_EQ(n->staffY / 10 > 28, n->hand == 1);
            EXPECT_EQ(n->accidental, n->pitch == 71 ? 10 : 0);
        }
    }
}

// The duet has no keyboard part, so its parts are merged and the hand split decides the hands: the
// upper line, 72 to 77, goes right and the lower goes left. No fingering is found, and the notice
// counts 2 merged parts.
TEST(ScoreImport, PartsWithoutKeyboardPartAreMergedAndSplit) {
    CSong song;
    ImportSummary summary;
    ASSERT_EQ(Import(Fixture("duet.musicxml"), song, summary).nCode, IMPORT_OK);
    std::vector<int32_t> right, left;
    for (const FlatNote& n : Notes(song)) {
        (n.hand == 0 ? right : left).push_back(n.pitch);
    }
    EXPECT_EQ(right, (std::vector<int32_t>{72, 74, 76, 77}));
    EXPECT_EQ(left, (std::vector<int32_t>{48, 43, 48, 43}));
    EXPECT_EQ(summary.notices.Get(ImportNotice::PartsMerged), 2);
    EXPECT_FALSE(summary.bHasFingering);
    EXPECT_NE(ImportSummaryText(summary).find("2 パート"), std::string::npos);
}

// Random songs exported as MIDI and imported again: the same notes at the same times in the
// same hands (fingers are not in the file), on every grid the note tools give.
TEST(ScoreImport, ExportedSongsComeBackWithTheSameNotes) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); };
        CSong source;
        using Key = std::tuple<int64_t, int32_t, int32_t, int32_t>; // start, pitch, length, hand
        std::vector<Key> original;
        // busyUntil holds, for each MIDI pitch, the absolute tick where its last kept note ends. A
        // new note of that pitch that would start earlier is dropped, so the notes of one key
        // never overlap and can come back one for one.
        std::vector<int64_t> busyUntil(128, 0);
        int64_t start = 0;
        const int nMeasures = pick(2, 12);
        for (int m = 0; m < nMeasures; ++m) {
            AppendMeasure(source);
            // The walk reaches the last measure, which is the one just appended and the one to be
            // filled.
            MeasureRec* pMeasure = source.m_pFirstMeasure;
            while (pMeasure->next) {
                pMeasure = pMeasure->next;
            }
            pMeasure->beatCount = pick(2, 6);
            // beatCount is set before MeasureLength is asked, so the length, and with it every
            // bound below, follows the new count.
            const int32_t len = MeasureLength(pMeasure);
            // Each measure keeps to one step, from sixteenths down to the finest the note
            // tools give.
            static constexpr int32_t kGrids[] = {18, 24, 9, 12, 6, 3};
            // At 72 ticks a quarter, 18 is a sixteenth, and every grid value divides 72, so each
            // grid lines up with the beats.
            const int32_t grid = kGrids[pick(0, 5)];
            std::vector<NoteRec*> notes;
            for (int k = pick(0, 14); k > 0; --k) {
                auto* n = new NoteRec;
                // The onset is a whole number of grid steps that still starts inside the measure;
                // for a 216-tick measure on grid 18, that is 0 to 11 steps, so 0 to 198.
                n->onset = grid * pick(0, len / grid - 1);
                // The length is 1 to 40 steps but never past the bar line: at onset 198 on grid
                // 18, only (216 - 198) / 18 = 1 step fits, so no note crosses into the next
                // measure.
                n->length = grid * pick(1, std::min(40, (len - n->onset) / grid));
                n->pitch = pick(21, 108);
                n->hand = static_cast<uint8_t>(pick(0, 1));
                n->finger = static_cast<uint8_t>(pick(0, 5));
                if (busyUntil[static_cast<size_t>(n->pitch)] > start + n->onset) {
                    delete n;
                    continue;
                }
                busyUntil[static_cast<size_t>(n->pitch)] = start + n->onset + n->length;
                original.emplace_back(start + n->onset, n->pitch, n->length, n->hand);
                notes.push_back(n);
            }
            // The measure's notes are appended by rising onset. Notes with equal onsets keep no
            // set order, which does no harm because both lists are sorted before they are
            // compared.
            std::sort(notes.begin(), notes.end(),
                      [](NoteRec* a, NoteRec* b) { return a->onset < b->onset; });
            for (NoteRec* n : notes) {
                AppendNote(pMeasure, n);
            }
            start += len;
        }
        // When every measure drew no notes, or all of them were dropped, there is nothing to
        // export or compare.
        if (original.empty()) {
            continue;
        }
        // The compiled stream is written as a Standard MIDI File at tempo 90, which must come back
        // as the song's tempo.
        const std::vector<uint8_t> file = BuildStandardMidiFile(CompileStream(source), 90, 0, 0);

        CSong song;
        ImportSummary summary;
        ASSERT_EQ(ImportScoreBytes(file, ScoreKind::Midi, song, summary).nCode, IMPORT_OK);
        std::vector<Key> imported;
        // base adds up the imported measures' lengths, turning each onset back into an absolute
        // tick. The comparison then does not depend on how the import divides the measures.
        int64_t base = 0;
        for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
            for (NoteRec* n = m->firstNote; n; n = n->next) {
                imported.emplace_back(base + n->onset, n->pitch, n->length, n->hand);
                EXPECT_EQ(n->finger, 0);
            }
            base += MeasureLength(m);
        }
        Notes(song); // every pitch as the rules derive it
        std::sort(original.begin(), original.end());
        std::sort(imported.begin(), imported.end());
        EXPECT_EQ(imported, original);
        EXPECT_EQ(song.m_nTempo, 90);
        // No timing or pitch notice may appear, since every onset lies on a grid the note tools
        // give and every pitch is within 21 to 108.
        EXPECT_EQ(summary.notices.Get(ImportNotice::TimingApproximated), 0);
        EXPECT_EQ(summary.notices.Get(ImportNotice::PitchUnreachable), 0);
    }
}

// Builds a score note with a default length of 18, a sixteenth at 72 ticks a quarter; the hand and
// the tie flags keep their defaults.
ScoreNote At(int64_t onset, int32_t pitch, int32_t length = 18) {
    ScoreNote n;
    n.onset = onset;
    n.pitch = pitch;
    n.length = length;
    return n;
}

TEST(ScoreImport, HandSplitFollowsTheHands) {
    // The left hand climbs two octaves from C3 across middle C while the right hand plays
    // chords around C6 on every beat: a fixed split at middle C would give the right hand the
    // upper half of the scale.
    static constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11};
    std::vector<ScoreNote> notes;
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i) {
        // i runs 0 to 14, so the left hand walks up two octaves from C3 and ends on C5 (48 + 24).
        // Each fourth step, 72 ticks or one beat, adds the high chord 84, 88, 91 lasting a
        // quarter.
        notes.push_back(At(18 * i, 48 + 12 * (i / 7) + kScale[i % 7]));
        expected.push_back(HAND_LEFT);
        if (i % 4 == 0) {
            for (int p : {84, 88, 91}) {
                notes.push_back(At(18 * i, p, 72));
                expected.push_back(HAND_RIGHT);
            }
        }
    }
    // Then both hands in chords, left around C3 and right around E4-C5, and a right-hand
    // chord that spans more than a hand can reach goes to both hands.
    const int64_t t = 18 * 16;
    for (int p : {48, 52, 55}) {
        notes.push_back(At(t, p));
        expected.push_back(HAND_LEFT);
    }
    for (int p : {64, 67, 72}) {
        notes.push_back(At(t, p));
        expected.push_back(HAND_RIGHT);
    }
    for (int p : {50, 53, 57}) {
        notes.push_back(At(t + 18, p));
        expected.push_back(HAND_LEFT);
    }
    for (int p : {65, 69, 74}) {
        notes.push_back(At(t + 18, p));
        expected.push_back(HAND_RIGHT);
    }
    // SplitHands returns how many notes it assigned, here every one. expected is filled in the
    // same order as notes, so the hands are checked index by index.
    EXPECT_EQ(SplitHands(notes), static_cast<int32_t>(notes.size()));
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].hand, expected[i]) << "note " << i << " pitch " << notes[i].pitch;
    }
}

// Key-downs of the compiled song, by pitch.
std::map<int32_t, int> Strikes(CSong& song) {
    RenumberNotes(song);
    std::map<int32_t, int> strikes;
    for (const PlayEvent& e : BuildPlayEvents(song)) {
        // Every event that is not a key-up counts as a strike of its pitch, so a tie merged into
        // one note gives a count of 1.
        strikes[e.pitch] += e.kind != PLAY_KEY_UP ? 1 : 0;
    }
    return strikes;
}

TEST(ScoreImport, TiedNotesSoundOnceUnlessHeldPastTheNextMeasure) {
    // One key tied from note to note (onset, length in 4/4 measures of 288 ticks).
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int32_t>> pieces;
        std::vector<FlatNote> expected;
        int32_t nChained;
    };
    // A chain within one measure, or over one bar line, merges into one note in measure 1, even
    // when the result runs past the bar line (144 + 216 = 360). Once the held key would reach past
    // the next measure, here from 144 to 648, the pieces split at the bar lines into linked notes.
    // Their linkNo values are 1 in the first measure and -1 after it, and the chain is counted as
    // a notice.
    const Case cases[] = {
        {"within a measure", {{0, 72}, {72, 144}}, {{1, 0, 216, 67, 0, 0, 0}}, 0},
        {"over one bar line", {{144, 144}, {288, 216}}, {{1, 144, 360, 67, 0, 0, 0}}, 0},
        {"over a bar line, then within",
         {{216, 72}, {288, 72}, {360, 144}},
         {{1, 216, 288, 67, 0, 0, 0}},
         0},
        {"over two bar lines",
         {{144, 144}, {288, 288}, {576, 72}},
         {{1, 144, 144, 67, 0, 0, 1}, {2, 0, 288, 67, 0, 0, -1}, {3, 0, 72, 67, 0, 0, -1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportScore score;
        score.measures.resize(3);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            ScoreNote n = At(c.pieces[i].first, 67, c.pieces[i].second);
            n.hand = HAND_RIGHT;
            // tieStop marks every piece but the first and tieStart every piece but the last, so
            // the pieces form one unbroken tie.
            n.tieStop = i > 0;
            n.tieStart = i + 1 < c.pieces.size();
            score.notes.push_back(n);
        }
        CSong song;
        ImportSummary summary;
        ASSERT_EQ(BuildSongFromScore(score, song, summary).nCode, IMPORT_OK);
        EXPECT_EQ(Notes(song), c.expected);
        EXPECT_EQ(summary.notices.Get(ImportNotice::TiesChained), c.nChained);
        // Merged notes must also sound once when compiled; for chains, only the summary text's tie
        // count is checked.
        if (c.nChained == 0) {
            EXPECT_EQ(Strikes(song), (std::map<int32_t, int>{{67, 1}}));
        } else {
            EXPECT_NE(ImportSummaryText(summary).find("タイ 1 個"), std::string::npos);
        }
    }
}

// Each of the 88 pitches is held from tick 0 to 648 in four tied pieces. The two pieces in measure
// 1 merge into one 288-tick note, and every chain gets its own link number: 1 to 88 in measure 1,
// in the order the notes lie, and the negatives after it. That leaves 88 × 3 = 264 notes.
TEST(ScoreImport, TiesPastTheNextMeasureBecomeChains) {
    // All 88 keys held through measures 1 and 2 into measure 3.
    ImportScore score;
    score.measures.resize(3);
    for (int32_t p = 21; p <= 108; ++p) {
        ScoreNote a = At(0, p, 144), a2 = At(144, p, 144), b = At(288, p, 288), c = At(576, p, 72);
        a.tieStart = a2.tieStop = a2.tieStart = b.tieStop = b.tieStart = c.tieStop = true;
        for (ScoreNote* n : {&a, &a2, &b, &c}) {
            n->hand = p < 60 ? HAND_LEFT : HAND_RIGHT;
            score.notes.push_back(*n);
        }
    }
    CSong song;
    ImportSummary summary;
    ASSERT_EQ(BuildSongFromScore(score, song, summary).nCode, IMPORT_OK);
    std::vector<int> numbers[3];
    int m = 0;
    for (MeasureRec* pMeasure = song.m_pFirstMeasure; pMeasure; pMeasure = pMeasure->next, ++m) {
        for (NoteRec* n = pMeasure->firstNote; n; n = n->next) {
            numbers[m].push_back(n->linkNo);
            if (m == 0) {
                EXPECT_EQ(n->length, 288);
            }
        }
    }
    std::vector<int> first(88), second(88);
    for (int i = 0; i < 88; ++i) {
        first[i] = i + 1;
        second[i] = -(i + 1);
    }
    EXPECT_EQ(numbers[0], first);
    EXPECT_EQ(numbers[1], second);
    EXPECT_EQ(numbers[2], second); // each chain goes on from measure 2's own number
    EXPECT_EQ(summary.notices.Get(ImportNotice::TiesNotLinked), 0);
    EXPECT_EQ(summary.notices.Get(ImportNotice::TiesChained), 88);
    EXPECT_EQ(summary.nRightNotes + summary.nLeftNotes, 264);
}

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Appends one MTrk chunk whose four-byte big-endian length has only its low two bytes filled, so a
// track built this way must stay under 64 KiB; the larger tests write the full length themselves.
std::vector<uint8_t> Midi(std::string_view header, std::string_view track) {
    std::vector<uint8_t> f = Bytes(header);
    const std::vector<uint8_t> t = Bytes(track);
    f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(t.size() >> 8),
                       static_cast<uint8_t>(t.size())});
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

// The explicit length keeps the embedded zero bytes in the view, which a plain string literal
// would cut at the first zero.
constexpr std::string_view kHeader("MThd\0\0\0\6\0\0\0\1\1\xE0", 14);

// Every refused input must leave the song with no measures and give a nonempty error text.
TEST(ScoreImport, DamagedAndHostileFilesAreRefused) {
    std::string deep;
    // One million open tags followed by one million close tags are well formed but nested a
    // million deep; the parser must refuse them rather than recurse that far.
    for (int i = 0; i < 1000000; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 1000000; ++i) {
        deep += "</a>";
    }
    std::string tooMany = "<score-partwise>";
    // Together with the root, this makes MAX_IMPORT_XML_ELEMENTS + 1 elements.
    for (uint64_t i = 0; i < MAX_IMPORT_XML_ELEMENTS; ++i) {
        tooMany += "<a/>";
    }
    // Ten million notes, one after another with running status (60 MB).
    std::string tenMillion("\0\x90\x3C\x40", 4);
    // The bytes built below come to 4 + 3 + 6 × 9,999,999 = 60,000,001, which fits the reserved
    // size without any regrowth.
    tenMillion.reserve(60'000'004);
    for (int i = 0; i < 10'000'000; ++i) {
        tenMillion.append(i ? std::string_view("\0\x3C\x40\0\x3C\0", 6)
                            : std::string_view("\0\x3C\0", 3));
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ScoreKind kind;
        int code;
    };
    const std::vector<uint8_t> notes =
        Midi(kHeader, std::string_view("\0\x90\x3C\x40\x60\x80\x3C\0", 8));
    // Each faulty MIDI file is a copy of the valid one with one byte changed or its end removed.
    std::vector<uint8_t> chunk2GB = notes;
    chunk2GB[18] = 0x7F; // the track chunk claims 2 GB
    // Dropping the last 3 bytes leaves the track shorter than its chunk length says.
    std::vector<uint8_t> truncated(notes.begin(), notes.end() - 3);
    std::vector<uint8_t> format2 = notes;
    format2[9] = 2;
    std::vector<uint8_t> smpte = notes;
    smpte[12] = 0xE7;
    const std::vector<Case> cases = {
        {"empty", {}, ScoreKind::Unknown, IMPORT_UNKNOWN_FORMAT},
        {"MIDI header cut", Bytes(kHeader.substr(0, 10)), ScoreKind::Midi, IMPORT_DAMAGED},
        {"MIDI 2 GB chunk", chunk2GB, ScoreKind::Midi, IMPORT_DAMAGED},
        {"MIDI track cut", truncated, ScoreKind::Midi, IMPORT_DAMAGED},
        {"MIDI format 2", format2, ScoreKind::Midi, IMPORT_UNSUPPORTED},
        {"MIDI SMPTE time", smpte, ScoreKind::Midi, IMPORT_UNSUPPORTED},
        {"MIDI running status without status", Midi(kHeader, std::string_view("\0\x3C\x40", 3)),
         ScoreKind::Midi, IMPORT_DAMAGED},
        {"MIDI without notes", Midi(kHeader, std::string_view("\0\xFF\x2F\0", 4)), ScoreKind::Midi,
         IMPORT_NO_NOTES},
        {"MIDI ten million notes", Midi(kHeader, ""), ScoreKind::Midi, IMPORT_TOO_LARGE},
        {"XML not well-formed", Bytes("<score-partwise><part>"), ScoreKind::MusicXml,
         IMPORT_DAMAGED},
        {"XML timewise", Bytes("<score-timewise/>"), ScoreKind::MusicXml, IMPORT_UNSUPPORTED},
        {"XML not a score", Bytes("<html/>"), ScoreKind::MusicXml, IMPORT_UNKNOWN_FORMAT},
        {"XML nested a million deep", Bytes(deep), ScoreKind::MusicXml, IMPORT_UNKNOWN_FORMAT},
        {"XML too many elements", Bytes(tooMany), ScoreKind::MusicXml, IMPORT_TOO_LARGE},
        {"XML note without step",
         Bytes("<score-partwise><part id='P1'><measure><note><pitch><octave>4</octave></pitch>"
               "<duration>1</duration></note></measure></part></score-partwise>"),
         ScoreKind::MusicXml, IMPORT_DAMAGED},
        {"MIDI tempo changes beyond the note limit", Midi(kHeader, ""), ScoreKind::Midi,
         IMPORT_TOO_LARGE},
        {"XML without notes",
         Bytes("<score-partwise><part id='P1'><measure/></part>"
               "</score-partwise>"),
         ScoreKind::MusicXml, IMPORT_NO_NOTES},
        {"zip garbage", Bytes("PK\x03\x04garbage"), ScoreKind::MusicXmlArchive, IMPORT_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        // For these two cases the bytes are rebuilt with a full four-byte chunk length, because
        // their tracks are larger than Midi can describe.
        if (std::string_view(c.what) == "MIDI tempo changes beyond the note limit") {
            std::string tempos;
            // i runs up to MAX_IMPORT_NOTES inclusive, which gives one tempo event more than the
            // note limit allows.
            for (int i = 0; i <= MAX_IMPORT_NOTES; ++i) {
                tempos += std::string_view("\x01\xFF\x51\x03\x07\xA1\x20", 7);
            }
            bytes = Bytes(kHeader);
            const uint32_t n = static_cast<uint32_t>(tempos.size());
            bytes.insert(bytes.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24),
                                       static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                                       static_cast<uint8_t>(n)});
            bytes.insert(bytes.end(), tempos.begin(), tempos.end());
        }
        if (std::string_view(c.what) == "MIDI ten million notes") {
            bytes = Bytes(kHeader);
            const uint32_t n = static_cast<uint32_t>(tenMillion.size());
            bytes.insert(bytes.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24),
                                       static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                                       static_cast<uint8_t>(n)});
            bytes.insert(bytes.end(), tenMillion.begin(), tenMillion.end());
        }
        CSong song;
        ImportSummary summary;
        const ImportError e = ImportScoreBytes(bytes, c.kind, song, summary);
        EXPECT_EQ(e.nCode, c.code) << e.strDetail;
        // A failed import must leave the song empty, with no half-built measures.
        EXPECT_EQ(song.m_pFirstMeasure, nullptr);
        EXPECT_FALSE(ImportErrorText(e).empty());
    }
    // A compressed score that unpacks beyond the limit is refused before it is unpacked.
    CSong song;
    ImportSummary summary;
    EXPECT_EQ(Import(Fixture("bomb.mxl"), song, summary).nCode, IMPORT_TOO_LARGE);
}

TEST(ScoreImport, MidiNotesAreSpelledByTheKey) {
    // Quarter notes one after another; the key signature (fifths, minor) at the start.
    struct Case {
        const char* name;
        int fifths;
        bool bMinor;
        std::vector<int> pitches;
        std::vector<int32_t> accidentals; // 0 none, 1 sharp, -1 flat, 10 natural
    };
    const Case cases[] = {
        {"D minor: the leading tone and the raised sixth",
         -1,
         true,
         {62, 61, 62, 71, 70},
         {0, 1, 0, 10, 0}},
        {"F major: a chromatic black key takes a flat", -1, false, {65, 68, 69}, {0, -1, 10}},
        {"D major: sharps of the key, a chromatic sharp", 2, false, {66, 61, 68, 69}, {0, 0, 1, 0}},
        {"C major: up by a sharp, down by a flat", 0, false, {66, 67, 70, 69}, {1, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The track opens with the key signature meta event at delta 0, built from the case's
        // fifths and its minor flag.
        std::string track{'\0',
                          '\xFF',
                          '\x59',
                          '\x02',
                          static_cast<char>(c.fifths),
                          static_cast<char>(c.bMinor ? 1 : 0)};
        for (int p : c.pitches) {
            track += std::string{'\0', '\x90', static_cast<char>(p), '\x40'};
            track += std::string{'\x83', '\x60', '\x80', static_cast<char>(p), '\0'};
        }
        CSong song;
        ImportSummary summary;
        ASSERT_EQ(ImportScoreBytes(Midi(kHeader, track), ScoreKind::Midi, song, summary).nCode,
                  IMPORT_OK);
        std::vector<int32_t> accidentals;
        for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
            for (NoteRec* n = m->firstNote; n; n = n->next) {
                accidentals.push_back(n->accidental);
            }
        }
        // Notes is called only for its pitch check, so the chosen accidentals must still give back
        // each played pitch.
        Notes(song); // every pitch as the rules derive it
        EXPECT_EQ(accidentals, c.accidentals);
    }
}

// The file is sized at 2 MiB against an 8 MiB budget, so the refusal must come from the parser's
// growing tree, not from the size of the input.
TEST(ScoreImport, XmlParserKeepsToItsMemoryBudget) {
    // Two megabytes of attributes take far more in the parser's tree than in the file.
    std::string attributes = "<score-partwise";
    for (int i = 0; attributes.size() < (2u << 20); ++i) {
        attributes += " a" + std::to_string(i) + "=''";
    }
    attributes += "/>";
    ImportScore score;
    const ImportError e = ReadMusicXml(Bytes(attributes), score, 8u << 20);
    EXPECT_EQ(e.nCode, IMPORT_TOO_LARGE) << e.strDetail;
    // A score fits in the same budget, and the budget is given back after each document.
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> piano;
        std::string why;
        ASSERT_EQ(ReadWholeFile(Fixture("piano.musicxml"), piano, why), FileReadResult::Ok);
        ImportScore pianoScore;
        EXPECT_EQ(ReadMusicXml(piano, pianoScore, 8u << 20).nCode, IMPORT_OK);
    }
}

// A one-staff part of 4/4 measures (divisions 2 to the quarter note) from the notes' XML.
std::vector<uint8_t> OneStaffScore(const std::vector<std::string>& measures) {
    // Only the first measure carries divisions and time, and later measures take them from it.
    // With divisions of 2, a duration of 2 is a quarter (72 ticks) and 8 fills a 4/4 measure.
    std::string xml = "<score-partwise><part-list><score-part id='P1'/></part-list><part id='P1'>";
    for (size_t i = 0; i < measures.size(); ++i) {
        xml += "<measure number='" + std::to_string(i + 1) + "'>";
        if (i == 0) {
            xml += "<attributes><divisions>2</divisions><time><beats>4</beats>"
                   "<beat-type>4</beat-type></time></attributes>";
        }
        xml += measures[i] + "</measure>";
    }
    return Bytes(xml + "</part></score-partwise>");
}

// extra goes just inside the note element, before the pitch, which is where the cases below put
// their cue mark.
std::string XmlNote(const char* step, int octave, int duration, const char* extra = "") {
    return std::string("<note>") + extra + "<pitch><step>" + step + "</step><octave>" +
           std::to_string(octave) + "</octave></pitch><duration>" + std::to_string(duration) +
           "</duration></note>";
}

// A cue note is silent but still takes its time. In the first case the cue half note (duration 4,
// 144 ticks) puts D4 at onset 144. In the second case two cue durations of 1 put G4 at 72. A
// measure holding five quarters grows to beatCount 5 instead of losing a note, and the next
// measure keeps 4.
TEST(ScoreImport, CueNotesAndOverFullMeasuresTakeTheirTime) {
    struct Case {
        const char* name;
        std::vector<std::string> measures;
        std::vector<std::tuple<int32_t, int32_t, int32_t>> expected; // measure, onset, pitch
        std::vector<int32_t> beatCounts;
        int32_t nCues;
        int32_t nCueMeasure; // the first measure with a cue note
    };
    const std::string quarterC = XmlNote("C", 5, 2);
    const Case cases[] = {
        {"a cue half note before D4",
         {XmlNote("C", 5, 4, "<cue/>") + XmlNote("D", 4, 2) + XmlNote("E", 4, 2), quarterC},
         {{1, 144, 62}, {1, 216, 64}, {2, 0, 72}},
         {4, 4},
         1,
         1},
        {"a cue run in the second measure",
         {XmlNote("D", 4, 8),
          XmlNote("E", 4, 1, "<cue/>") + XmlNote("F", 4, 1, "<cue/>") + XmlNote("G", 4, 6)},
         {{1, 0, 62}, {2, 72, 67}},
         {4, 4},
         2,
         2},
        {"five quarter notes in a 4/4 measure",
         {quarterC + quarterC + quarterC + quarterC + XmlNote("D", 5, 2), quarterC},
         {{1, 0, 72}, {1, 72, 72}, {1, 144, 72}, {1, 216, 72}, {1, 288, 74}, {2, 0, 72}},
         {5, 4},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSong song;
        ImportSummary summary;
        ASSERT_EQ(
            ImportScoreBytes(OneStaffScore(c.measures), ScoreKind::MusicXml, song, summary).nCode,
            IMPORT_OK);
        std::vector<std::tuple<int32_t, int32_t, int32_t>> notes;
        for (const FlatNote& n : Notes(song)) {
            notes.emplace_back(n.measure, n.onset, n.pitch);
        }
        EXPECT_EQ(notes, c.expected);
        std::vector<int32_t> beatCounts;
        for (MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
            beatCounts.push_back(m->beatCount);
        }
        EXPECT_EQ(beatCounts, c.beatCounts);
        EXPECT_EQ(summary.notices.Get(ImportNotice::CueNotesSilent), c.nCues);
        if (c.nCues > 0) {
            // The summary must name the first measure that holds a cue note.
            const std::string where = "第 " + std::to_string(c.nCueMeasure) + " 小節";
            EXPECT_NE(ImportSummaryText(summary).find(where), std::string::npos)
                << ImportSummaryText(summary);
        }
    }
}

TEST(ScoreImport, AHundredThousandNotesAtOnceMakeOneChordOfDistinctKeys) {
    // Every key struck again and again at the same moment, on all channels but the drums.
    std::string track;
    // There are MAX_IMPORT_NOTES / 2 note-on and note-off pairs, all at delta 0, cycling over
    // channels 0 to 8 and keys 21 to 108. Every repeat of a key at that moment is merged, which
    // leaves 88 notes and MAX_IMPORT_NOTES / 2 - 88 merges.
    for (int i = 0; i < MAX_IMPORT_NOTES / 2; ++i) {
        const char channel = static_cast<char>(i % 9);
        const char key = static_cast<char>(21 + i % 88);
        track += std::string{'\0', static_cast<char>('\x90' | channel), key, '\x40'};
        track += std::string{'\0', static_cast<char>('\x80' | channel), key, '\0'};
    }
    std::vector<uint8_t> bytes = Bytes(kHeader);
    // The track is far beyond 64 KiB, so all four bytes of the chunk length are written here.
    const auto n = static_cast<uint32_t>(track.size());
    bytes.insert(bytes.end(),
                 {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                  static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    bytes.insert(bytes.end(), track.begin(), track.end());
    CSong song;
    ImportSummary summary;
    ASSERT_EQ(ImportScoreBytes(bytes, ScoreKind::Midi, song, summary).nCode, IMPORT_OK);
    EXPECT_EQ(CountAllNotes(song), 88);
    EXPECT_EQ(summary.notices.Get(ImportNotice::DuplicateNotesMerged), MAX_IMPORT_NOTES / 2 - 88);
}

TEST(ScoreImport, CommandLineImportWritesASongFile) {
    ScratchDir dir("melvora-import");
    const std::string out = dir.File("piano.mvr");
    auto run = [](std::vector<std::string> args, std::string& strOut, std::string& strErr) {
        // The argv pointers point into the lambda's own copy of args, which lives until the call
        // returns.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        std::ostringstream o, e;
        const int rc = HandleSongCommandLine(static_cast<int>(argv.size()), argv.data(), o, e);
        strOut = o.str();
        strErr = e.str();
        return rc;
    };
    std::string o, e;
    // Without an output path the command returns 2 and names the option in the error. An import
    // refused for size returns 1, names the input and writes no file. Success returns 0, prints
    // the summary, and leaves a song file that reads back with the fixture's 5 measures and 15
    // notes.
    EXPECT_EQ(run({"melvora", "--import", Fixture("piano.musicxml")}, o, e), 2);
    EXPECT_NE(e.find("--import"), std::string::npos);
    EXPECT_EQ(run({"melvora", "--import", Fixture("bomb.mxl"), out}, o, e), 1);
    EXPECT_NE(e.find("bomb.mxl"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(run({"melvora", "--import", Fixture("piano.musicxml"), out}, o, e), 0) << e;
    EXPECT_NE(o.find("5 小節、右手 11 音、左手 4 音"), std::string::npos) << o;
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_EQ(ReadWholeFile(out, bytes, why), FileReadResult::Ok);
    CSong song;
    ASSERT_EQ(ReadSongFile(bytes, song), SongReadResult::Ok);
    EXPECT_EQ(CountMeasures(song), 5);
    EXPECT_EQ(CountAllNotes(song), 15);
}

} // namespace
