#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/SongModel.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct N {
    int32_t pitch, onset, length;
    uint8_t hand = 0, finger = 0;
};

NoteRec* Add(MeasureRec* m, const N& in) {
    auto* n = new NoteRec{};
    n->pitch = in.pitch;
    n->onset = in.onset;
    n->length = in.length;
    n->hand = in.hand;
    n->finger = in.finger;
    AppendNote(m, n);
    return n;
}

// A C3 half note under C4 and E4 quarters.
void ChordSong(CSong& song) {
    MeasureRec* m = song.m_pFirstMeasure;
    Add(m, {64, 72, 72, 0, 3});
    Add(m, {60, 0, 72, 0, 1});
    Add(m, {48, 0, 144, 1, 5});
}

// A glissando C4 -> E4 followed by a staccato half-speed G4.
void GlissandoSong(CSong& song) {
    MeasureRec* m = song.m_pFirstMeasure;
    Add(m, {60, 0, 144})->glideNo = 1;
    Add(m, {64, 144, 72})->glideNo = 1;
    NoteRec* g = Add(m, {67, 216, 72});
    g->staccato = 1;
    g->halfSpeed = 1;
}

struct Ev {
    int64_t time;
    int32_t pitch, kind;
    bool operator==(const Ev&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.time << ", " << e.pitch << ", " << e.kind << "}";
}

std::vector<Ev> Events(CSong& song) {
    CompileStream(song); // renumbers
    std::vector<Ev> v;
    for (const PlayEvent& e : BuildPlayEvents(song))
        v.push_back({e.time, e.pitch, e.kind});
    return v;
}

// Offset of the first occurrence of a byte run in the stream, or -1.
long Find(const Bytes& s, const Bytes& run) {
    for (size_t i = 0; i + run.size() <= s.size(); ++i)
        if (std::equal(run.begin(), run.end(), s.begin() + static_cast<long>(i)))
            return static_cast<long>(i);
    return -1;
}

constexpr int32_t UP = PLAY_KEY_UP, DOWN = PLAY_KEY_DOWN, SOFT = PLAY_KEY_DOWN_SOFT;

} // namespace

TEST(SongCompiler, WriteVarLen) {
    struct Case {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {480, {0x83, 0x60}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        Bytes out{0xAA}; // appends after what is there
        EXPECT_EQ(WriteVarLen(c.value, out), static_cast<int>(c.bytes.size()));
        Bytes expected{0xAA};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected) << c.value;
    }
}

TEST(SongCompiler, KeyIndex) {
    struct Case {
        int32_t pitch;
        bool valid;
        uint8_t black, index;
    } cases[] = {
        {21, true, 0, 0},   {22, true, 1, 0},   {23, true, 0, 1},   {24, true, 0, 2},
        {25, true, 1, 1},   {48, true, 0, 16},  {60, true, 0, 23},  {61, true, 1, 16},
        {106, true, 1, 35}, {107, true, 0, 50}, {108, true, 0, 51}, {20, false, 9, 9},
        {109, false, 9, 9}, {-5, false, 9, 9},
    };
    for (const Case& c : cases) {
        KeyPos pos{9, 9};
        EXPECT_EQ(KeyIndex(c.pitch, pos), c.valid) << c.pitch;
        EXPECT_EQ(pos.black, c.black) << c.pitch;
        EXPECT_EQ(pos.index, c.index) << c.pitch;
    }
}

TEST(SongCompiler, ChordExampleByteForByte) {
    CSong song;
    AppendMeasure(song);
    ChordSong(song);
    const Bytes expected = {
        0x06, 0xFF, 0x06, 0x02, 0xDE, 0x01,                         // marker of measure 1
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x10, 0x01, 0x05,       // C3 down
        0x00, 0x90, 0x30, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x17, 0x00, 0x01,       // C4 down
        0x00, 0x90, 0x3C, 0x7F,                                     //
        0x83, 0x60, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x17, 0x00, 0x01, // C4 up
        0x00, 0x80, 0x3C, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x19, 0x00, 0x03,       // E4 down
        0x00, 0x90, 0x40, 0x7F,                                     //
        0x83, 0x60, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x10, 0x01, 0x05, // C3 up
        0x00, 0x80, 0x30, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x19, 0x00, 0x03,       // E4 up
        0x00, 0x80, 0x40, 0x7F,                                     //
        0x01, 0xFF, 0x06, 0x02, 0xDE, 0x01,                         // final marker
        0x7F, 0xFF, 0x2F, 0x00,                                     // end of track
    };
    EXPECT_EQ(CompileStream(song), expected);
    EXPECT_EQ(song.m_pFirstMeasure->firstNote->pitch, 48) << "renumbering ordered the notes";
    EXPECT_EQ(song.m_pFirstMeasure->lastNote->playIndex, 2);
}

TEST(SongCompiler, GlissandoExampleByteForByte) {
    CSong song;
    AppendMeasure(song);
    GlissandoSong(song);
    const Bytes expected = {
        0x06, 0xFF, 0x06, 0x02, 0xDE, 0x01,                         // marker of measure 1
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x17, 0x00, 0x00,       // C4 down at 0
        0x00, 0x90, 0x3C, 0x7F,                                     //
        0x87, 0x18, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x17, 0x00, 0x00, // C4 up at 138
        0x00, 0x80, 0x3C, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x01, 0x01, 0x10, 0x00, 0x00,       // run C#4
        0x00, 0x90, 0x3D, 0x50,                                     //
        0x0D, 0xF0, 0x06, 0xFD, 0x01, 0x00, 0x10, 0x00, 0x00,       //
        0x00, 0x80, 0x3D, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x18, 0x00, 0x00,       // run D4
        0x00, 0x90, 0x3E, 0x50,                                     //
        0x0D, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x18, 0x00, 0x00,       //
        0x00, 0x80, 0x3E, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x01, 0x01, 0x11, 0x00, 0x00,       // run D#4
        0x00, 0x90, 0x3F, 0x50,                                     //
        0x0D, 0xF0, 0x06, 0xFD, 0x01, 0x00, 0x11, 0x00, 0x00,       //
        0x00, 0x80, 0x3F, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x19, 0x00, 0x00,       // E4 down, soft, at 144
        0x00, 0x90, 0x40, 0x50,                                     //
        0x83, 0x60, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x19, 0x00, 0x00, // E4 up at 216
        0x00, 0x80, 0x40, 0x7F,                                     //
        0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x1B, 0x00, 0x00,       // G4 down at 216
        0x00, 0x90, 0x43, 0x7F,                                     //
        0x00, 0xFF, 0x07, 0x01, 0xA1,                               // half speed on
        0x82, 0x40, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x1B, 0x00, 0x00, // G4 up at 264
        0x00, 0x80, 0x43, 0x7F,                                     //
        0x00, 0xFF, 0x07, 0x01, 0xA0,                               // half speed off
        0x01, 0xFF, 0x06, 0x02, 0xDE, 0x01,                         // final marker
        0x7F, 0xFF, 0x2F, 0x00,                                     // end of track
    };
    EXPECT_EQ(CompileStream(song), expected);
}

TEST(SongCompiler, CompileFillsTheSequencerTrack) {
    struct Case {
        void (*make)(CSong&);
        uint32_t length;
        std::vector<uint32_t> table;
    } cases[] = {{ChordSong, 96, {0, 86}}, {GlissandoSong, 185, {0, 175}}};
    for (const Case& c : cases) {
        CSong song;
        AppendMeasure(song);
        c.make(song);
        CSequencer player;
        EXPECT_EQ(Compile(song, player), 0);
        EXPECT_EQ(Compile(song, player), 0) << "compiling again replaces the track";
        ASSERT_EQ(player.GetTrackCount(), 1);
        const CSequencerTrack* t = player.GetTrack(0);
        EXPECT_EQ(t->m_uLength, c.length);
        EXPECT_EQ(t->m_aEvents.size(), c.length);
        EXPECT_EQ(t->m_aMeasureOffsets, c.table);
    }
}

// A recompile writes into the buffer of the track it replaces: a shorter song must leave
// none of the longer one's bytes behind.
TEST(SongCompiler, RecompileOfAShorterSongLeavesNoStaleBytes) {
    CSong longer, shorter;
    AppendMeasure(longer);
    AppendMeasure(shorter);
    GlissandoSong(longer);
    ChordSong(shorter);
    CSequencer player;
    Compile(longer, player, true);
    Compile(shorter, player, true);
    const CSequencerTrack* t = player.GetTrack(0);
    const Bytes expected = CompileStream(shorter, true);
    EXPECT_EQ(t->m_aEvents, expected);
    EXPECT_EQ(t->m_uLength, expected.size());
}

TEST(SongCompiler, StaccatoShortensByAThirdButAtLeastOne) {
    struct Case {
        int32_t length, sounds;
    } cases[] = {{36, 24}, {9, 6}, {3, 2}, {2, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        CSong song;
        AppendMeasure(song);
        Add(song.m_pFirstMeasure, {60, 0, c.length})->staccato = 1;
        EXPECT_EQ(Events(song), (std::vector<Ev>{{0, 60, DOWN}, {c.sounds, 60, UP}})) << c.length;
    }
}

TEST(SongCompiler, GlissandoRuns) {
    struct Case {
        const char* what;
        int32_t length, from, to;
        std::vector<Ev> firstNote; // events before the partner's key down at `length`
    } cases[] = {
        {"a semitone: no run", 72, 60, 61, {{0, 60, DOWN}, {72, 60, UP}}},
        {"same pitch: two ticks longer", 72, 60, 60, {{0, 60, DOWN}}},
        {"downwards, step 2",
         72,
         64,
         61,
         {{0, 64, DOWN}, {68, 64, UP}, {68, 63, SOFT}, {70, 63, UP}, {70, 62, SOFT}, {72, 62, UP}}},
        {"step 1 when step 2 does not fit",
         8,
         60,
         64,
         {{0, 60, DOWN},
          {5, 60, UP},
          {5, 61, SOFT},
          {6, 61, UP},
          {6, 62, SOFT},
          {7, 62, UP},
          {7, 63, SOFT},
          {8, 63, UP}}},
        {"too far for any run", 72, 21, 101, {{0, 21, DOWN}, {72, 21, UP}}},
    };
    for (const Case& c : cases) {
        CSong song;
        AppendMeasure(song);
        MeasureRec* m = song.m_pFirstMeasure;
        NoteRec* a = Add(m, {c.from, 0, c.length});
        a->staccato = 1; // no effect inside a chain
        a->glideNo = 1;
        Add(m, {c.to, c.length, 10})->glideNo = 1;
        std::vector<Ev> ev = Events(song);
        std::vector<Ev> expected = c.firstNote;
        if (c.from == c.to) { // key up after the partner's key down
            expected.push_back({c.length, c.to, SOFT});
            expected.push_back({c.length + 2, c.from, UP});
        } else {
            expected.push_back({c.length, c.to, SOFT});
        }
        expected.push_back({c.length + 10, c.to, UP});
        EXPECT_EQ(ev, expected) << c.what;
    }
}

TEST(SongCompiler, LongGlissandoUsesStepOne) {
    CSong song;
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    Add(m, {21, 0, 72})->glideNo = 1;
    Add(m, {61, 72, 72})->glideNo = 1;
    std::vector<Ev> ev = Events(song);
    ASSERT_EQ(ev.size(), 4u + 2 * 39);
    EXPECT_EQ(ev[1], (Ev{33, 21, UP}));
    EXPECT_EQ(ev[2], (Ev{33, 22, SOFT}));
    EXPECT_EQ(ev[79], (Ev{72, 60, UP}));
    EXPECT_EQ(ev[80], (Ev{72, 61, SOFT}));
}

TEST(SongCompiler, GlissandoPartnerIsSearchedOneMeasureAhead) {
    CSong song;
    AppendMeasure(song);
    AppendMeasure(song);
    AppendMeasure(song);
    MeasureRec* m1 = song.m_pFirstMeasure;
    NoteRec* a = Add(m1, {60, 216, 72});
    a->glideNo = 1;
    Add(m1->next, {64, 0, 72})->glideNo = -1;
    // The chain continues in measure 2: a run leads into it, and the note there is soft.
    std::vector<Ev> ev = Events(song);
    ASSERT_EQ(ev.size(), 10u);
    EXPECT_EQ(ev[1], (Ev{282, 60, UP}));
    EXPECT_EQ(ev[8], (Ev{288, 64, SOFT}));

    // The same chain two measures away has no partner.
    CSong far;
    AppendMeasure(far);
    AppendMeasure(far);
    AppendMeasure(far);
    Add(far.m_pFirstMeasure, {60, 216, 72})->glideNo = 1;
    Add(far.m_pFirstMeasure->next->next, {64, 0, 72})->glideNo = -1;
    ev = Events(far);
    EXPECT_EQ(ev[1], (Ev{288, 60, UP}));
}

TEST(SongCompiler, SoftStrikes) {
    CSong song;
    AppendMeasure(song);
    AppendMeasure(song);
    MeasureRec* m1 = song.m_pFirstMeasure;
    Add(m1, {60, 0, 144})->linkNo = 1;
    Add(m1, {60, 144, 144})->linkNo = 1;
    Add(m1->next, {60, 0, 72})->linkNo = -1;
    Add(m1->next, {62, 72, 72})->glideNo = -1; // continues a glissando from measure 1
    std::vector<Ev> ev = Events(song);
    std::vector<int32_t> downs;
    for (const Ev& e : ev)
        if (e.kind != UP)
            downs.push_back(e.kind);
    EXPECT_EQ(downs, (std::vector<int32_t>{DOWN, DOWN, SOFT, SOFT}));
    // Where a note ends and the next one of the same key begins, the key up comes first.
    EXPECT_EQ(ev[1], (Ev{144, 60, UP}));
    EXPECT_EQ(ev[2], (Ev{144, 60, DOWN}));
}

TEST(SongCompiler, HalfSpeedChordGivesOneCueEachWay) {
    CSong song;
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    for (int32_t p : {60, 64, 67})
        Add(m, {p, 0, 72})->halfSpeed = 1;
    Add(m, {72, 72, 72})->halfSpeed = 1;
    const Bytes s = CompileStream(song);
    const Bytes on = {0x00, 0xFF, 0x07, 0x01, 0xA1}, off = {0x00, 0xFF, 0x07, 0x01, 0xA0};
    int nOn = 0, nOff = 0;
    for (size_t i = 0; i + 5 <= s.size(); ++i) {
        nOn += std::equal(on.begin(), on.end(), s.begin() + static_cast<long>(i));
        nOff += std::equal(off.begin(), off.end(), s.begin() + static_cast<long>(i));
    }
    // One each for the chord, one each for the later note.
    EXPECT_EQ(nOn, 2);
    EXPECT_EQ(nOff, 2);
}

TEST(SongCompiler, MarkersSkipEmptyMeasuresAndGrowPast127) {
    CSong song;
    AppendMeasure(song);
    while (CountMeasures(song) < 130)
        AppendMeasure(song);
    Add(song.m_pFirstMeasure, {60, 0, 288});
    Add(FindMeasure(song, 3), {62, 0, 288});
    Add(FindMeasure(song, 128), {64, 0, 288});
    const Bytes s = CompileStream(song);
    // Measure 3 starts 288 model ticks after measure 1's note ends: delta 288 * 480 / 72.
    EXPECT_NE(Find(s, {0x8F, 0x00, 0xFF, 0x06, 0x02, 0xDE, 0x03}), -1) << "1920 = 8F 00";
    EXPECT_EQ(Find(s, {0xFF, 0x06, 0x02, 0xDE, 0x02}), -1) << "empty measure 2 has no marker";
    EXPECT_NE(Find(s, {0xFF, 0x06, 0x03, 0xDE, 0x81, 0x00}), -1) << "measure 128";
    const Bytes tail = {0x01, 0xFF, 0x06, 0x03, 0xDE, 0x81, 0x02, 0x7F, 0xFF, 0x2F, 0x00};
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), s.end() - static_cast<long>(tail.size())));

    CSequencer player;
    Compile(song, player);
    // Markers of measures 1, 3 and 128, then the final one.
    EXPECT_EQ(player.GetTrack(0)->m_aMeasureOffsets.size(), 4u);
}

TEST(SongCompiler, KeysOffTheKeyboardBorrowThePreviousIndex) {
    CSong song;
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    Add(m, {110, 0, 72});  // above C8, first record: the top key
    Add(m, {61, 72, 72});  // black 16
    Add(m, {15, 144, 72}); // below A0: index of the previous record, white
    const Bytes s = CompileStream(song);
    EXPECT_NE(Find(s, {0xF0, 0x06, 0xFD, 0x00, 0x01, 51, 0x00, 0x00, 0x00, 0x90, 110}), -1);
    EXPECT_NE(Find(s, {0xF0, 0x06, 0xFD, 0x01, 0x00, 16, 0x00, 0x00, 0x00, 0x80, 61}), -1);
    EXPECT_NE(Find(s, {0xF0, 0x06, 0xFD, 0x00, 0x01, 16, 0x00, 0x00, 0x00, 0x90, 15}), -1);

    CSong low;

    AppendMeasure(low);
    Add(low.m_pFirstMeasure, {9, 0, 72});
    EXPECT_NE(Find(CompileStream(low), {0xFD, 0x00, 0x01, 0x00}), -1) << "first record: A0";
}

TEST(SongCompiler, DamagedValuesStayInsideTheStreamFormat) {
    CSong song;
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    m->number = 7; // stored numbers need not start at 1
    Add(m, {300, 0, 72});
    Add(m, {-40, 0, 2147483647})->glideNo = 1;
    Add(m, {60, 2147483647, 1})->glideNo = 1;
    const Bytes s = CompileStream(song);
    // Every note message carries a data byte below 0x80.
    for (long i = Find(s, {0x00, 0x90}); i >= 0 && i + 2 < static_cast<long>(s.size());) {
        EXPECT_LT(s[static_cast<size_t>(i) + 2], 0x80);
        Bytes rest(s.begin() + i + 2, s.end());
        long j = Find(rest, {0x00, 0x90});
        i = j < 0 ? -1 : i + 2 + j;
    }
    EXPECT_EQ(MeasureStart(song, 7), 0);
    EXPECT_EQ(MeasureStart(song, 8), 288);
}

// Notes held across several measures: their key-ups come in time order among the later
// measures' notes, and events of one time keep the order the measures made them in.
TEST(SongCompiler, NotesHeldAcrossMeasuresComeInTimeOrder) {
    CSong song;
    AppendMeasure(song);
    AppendMeasure(song);
    AppendMeasure(song);
    MeasureRec* m1 = song.m_pFirstMeasure;
    const int32_t L = MeasureLength(m1);
    MeasureRec* m2 = m1->next;
    MeasureRec* m3 = m2->next;
    Add(m1, {60, 0, 2 * L + L / 2});
    Add(m2, {62, 0, L + L / 2});
    Add(m3, {65, 0, L / 2}); // a measure's notes are made from the highest down
    Add(m3, {64, L / 2, L / 4});
    const std::vector<Ev> expected = {
        {0, 60, DOWN},
        {L, 62, DOWN},
        {2 * L, 65, DOWN},
        {2 * L + L / 2, 60, UP},
        {2 * L + L / 2, 62, UP},
        {2 * L + L / 2, 65, UP},
        {2 * L + L / 2, 64, DOWN},
        {2 * L + 3 * L / 4, 64, UP},
    };
    EXPECT_EQ(Events(song), expected);
}

namespace {

// A long song of every kind of content, made the same way on every run: time signatures that
// change (one of no length), measure numbers out of order, negative and past four varlen bytes,
// empty measures, chords, link and glissando chains within and across measures, staccato and
// half-speed notes, notes held over many measures and long enough to need long delta times,
// pitches off the keyboard and outside the MIDI range, damaged hands and fingers.
void VariedSong(CSong& song, int measures) {
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    for (int i = 0; i < measures; ++i) {
        if (i > 0) {
            AppendMeasure(song);
            m = m->next;
        }
        static constexpr int32_t kUnits[] = {4, 4, 4, 8, 2, 4, 0};
        if (next(8) == 0) {
            m->beatUnit = kUnits[next(7)];
            m->beatCount = 1 + static_cast<int32_t>(next(7));
        }
        if (i % 500 == 250)
            m->number = -3;
        else if (i % 700 == 350)
            m->number = 0x30000000 + i;
        else if (i % 300 == 100)
            m->number = i / 2;
        const int32_t len = MeasureLength(m);
        const int notes = next(5) == 0 ? 0 : static_cast<int>(next(10));
        for (int k = 0; k < notes; ++k) {
            auto* n = new NoteRec{};
            n->onset = len > 0 ? static_cast<int32_t>(next(static_cast<uint32_t>(len))) : 0;
            n->length = 6 * (1 + static_cast<int32_t>(next(24)));
            n->pitch = 36 + static_cast<int32_t>(next(60));
            n->hand = static_cast<uint8_t>(next(2));
            n->finger = static_cast<uint8_t>(next(6));
            switch (next(40)) {
            case 0:
                n->length = 0;
                break;
            case 1:
                // held over many measures
                n->length = 72 * 40;
                break;
            case 2:
                // a delta past three bytes
                n->length = 3000000;
                break;
            case 3:
                // below the keyboard
                n->pitch = 10 + static_cast<int32_t>(next(8));
                break;
            case 4:
                // above, past 127
                n->pitch = 110 + static_cast<int32_t>(next(30));
                break;
            case 5:
                n->pitch = -40;
                break;
            case 6:
                n->hand = 7;
                n->finger = 9;
                break;
            case 7:
                // past the end of its measure
                n->onset = len + 30;
                break;
            default:
                break;
            }
            if (next(6) == 0)
                n->staccato = 1;
            if (next(10) == 0)
                n->halfSpeed = 1;
            if (next(7) == 0)
                n->linkNo = static_cast<int8_t>(next(3) == 0 ? -1 : 1);
            if (next(7) == 0)
                n->glideNo = static_cast<int8_t>(next(3) == 0 ? -1 : 1 + next(2));
            AppendNote(m, n);
        }
    }
}

// FNV-1a of the stream's bytes.
uint64_t Hash(const Bytes& s) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : s)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

} // namespace

// The stream of a long, varied song, compared by its hash: a faster compile must write the same
// bytes, with and without the clicks.
TEST(SongCompiler, LongVariedSongCompilesToTheSameBytes) {
    CSong song;
    VariedSong(song, 3000);
    const Bytes plain = CompileStream(song, false);
    const Bytes clicks = CompileStream(song, true);
    EXPECT_EQ(plain.size(), 404430u);
    EXPECT_EQ(Hash(plain), 4937974345204551820u);
    EXPECT_EQ(clicks.size(), 495517u);
    EXPECT_EQ(Hash(clicks), 10057270839549943643u);
}

// The measure table the compile gives the track is the one a reading of its stream finds.
TEST(SongCompiler, CompiledMeasureTableMatchesTheStream) {
    CSong song;
    VariedSong(song, 3000);
    for (bool bClicks : {false, true}) {
        CSequencer player;
        Compile(song, player, bClicks);
        const CSequencerTrack& compiled = *player.GetTrack(0);
        CSequencerTrack read(&player);
        read.m_aEvents = compiled.m_aEvents;
        read.m_uLength = compiled.m_uLength;
        read.BuildMeasureTable();
        EXPECT_EQ(compiled.m_nMarkerCount, read.m_nMarkerCount) << bClicks;
        EXPECT_EQ(compiled.m_aMeasureOffsets, read.m_aMeasureOffsets) << bClicks;
        EXPECT_EQ(compiled.m_aMeasureTimes, read.m_aMeasureTimes) << bClicks;
        EXPECT_EQ(compiled.m_aMarkerMeasures, read.m_aMarkerMeasures) << bClicks;
    }
}
