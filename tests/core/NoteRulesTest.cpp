/*
 * Tests the note rules of a song: turning staff rows, clef, key and carried accidentals into pitch
 * numbers; inserting, sorting and deleting notes in a measure's doubly linked list; and joining,
 * gliding or cutting chains of notes through the int8 fields linkNo and glideNo. Each test builds
 * a fresh CMelvoraDoc and plants notes with Put, so no rule runs on entry. It then calls one rule
 * and reads the fields back in list order with Field or Pitches. In the chain fields, 0 means
 * unchained, a positive value names a chain within its measure, and a negative value continues
 * chain −n of the previous measure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"
#include "song/SongModel.h"

namespace {

// Appends a note at the end of a measure without any rule applied.
NoteRec* Put(MeasureRec* m, int32_t onset, int32_t length, int8_t linkNo = 0, int8_t glideNo = 0) {
    auto* n = new NoteRec{};
    n->onset = onset;
    n->length = length;
    n->linkNo = linkNo;
    n->glideNo = glideNo;
    AppendNote(m, n);
    return n;
}

// Walks firstNote to next and widens the chosen int8 member through the member pointer, so the
// result compares directly with Links vectors. Passing &NoteRec::linkNo or &NoteRec::glideNo lets
// one table check either chain kind.
std::vector<int32_t> Field(const MeasureRec* m, int8_t NoteRec::*field) {
    std::vector<int32_t> v;
    for (const NoteRec* n = m->firstNote; n; n = n->next)
        v.push_back(n->*field);
    return v;
}

// Same walk as Field, but for pitch, which DerivePitches and InsertNote fill in.
std::vector<int32_t> Pitches(const MeasureRec* m) {
    std::vector<int32_t> v;
    for (const NoteRec* n = m->firstNote; n; n = n->next)
        v.push_back(n->pitch);
    return v;
}

using Links = std::vector<int32_t>;

} // namespace

TEST(NoteRules, StepTableRunsOverTheWhiteKeysFromD7ToA0) {
    EXPECT_EQ(g_anStepPitch[0], 98);
    EXPECT_EQ(g_anStepPitch[45], 21);
    // Each entry is the next white key below the one before it, so only B and E sit one semitone
    // under their upper neighbour.
    for (int i = 1; i < STEP_PITCH_COUNT; ++i) {
        int step = g_anStepPitch[i - 1] - g_anStepPitch[i];
        int pc = g_anStepPitch[i] % 12;
        // A white key lies one or two semitones below the previous one: B-C and E-F are one.
        EXPECT_EQ(step, (pc == 11 || pc == 4) ? 1 : 2) << i;
    }
}

// Rows are staffY/10 indexes into g_anStepPitch. Clef 7 reads the table directly, so 220 gives
// index 22, which is 60, and 290 gives index 29, which is 48; clef 0 gives 290 the value 69.
// Accidental -1 is a flat, 1 a sharp and 10 a natural. keyKind 1 means sharps and -1 flats, and a
// flat count of 0 or 9 alters all seven letters.
TEST(NoteRules, DerivePitchesTable) {
    struct In {
        int32_t staffY;
        int32_t accidental = 0;
        bool octaveUp = false;
    };
    struct Case {
        const char* what;
        uint8_t clef;
        int32_t keyKind, keyCount, legacy;
        std::vector<In> notes;
        std::vector<int32_t> pitches;
    } cases[] = {
        {"treble over bass", 0, 0, 0, 0, {{220}, {440}, {290}}, {60, 43, 69}},
        {"bass over bass", 2, 0, 0, 0, {{220}, {440}}, {40, 43}},
        {"treble over treble", 1, 0, 0, 0, {{220}, {290}, {440}}, {60, 89, 64}},
        {"bass over treble", 3, 0, 0, 0, {{220}, {440}}, {40, 64}},
        {"odd clef value reads the table directly", 7, 0, 0, 0, {{220}, {290}}, {60, 48}},
        {"two sharps raise F and C only", 0, 1, 2, 0, {{190}, {220}, {180}}, {66, 61, 67}},
        {"flat count 0 flattens all", 0, -1, 0, 0, {{160}, {190}, {220}}, {70, 64, 59}},
        {"flat count 9 flattens all", 0, -1, 9, 0, {{160}}, {70}},
        {"unknown key kind alters nothing", 0, 2, 3, 0, {{190}}, {65}},
        {"flat carries to same letter and octave only",
         0,
         0,
         0,
         0,
         {{160, -1}, {160}, {230}, {90}},
         {70, 70, 59, 83}},
        {"sharp on a flattened letter gives the natural", 0, -1, 1, 0, {{160, 1}, {160}}, {71, 71}},
        {"natural in a sharp key carries", 0, 1, 1, 0, {{190, 10}, {190}, {120}}, {65, 65, 78}},
        {"second sharp does not double", 0, 0, 0, 0, {{190, 1}, {190, 1}}, {66, 66}},
        {"octave up", 0, 0, 0, 0, {{220, 0, true}, {0, 0, true}}, {72, 98}},
        {"sharp above C8 folds down", 0, 0, 0, 0, {{10, 1, true}}, {97}},
        {"flat below A0 folds up", 0, 0, 0, 0, {{570, -1}}, {32}},
        {"legacy lowers an octave", 0, 0, 0, 1, {{220}, {440}}, {48, 31}},
        // Positions beyond the table take its nearest end.
        {"step 58 below treble over bass", 0, 0, 0, 0, {{580}, {589}}, {21, 21}},
        {"step 58 below bass over bass", 2, 0, 0, 0, {{580}}, {21}},
        {"damaged positions", 0, 0, 0, 0, {{-100}, {1000000}, {-2147483647}}, {98, 21, 98}},
    };
    for (const Case& c : cases) {
        // A fresh document per case keeps the key and the carried accidentals of one case out of
        // the next.
        CMelvoraDoc doc;
        MeasureRec* m = doc.m_pCurMeasure;
        m->clef = c.clef;
        m->keyKind = c.keyKind;
        m->keyCount = c.keyCount;
        doc.m_song.m_bLegacyFile = c.legacy;
        int32_t onset = 0;
        for (const In& in : c.notes) {
            // Rising onsets keep list order equal to table order, which matters because a written
            // accidental carries only to later notes.
            NoteRec* n = Put(m, onset++, 1);
            n->staffY = in.staffY;
            n->accidental = in.accidental;
            // octaveUp holds 1 when the note is raised and 255 when it is not.
            n->octaveUp = in.octaveUp ? 1 : 255;
        }
        // DerivePitches returns 0 even for damaged rows, clamping them to an end of the table, for
        // example -2147483647 to 98.
        EXPECT_EQ(DerivePitches(doc), 0);
        EXPECT_EQ(Pitches(m), c.pitches) << c.what;
    }
}

TEST(NoteRules, DerivePitchesTouchesOnlyTheCurrentMeasure) {
    CMelvoraDoc doc;
    AppendMeasure(doc.m_song);
    // The note in the appended measure gets a planted pitch of 1 and row 220. If DerivePitches
    // walked the whole song, that pitch would become 60.
    NoteRec* other = Put(doc.m_song.m_pFirstMeasure->next, 0, 72);
    other->staffY = 220;
    other->pitch = 1;
    // The current measure here is the first measure.
    Put(doc.m_pCurMeasure, 0, 72)->staffY = 220;
    DerivePitches(doc);
    EXPECT_EQ(other->pitch, 1);
    EXPECT_EQ(doc.m_pCurMeasure->firstNote->pitch, 60);
}

TEST(NoteRules, InsertNoteOrdersByOnsetThenPitchAndMarks) {
    CMelvoraDoc doc;
    doc.m_bNeedsCompile = 0;
    doc.m_nEntryAccidental = 1;
    // Arguments are onset, staffY and length. The entry accidental 1 sharpens each insertion: row
    // 220 gives 61, row 440 gives 44 on the lower staff (hand 1), and row 100 gives 82.
    NoteRec* high = InsertNote(doc, 72, 220, 36); // C#4
    NoteRec* low = InsertNote(doc, 72, 440, 72);  // G#2, left hand
    NoteRec* first = InsertNote(doc, 0, 100, 72); // A#5
    MeasureRec* m = doc.m_pCurMeasure;
    // Onset decides first, so the onset-0 note leads even though its pitch is the highest. At
    // onset 72, the lower pitch 44 comes before 61.
    EXPECT_EQ(Pitches(m), (std::vector<int32_t>{82, 44, 61}));
    EXPECT_EQ(m->firstNote, first);
    EXPECT_EQ(m->lastNote, high);
    EXPECT_EQ(low->prev, first);
    EXPECT_EQ(low->next, high);
    EXPECT_EQ(low->hand, 1);
    EXPECT_EQ(high->hand, 0);
    EXPECT_EQ(high->length, 36);
    EXPECT_EQ(high->accidental, 1);
    EXPECT_EQ(high->linkGroup, -1);
    EXPECT_EQ(high->staccato, 255);
    EXPECT_EQ(high->halfSpeed, -1);
    EXPECT_EQ(high->measure, m);
    // m_bNeedsCompile was cleared above, so seeing it at 1 shows that insertion raises it, along
    // with the modified flag.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_bNeedsCompile, 1);
}

TEST(NoteRules, SortsAreStable) {
    MeasureRec m;
    NoteRec* a = Put(&m, 10, 1);
    NoteRec* b = Put(&m, 0, 1);
    NoteRec* c = Put(&m, 10, 1);
    NoteRec* d = Put(&m, 0, 1);
    a->staffY = c->staffY = 100;
    a->pitch = c->pitch = 60;
    b->staffY = 50;
    d->staffY = 60;
    b->pitch = 70;
    d->pitch = 65;
    // Position order puts onset 0 first and, at equal onset, d (staffY 60) before b (staffY 50). a
    // and c tie on every key and must keep their list order.
    SortNotesByPosition(&m);
    std::vector<NoteRec*> order;
    for (NoteRec* n = m.firstNote; n; n = n->next)
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<NoteRec*>{d, b, a, c}));
    // The pitch sort still keeps onset as its first key: onset 0 gives d (65) before b (70), then
    // a and c (both 60) stay in their old order. Walking back from lastNote checks that the prev
    // links were rebuilt as well.
    SortNotesByPitch(&m);
    order.clear();
    for (NoteRec* n = m.lastNote; n; n = n->prev)
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<NoteRec*>{c, a, b, d}));
    FreeMeasureChain(new MeasureRec(m)); // frees the notes
}

TEST(NoteRules, LinkRefusesAGap) {
    CMelvoraDoc doc;
    AppendMeasure(doc.m_song);
    MeasureRec* m1 = doc.m_song.m_pFirstMeasure;
    NoteRec* a = Put(m1, 0, 72);
    NoteRec* b = Put(m1, 144, 72);
    NoteRec* c = Put(m1, 216, 36);
    NoteRec* d = Put(m1->next, 0, 72);
    NoteRec* e = Put(m1->next, 36, 72);
    // a ends at tick 72 but b starts at 144, so neither a tie nor a glissando may join them.
    EXPECT_EQ(LinkNotes(a, b, LINK_CHAIN), LINK_GAP);
    EXPECT_EQ(LinkNotes(a, b, GLIDE_CHAIN), LINK_GAP);
    EXPECT_EQ(LinkNotes(c, d, LINK_CHAIN), LINK_GAP) << "ends before the bar line";
    // Lengthened to 72, c now reaches the bar line at 288, so only e's onset of 36 leaves a gap.
    c->length = 72;
    EXPECT_EQ(LinkNotes(c, e, LINK_CHAIN), LINK_GAP) << "second note not at onset 0";
    // Every refused join leaves the link numbers as they were.
    EXPECT_EQ(Field(m1, &NoteRec::linkNo), (Links{0, 0, 0}));
}

TEST(NoteRules, JoinNumbersChains) {
    struct Case {
        const char* what;
        Links m1, m2; // link numbers before; notes are back to back, 72 ticks each
        int a, b;     // indexes: 0-3 in measure 1, 4-7 in measure 2
        int result;
        Links after1, after2;
    } cases[] = {
        {"new chain", {0, 0, 0, 0}, {}, 1, 2, 0, {0, 1, 1, 0}, {}},
        {"new chain after the largest", {3, 0, 0, 3}, {}, 1, 2, 0, {3, 4, 4, 3}, {}},
        {"already joined", {0, 2, 2, 0}, {}, 1, 2, 2, {0, 2, 2, 0}, {}},
        {"extend A's chain", {1, 1, 0, 0}, {}, 1, 2, 0, {1, 1, 1, 0}, {}},
        {"join B's chain", {0, 0, 2, 2}, {}, 1, 2, 0, {0, 2, 2, 2}, {}},
        {"A's chain absorbs B's", {1, 1, 2, 2}, {}, 1, 2, 0, {1, 1, 1, 1}, {}},
        {"A's chain absorbs B's and its continuation",
         {1, 1, 2, 2},
         {-2, 0, 0, 0},
         1,
         2,
         0,
         {1, 1, 1, 1},
         {-1, 0, 0, 0}},
        {"across the bar line", {0, 0, 0, 0}, {0, 0, 0, 0}, 3, 4, 0, {0, 0, 0, 1}, {-1, 0, 0, 0}},
        {"already joined across",
         {0, 0, 0, 2},
         {-2, 0, 0, 0},
         3,
         4,
         2,
         {0, 0, 0, 2},
         {-2, 0, 0, 0}},
        {"across, absorbing B's chain",
         {1, 0, 0, 0},
         {3, 3, 0, 0},
         3,
         4,
         0,
         {1, 0, 0, 2},
         {-2, -2, 0, 0}},
        {"across, A's chain continues",
         {0, 0, 2, 2},
         {1, 1, 0, 0},
         3,
         4,
         0,
         {0, 0, 2, 2},
         {-2, -2, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case runs once per chain field, since tie and glissando chains follow the same
        // numbering rules.
        for (int kind : {LINK_CHAIN, GLIDE_CHAIN}) {
            auto field = kind == LINK_CHAIN ? &NoteRec::linkNo : &NoteRec::glideNo;
            CMelvoraDoc doc;
            AppendMeasure(doc.m_song);
            MeasureRec* m1 = doc.m_song.m_pFirstMeasure;
            MeasureRec* m2 = m1->next;
            std::vector<NoteRec*> notes;
            for (int i = 0; i < 4; ++i)
                notes.push_back(Put(m1, i * 72, 72));
            for (int i = 0; i < 4; ++i)
                notes.push_back(Put(m2, i * 72, 72));
            for (size_t i = 0; i < c.m1.size(); ++i)
                notes[i]->*field = static_cast<int8_t>(c.m1[i]);
            for (size_t i = 0; i < c.m2.size(); ++i)
                notes[4 + i]->*field = static_cast<int8_t>(c.m2[i]);
            // Example "across, absorbing B's chain": note 3 gets 2, one above measure 1's largest
            // number 1, and measure 2's chain 3 becomes -2 so that all of it continues A's chain.
            // A pair already in one chain expects 2 and no change.
            EXPECT_EQ(LinkNotes(notes[c.a], notes[c.b], kind), c.result) << c.what;
            EXPECT_EQ(Field(m1, field), c.after1) << c.what << " kind " << kind;
            if (!c.after2.empty()) {
                EXPECT_EQ(Field(m2, field), c.after2) << c.what << " kind " << kind;
            }
            // The other kind of chain is never touched.
            auto other = kind == LINK_CHAIN ? &NoteRec::glideNo : &NoteRec::linkNo;
            EXPECT_EQ(Field(m1, other), (Links{0, 0, 0, 0}));
        }
    }
}

TEST(NoteRules, SeparateCutsTheChain) {
    struct Case {
        const char* what;
        Links m0, m1, m2; // link numbers of three measures of four back-to-back notes
        int a, b;         // indexes into measure 1 (0-3) and measure 2 (4-7)
        int result;
        Links after1, after2;
    } cases[] = {
        {"not joined", {}, {1, 1, 0, 2}, {}, 2, 3, 1, {1, 1, 0, 2}, {}},
        {"a lone pair", {}, {0, 1, 1, 0}, {}, 1, 2, 0, {0, 0, 0, 0}, {}},
        {"successor only", {}, {1, 1, 1, 0}, {}, 0, 1, 0, {0, 1, 1, 0}, {}},
        {"predecessor only", {}, {1, 1, 1, 0}, {}, 1, 2, 0, {1, 1, 0, 0}, {}},
        {"both", {}, {1, 1, 1, 1}, {}, 1, 2, 0, {1, 1, 2, 2}, {}},
        {"both, the cut-off part goes on past the bar line",
         {},
         {1, 1, 1, 1},
         {-1, 0, 0, 0},
         1,
         2,
         0,
         {1, 1, 2, 2},
         {-2, 0, 0, 0}},
        {"successor in the next measure",
         {},
         {0, 0, 1, 1},
         {-1},
         2,
         3,
         0,
         {0, 0, 0, 1},
         {-1, 0, 0, 0}},
        {"predecessor in the previous measure",
         {2},
         {-2, -2, 0, 0},
         {},
         0,
         1,
         0,
         {-2, 0, 0, 0},
         {}},
        {"across, successor only",
         {},
         {0, 0, 0, 1},
         {-1, -1, 3, 0},
         3,
         4,
         0,
         {0, 0, 0, 0},
         {4, 4, 3, 0}},
        {"across, both", {}, {0, 0, 1, 1}, {-1, -1, 0, 0}, 3, 4, 0, {0, 0, 1, 1}, {1, 1, 0, 0}},
        {"across, predecessor only",
         {},
         {0, 0, 1, 1},
         {-1, 0, 0, 0},
         3,
         4,
         0,
         {0, 0, 1, 1},
         {0, 0, 0, 0}},
        {"across, lone pair", {}, {0, 0, 0, 1}, {-1, 0, 0, 0}, 3, 4, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CMelvoraDoc doc;
        AppendMeasure(doc.m_song);
        AppendMeasure(doc.m_song);
        MeasureRec* m0 = doc.m_song.m_pFirstMeasure;
        MeasureRec* ms[3] = {m0, m0->next, m0->next->next};
        const Links* init[3] = {&c.m0, &c.m1, &c.m2};
        std::vector<NoteRec*> notes;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i) {
                NoteRec* n = Put(ms[k], i * 72, 72);
                if (i < static_cast<int>(init[k]->size()))
                    n->linkNo = static_cast<int8_t>((*init[k])[i]);
                // Only measures 1 and 2 go into notes, so the indexes 0-3 and 4-7 match the table.
                // Measure 0 only supplies chain numbers for the continuation cases.
                if (k > 0)
                    notes.push_back(n);
            }
        // In "both", cutting {1,1,1,1} between notes 1 and 2 gives the tail the fresh number 2,
        // and its continuation past the bar line moves from -1 to -2. In "across, successor only",
        // the measure-2 continuation -1 becomes chain 4, one above the 3 already there. A note
        // left alone by a cut drops to 0. An unjoined pair returns 1 and changes nothing.
        EXPECT_EQ(LinkNotes(notes[c.a], notes[c.b], SEPARATE_CHAIN), c.result) << c.what;
        EXPECT_EQ(Field(ms[1], &NoteRec::linkNo), c.after1) << c.what;
        if (!c.after2.empty()) {
            EXPECT_EQ(Field(ms[2], &NoteRec::linkNo), c.after2) << c.what;
        }
    }
}

TEST(NoteRules, FreshChainNumbersStayPositive) {
    CMelvoraDoc doc;
    MeasureRec* m = doc.m_pCurMeasure;
    Put(m, 0, 3, 127);
    Put(m, 3, 3, 1);
    NoteRec* a = Put(m, 6, 3);
    NoteRec* b = Put(m, 9, 3);
    // 127 is in use and one more does not fit an int8, where a negative value would read as a
    // continuation. The fresh chain therefore gets 2, since 1 is taken.
    EXPECT_EQ(LinkNotes(a, b, LINK_CHAIN), LINK_DONE);
    EXPECT_EQ(a->linkNo, 2);
    EXPECT_EQ(b->linkNo, 2);
}

TEST(NoteRules, AFullChainNumberSpaceRefusesAndChangesNothing) {
    CMelvoraDoc doc;
    AppendMeasure(doc.m_song);
    MeasureRec* m = doc.m_pCurMeasure;
    m->beatCount = 12;
    // Chains 1..127 in use, four notes in chain 1 (cutting it in the middle needs a number).
    Put(m, 0, 1, 1);
    NoteRec* c2 = Put(m, 1, 1, 1);
    NoteRec* c3 = Put(m, 2, 1, 1);
    Put(m, 3, 1, 1);
    // Notes at even onsets 4 to 254 take chains 2 to 127, so every positive chain number is in
    // use.
    for (int k = 2; k <= 127; ++k)
        Put(m, 2 * k, 1, static_cast<int8_t>(k));
    NoteRec* a = Put(m, 300, 3);
    NoteRec* b = Put(m, 303, 3);
    NoteRec* next = Put(m->next, 0, 3);
    const Links before = Field(m, &NoteRec::linkNo);
    // A new chain for a and b and a cut in the middle of chain 1 both need a free number, so both
    // calls return LINK_NUMBERS_FULL.
    EXPECT_EQ(LinkNotes(a, b, LINK_CHAIN), LINK_NUMBERS_FULL);
    EXPECT_EQ(LinkNotes(c2, c3, SEPARATE_CHAIN), LINK_NUMBERS_FULL);
    EXPECT_EQ(Field(m, &NoteRec::linkNo), before);
    // A refused call must also leave the next measure's note without a continuation number.
    EXPECT_EQ(next->linkNo, 0);
    // The glissando numbers are a space of their own; a chain that already has a number grows.
    EXPECT_EQ(LinkNotes(a, b, GLIDE_CHAIN), LINK_DONE);
    // Once a holds chain 5, b joins that number, so no free number is needed.
    a->linkNo = 5;
    EXPECT_EQ(LinkNotes(a, b, LINK_CHAIN), LINK_DONE);
    EXPECT_EQ(b->linkNo, 5);
}

TEST(NoteRules, StaffPositionsWithoutAKey) {
    // The lowest row note entry accepts has no key with a bass clef below.
    const struct {
        int32_t staffY;
        uint8_t clef;
        bool bHasPitch;
    } cases[] = {{580, 0, false}, {570, 0, true}, {580, 2, false}, {580, 1, true},
                 {580, 3, true},  {0, 0, true},   {0, 2, true},    {-10, 0, false}};
    // Row 580 is refused only when clef 0 or 2 puts a bass staff below; clefs 1 and 3 accept it.
    // Row -10 is refused for clef 0. DerivePitches still clamps such rows, as the table above
    // shows for 580.
    for (const auto& c : cases)
        EXPECT_EQ(StaffYHasPitch(c.staffY, c.clef), c.bHasPitch) << c.staffY << " " << int(c.clef);
}

TEST(NoteRules, SeparateFallsBackToTheGlissandoChain) {
    CMelvoraDoc doc;
    MeasureRec* m = doc.m_pCurMeasure;
    NoteRec* a = Put(m, 0, 72, 1, 1);
    NoteRec* b = Put(m, 72, 72, 2, 1);
    // a and b hold different tie numbers, so there is no tie to cut. The shared glissando chain 1
    // is cut instead, which leaves both glideNo values at 0.
    EXPECT_EQ(LinkNotes(a, b, SEPARATE_CHAIN), LINK_DONE);
    EXPECT_EQ(Field(m, &NoteRec::linkNo), (Links{1, 2}));
    EXPECT_EQ(Field(m, &NoteRec::glideNo), (Links{0, 0}));
    b->linkNo = 1;
    b->glideNo = 1;
    a->glideNo = 1;
    // Now the pair shares both chains. Only the tie chain is cut, and the glissando stays.
    EXPECT_EQ(LinkNotes(a, b, SEPARATE_CHAIN), LINK_DONE);
    EXPECT_EQ(Field(m, &NoteRec::linkNo), (Links{0, 0}));
    EXPECT_EQ(Field(m, &NoteRec::glideNo), (Links{1, 1})) << "only one chain is cut";
}

TEST(NoteRules, DeleteClearsALoneChainPartner) {
    struct Case {
        const char* what;
        Links m1, m2; // chain numbers (link and glissando alike) before
        int del;      // index into measure 1 (0-2) or measure 2 (3-5)
        Links after1, after2;
    } cases[] = {
        {"pair", {1, 1, 0}, {}, 0, {0, 0}, {0, 0, 0}},
        {"middle of three", {1, 1, 1}, {}, 1, {1, 1}, {0, 0, 0}},
        {"pair across the bar, first deleted", {0, 0, 1}, {-1, 0, 0}, 2, {0, 0}, {0, 0, 0}},
        {"pair across the bar, second deleted", {0, 0, 1}, {-1, 0, 0}, 3, {0, 0, 0}, {0, 0}},
        {"three across the bar", {0, 1, 1}, {-1, 0, 0}, 2, {0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        CMelvoraDoc doc;
        AppendMeasure(doc.m_song);
        MeasureRec* m1 = doc.m_song.m_pFirstMeasure;
        MeasureRec* m2 = m1->next;
        std::vector<NoteRec*> notes;
        for (int i = 0; i < 3; ++i) {
            int8_t v = i < static_cast<int>(c.m1.size()) ? c.m1[i] : 0;
            // Three 96-tick notes fill a 288-tick measure, so the last note of measure 1 meets the
            // first note of measure 2.
            notes.push_back(Put(m1, i * 96, 96, v, v));
        }
        for (int i = 0; i < 3; ++i) {
            int8_t v = i < static_cast<int>(c.m2.size()) ? c.m2[i] : 0;
            notes.push_back(Put(m2, i * 96, 96, v, v));
        }
        NoteRec* victim = notes[c.del];
        doc.m_pCurMeasure = victim->measure;
        doc.m_bNeedsCompile = 0;
        // Deleting one note of a pair drops its partner to 0 on either side of the bar line.
        // Deleting the middle of three keeps chain 1 on the outer notes. Deleting the last of
        // three across the bar keeps note 1's number and the -1 continuation.
        EXPECT_EQ(DeleteNote(doc, victim), 0);
        EXPECT_EQ(Field(m1, &NoteRec::linkNo), c.after1) << c.what;
        EXPECT_EQ(Field(m2, &NoteRec::linkNo), c.after2) << c.what;
        EXPECT_EQ(Field(m1, &NoteRec::glideNo), c.after1) << c.what;
        EXPECT_EQ(Field(m2, &NoteRec::glideNo), c.after2) << c.what;
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.m_bNeedsCompile, 1);
    }
}

TEST(NoteRules, DeleteUnlinksAndRederives) {
    CMelvoraDoc doc;
    // Row 160 is 71. The flat lowers it, and the later note on the same row carries the flat to
    // 70.
    NoteRec* flat = InsertNote(doc, 0, 160, 72);
    flat->accidental = -1;
    NoteRec* later = InsertNote(doc, 72, 160, 72);
    DerivePitches(doc);
    EXPECT_EQ(later->pitch, 70);
    // DeleteNote rederives the pitches, so the later note returns to 71 once the flat is gone.
    DeleteNote(doc, flat);
    EXPECT_EQ(later->pitch, 71) << "the flat no longer applies";
    EXPECT_EQ(doc.m_pCurMeasure->firstNote, later);
    EXPECT_EQ(later->prev, nullptr);
    // Deleting the only remaining note must clear both ends of the list.
    DeleteNote(doc, later);
    EXPECT_EQ(doc.m_pCurMeasure->firstNote, nullptr);
    EXPECT_EQ(doc.m_pCurMeasure->lastNote, nullptr);
}

TEST(NoteRules, RenumberSetsIndexesAndGroups) {
    CMelvoraDoc doc;
    AppendMeasure(doc.m_song);
    AppendMeasure(doc.m_song);
    MeasureRec* m1 = doc.m_song.m_pFirstMeasure;
    MeasureRec* m2 = m1->next;
    MeasureRec* m3 = m2->next;
    NoteRec* hi = Put(m1, 216, 72, 1, 0);
    NoteRec* lo = Put(m1, 216, 72, 0, 2);
    hi->pitch = 72;
    lo->pitch = 48;
    NoteRec* cont = Put(m2, 0, 72, -1, -2);
    NoteRec* own = Put(m3, 0, 72, 3, 0);
    // RenumberNotes sorts each measure by onset then pitch and counts playIndex across the whole
    // song, so the four notes of three measures get 0 to 3.
    RenumberNotes(doc.m_song);
    EXPECT_EQ(m1->firstNote, lo) << "lower pitch first at equal onset";
    EXPECT_EQ(lo->playIndex, 0);
    EXPECT_EQ(hi->playIndex, 1);
    EXPECT_EQ(cont->playIndex, 2);
    EXPECT_EQ(own->playIndex, 3);
    // Groups read as measure number times 100 plus chain number. Chain 1 of measure 1 gives 101,
    // and the -1 continuation in measure 2 points back to it and also gets 101. Glissando chain 2
    // gives 102, and measure 3's chain 3 gives 303. A note outside a chain of a kind gets -1 for
    // that kind.
    EXPECT_EQ(hi->linkGroup, 101);
    EXPECT_EQ(cont->linkGroup, 101);
    EXPECT_EQ(lo->glideGroup, 102);
    EXPECT_EQ(cont->glideGroup, 102);
    EXPECT_EQ(lo->linkGroup, -1);
    EXPECT_EQ(hi->glideGroup, -1);
    EXPECT_EQ(own->linkGroup, 303);
    // A continuation in the first measure has no previous measure: its own number counts.
    m1->firstNote->linkNo = -4;
    // The -4 in measure 1 has no earlier measure to point to, so its group is 100 + 4 = 104.
    RenumberNotes(doc.m_song);
    EXPECT_EQ(lo->linkGroup, 104);
}

TEST(NoteRules, PrevMeasureOverhangs) {
    CMelvoraDoc doc;
    AppendMeasure(doc.m_song);
    MeasureRec* m1 = doc.m_song.m_pFirstMeasure;
    // Null and the first measure both give 0, since neither has a previous measure to check.
    EXPECT_EQ(PrevMeasureOverhangs(nullptr), 0);
    EXPECT_EQ(PrevMeasureOverhangs(m1), 0);
    NoteRec* n = Put(m1, 216, 72);
    EXPECT_EQ(PrevMeasureOverhangs(m1->next), 0) << "ends exactly at the bar line";
    n->length = 73;
    // One more tick makes the note end at 289, past the bar line at 288.
    EXPECT_EQ(PrevMeasureOverhangs(m1->next), 1);
}
