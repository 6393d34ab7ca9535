// Song file layouts: exact bytes, round trips, the legacy layout, damaged files
// and the built-in sample.
#include <gtest/gtest.h>

#include <vector>

#include "ScratchDir.h"
#include "document/SampleSong.h"
#include "song/FileAccess.h"
#include "song/NoteRules.h"
#include "song/SongFile.h"

namespace {

// Writes a measure chain built by a test, which keeps owning it, with the given song values.
std::vector<uint8_t> Write(MeasureRec* pFirst, int32_t tempo = 120, int32_t program = 0,
                           int32_t shift = 0) {
    // The song borrows the test's chain only for the write; tempo, program and octave shift follow
    // the header in the file in that order, as the byte tests below check.
    CSong song;
    song.m_pFirstMeasure = pFirst;
    song.m_nTempo = tempo;
    song.m_nProgram = program;
    song.m_nOctaveShift = shift;
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    // Cleared before the song goes out of scope, so that the song does not free a chain the caller
    // still owns and will free itself.
    song.m_pFirstMeasure = nullptr;
    return ar.Bytes();
}

// Gives a measure its default values; when pPrev is given, the new measure is linked to it both
// ways and numbered one past it.
MeasureRec* NewMeasure(MeasureRec* pPrev) {
    auto* m = new MeasureRec{};
    if (pPrev) {
        pPrev->next = m;
        m->prev = pPrev;
        m->number = pPrev->number + 1;
    }
    return m;
}

NoteRec* AddNote(MeasureRec* m) {
    auto* n = new NoteRec{};
    // AppendNote links the note last in the measure's list; the tests never free notes one by one,
    // so each note goes with its measure chain.
    AppendNote(m, n);
    return n;
}

// Frees a measure chain built by a test.
struct ChainGuard {
    // FreeMeasureChain frees from p onward, so p has to still be the head of the chain when the
    // guard ends.
    MeasureRec* p;
    ~ChainGuard() { FreeMeasureChain(p); }
};

// Appends little-endian integers of the given widths.
struct Bytes {
    std::vector<uint8_t> v;
    // Writes width bytes of value, lowest first; going through uint64_t keeps negatives in two's
    // complement, so (-2, 1) gives 0xFE and (-1, 4) gives FF FF FF FF.
    Bytes& operator()(int64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            v.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
        }
        return *this;
    }
    Bytes& Str(std::string_view s) {
        // One length byte, then the characters: this matches the writer only for strings short
        // enough for its one-byte length form; longer strings use the escaped forms tested below.
        v.push_back(static_cast<uint8_t>(s.size()));
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

} // namespace

TEST(SongFile, EmptySongIsHeaderFourValuesAndOneMeasure) {
    MeasureRec m;
    // A measure with default values and no notes, on the stack, so nothing needs freeing; the song
    // values 120, 5 and -1 land right after the header.
    const std::vector<uint8_t> bytes = Write(&m, 120, 5, -1);
    // The header string is one length byte and 25 characters, followed by tempo, program, octave
    // shift and measure count, four bytes each.
    const std::vector<uint8_t> expected =
        Bytes{}
            .Str("MVRA-SoundFileVersion1.00")(120, 4)(5, 4)(-1, 4)(1, 4)
        // measure 1, 4/4, no key, clef 0, no notes
        (1, 4)(4, 1)(4, 1)(0, 1)(0, 1)(0, 1)(0, 4)
            .v;
    EXPECT_EQ(bytes, expected);
    // 26 header bytes, 16 for the four song values and 13 for a measure with no notes: 55 in all.
    EXPECT_EQ(bytes.size(), 26u + 16u + 13u);
}

// A note takes 20 bytes: playIndex 4, pitch 1, length, onset and staffY 2 each, then nine single
// bytes from hand through accidental.
TEST(SongFile, NoteFieldsInFileOrderAndWidth) {
    ChainGuard guard{NewMeasure(nullptr)};
    MeasureRec& m = *guard.p;
    m.beatUnit = 8;
    m.beatCount = 6;
    m.keyKind = -1;
    m.keyCount = 3;
    m.clef = 3;
    NoteRec* n = AddNote(&m);
    n->playIndex = 0x01020304;
    n->pitch = 61;
    n->length = 70000; // cut to 16 bits: 4464
    n->onset = 144;
    n->staffY = 445;
    n->hand = 1;
    n->finger = 4;
    n->linkNo = -2;
    n->glideNo = 3;
    n->halfSpeed = 1;
    n->staccato = 1;
    n->octaveUp = 255;
    n->reserved = -1;
    n->accidental = 10;
    n->linkGroup = 777; // computed fields are not stored
    n->selected = 1;

    const std::vector<uint8_t> bytes = Write(&m);
    // The only note is the last 20 bytes of the file, and its measure's 13 bytes sit just before
    // it.
    const std::vector<uint8_t> note(bytes.end() - 20, bytes.end());
    // 70000 keeps its low 16 bits, 0x1170, written 0x70 0x11; -2 and -1 come out as 0xFE and 0xFF,
    // and linkGroup and selected leave no trace.
    const std::vector<uint8_t> expected = {0x04, 0x03, 0x02,       0x01,     61,   0x70, 0x11,
                                           144,  0,    445 & 0xFF, 445 >> 8, 1,    4,    0xFE,
                                           3,    1,    1,          255,      0xFF, 10};
    EXPECT_EQ(note, expected);
    const std::vector<uint8_t> measure(bytes.end() - 33, bytes.end() - 20);
    // Measure order: number, beat unit, beat count, key kind, key count, clef, then the four-byte
    // note count, here 1.
    EXPECT_EQ(measure, (Bytes{}(1, 4)(8, 1)(6, 1)(-1, 1)(3, 1)(3, 1)(1, 4).v));
}

// Three measures with the middle one empty, so the reader has to take a zero note count between
// measures; then every saved field is compared, chain against chain.
TEST(SongFile, RoundTripKeepsEverySavedField) {
    MeasureRec* first = NewMeasure(nullptr);
    first->beatUnit = 4;
    first->beatCount = 3;
    first->keyKind = 1;
    first->keyCount = 2;
    first->clef = 2;
    MeasureRec* second = NewMeasure(first); // empty measure in the middle
    MeasureRec* third = NewMeasure(second);
    for (int i = 0; i < 3; ++i) {
        NoteRec* n = AddNote(i < 2 ? first : third);
        n->playIndex = i;
        n->pitch = 40 + i;
        n->length = 72 * (i + 1);
        n->onset = 36 * i;
        n->staffY = 300 + 17 * i;
        n->hand = static_cast<uint8_t>(i % 2);
        n->finger = static_cast<uint8_t>(i + 1);
        n->linkNo = static_cast<int8_t>(i == 2 ? -1 : 1);
        n->glideNo = static_cast<int8_t>(i);
        n->halfSpeed = i == 1 ? 1 : -1;
        n->staccato = i == 0 ? 1 : 255;
        n->octaveUp = i == 2 ? 1 : 255;
        n->reserved = -1;
        n->accidental = i == 0 ? -1 : 1;
        n->linkGroup = 5;
        n->glideGroup = 6;
        n->selected = 1;
    }
    // Song values are chosen away from the defaults, so a value dropped on reading would show.
    const std::vector<uint8_t> bytes = Write(first, 97, 19, 1);

    CSong song;
    ASSERT_EQ(ReadSongFile(bytes, song), SongReadResult::Ok);
    EXPECT_EQ(song.m_nTempo, 97);
    EXPECT_EQ(song.m_nProgram, 19);
    EXPECT_EQ(song.m_nOctaveShift, 1);
    // A file in the current layout is not flagged as legacy.
    EXPECT_EQ(song.m_bLegacyFile, 0);
    EXPECT_EQ(CountMeasures(song), 3);
    EXPECT_EQ(CountAllNotes(song), 3);

    const MeasureRec* a = first;
    const MeasureRec* b = song.m_pFirstMeasure;
    ASSERT_EQ(b->prev, nullptr);
    // Both chains are walked side by side; the loops stop at the shorter list, and the null checks
    // after each loop catch a difference in length.
    for (; a && b; a = a->next, b = b->next) {
        EXPECT_EQ(b->number, a->number);
        EXPECT_EQ(b->beatUnit, a->beatUnit);
        EXPECT_EQ(b->beatCount, a->beatCount);
        EXPECT_EQ(b->keyKind, a->keyKind);
        EXPECT_EQ(b->keyCount, a->keyCount);
        EXPECT_EQ(b->clef, a->clef);
        if (b->next) {
            EXPECT_EQ(b->next->prev, b);
        }
        const NoteRec* x = a->firstNote;
        const NoteRec* y = b->firstNote;
        for (; x && y; x = x->next, y = y->next) {
            // Each read note points back to the read measure, not to the one that was written.
            EXPECT_EQ(y->measure, b);
            EXPECT_EQ(y->playIndex, x->playIndex);
            EXPECT_EQ(y->pitch, x->pitch);
            EXPECT_EQ(y->length, x->length);
            EXPECT_EQ(y->onset, x->onset);
            EXPECT_EQ(y->staffY, x->staffY);
            EXPECT_EQ(y->hand, x->hand);
            EXPECT_EQ(y->finger, x->finger);
            EXPECT_EQ(y->linkNo, x->linkNo);
            EXPECT_EQ(y->glideNo, x->glideNo);
            EXPECT_EQ(y->halfSpeed, x->halfSpeed);
            EXPECT_EQ(y->staccato, x->staccato);
            EXPECT_EQ(y->octaveUp, x->octaveUp);
            EXPECT_EQ(y->reserved, x->reserved);
            EXPECT_EQ(y->accidental, x->accidental);
            // linkGroup, glideGroup and selected are not in the file, so they read back as -1, -1
            // and 0 whatever values the test set.
            EXPECT_EQ(y->linkGroup, -1);
            EXPECT_EQ(y->glideGroup, -1);
            EXPECT_EQ(y->selected, 0);
            if (!y->next) {
                EXPECT_EQ(b->lastNote, y);
            }
        }
        EXPECT_EQ(x, nullptr);
        EXPECT_EQ(y, nullptr);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // Writing the read song again gives the same bytes, so a read changes nothing that the file
    // holds.
    EXPECT_EQ(Write(song.m_pFirstMeasure, 97, 19, 1), bytes);
    // Only the test's own chain is freed here; the chain that was read belongs to song.
    FreeMeasureChain(first);
}

// What an importer does: build a song with the model operations and note rules, save it with the
// file writer and read it back, with no document, sequencer or MIDI device anywhere.
TEST(SongFile, ASongIsBuiltSavedAndReadBackOnItsOwn) {
    CSong song;
    AppendMeasure(song);
    song.m_pFirstMeasure->beatCount = 3;
    AppendMeasure(song);
    song.m_nTempo = 84;
    song.m_nProgram = 6;
    song.m_nOctaveShift = -1;
    NoteRec* pNote = InsertNote(song, song.m_pFirstMeasure, 0, 200, 72, 1);
    pNote->finger = 3;
    InsertNote(song, FindMeasure(song, 2), 72, 400, 144, 0)->finger = 1;

    // The song goes through a real file in a scratch directory, so the file write and read helpers
    // are covered as well.
    const ScratchDir dir("melvora-song");
    CArchiveWriter ar;
    WriteSongFile(ar, song);
    std::string strError;
    // WriteFileAtomically returns 0 on success; otherwise strError holds a message, which the
    // failure prints.
    ASSERT_EQ(WriteFileAtomically(dir.File("built.mvr"), ar.Bytes(), strError), 0) << strError;

    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadWholeFile(dir.File("built.mvr"), bytes, strError), FileReadResult::Ok);
    CSong back;
    ASSERT_EQ(ReadSongFile(bytes, back), SongReadResult::Ok);
    EXPECT_EQ(back.m_nTempo, 84);
    EXPECT_EQ(back.m_nProgram, 6);
    EXPECT_EQ(back.m_nOctaveShift, -1);
    EXPECT_EQ(CountMeasures(back), 2);
    EXPECT_EQ(back.m_pFirstMeasure->beatCount, 3);
    EXPECT_EQ(back.m_pFirstMeasure->next->beatCount, 3) << "appended measures copy the last";
    const NoteRec* a = back.m_pFirstMeasure->firstNote;
    ASSERT_NE(a, nullptr);
    // The pitch is whatever InsertNote set for the first note, so it is compared with pNote rather
    // than with a fixed number.
    EXPECT_EQ(a->pitch, pNote->pitch);
    EXPECT_EQ(a->accidental, 1);
    EXPECT_EQ(a->finger, 3);
    const NoteRec* b = FindMeasure(back, 2)->firstNote;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->onset, 72);
    EXPECT_EQ(b->length, 144);
    // The test never set a hand; hand 1 for this note comes from InsertNote.
    EXPECT_EQ(b->hand, 1);

    // Moving a song hands its measures over; the emptied one frees nothing twice.
    CSong moved = std::move(back);
    EXPECT_EQ(back.m_pFirstMeasure, nullptr);
    EXPECT_EQ(CountAllNotes(moved), 2);
}

// 300 = 0x012C takes the escaped form 0xFF followed by 16 bits (FF 2C 01); 70000 = 0x00011170 is
// too long for 16 bits and takes FF FF FF followed by 32 bits.
TEST(SongFile, LongHeaderStringsUseTheEscapedLengthForms) {
    CArchiveWriter w;
    const std::string s300(300, 'x');
    const std::string s70000(70000, 'y');
    w.WriteString(s300);
    w.WriteString(s70000);
    const std::vector<uint8_t>& b = w.Bytes();
    EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 3)),
              (std::vector<uint8_t>{0xFF, 0x2C, 0x01}));
    const size_t second = 3 + 300;
    // The second string starts after the first string's 3 length bytes and 300 characters.
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + second, b.begin() + second + 7)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));
    CArchiveReader r(b);
    EXPECT_EQ(r.ReadString(), s300);
    EXPECT_EQ(r.ReadString(), s70000);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.Failed());
}

// After the older header come six skipped four-byte values, and one more after the octave shift;
// each is -7, so a skipped value read as a field would show.
TEST(SongFile, LegacyLayoutIsConvertedToTheCurrentStaff) {
    Bytes f;
    f.Str("MVRA-SoundFileVersion0.90");
    for (int i = 0; i < 6; ++i) {
        f(-7, 4); // skipped
    }
    f(90, 4)(3, 4)(0, 4)(-7, 4)(1, 4);     // tempo, program, shift, skipped, one measure
    // Legacy measures have no clef byte, so they take 12 bytes, and the measure that is read gets
    // clef 0.
    f(1, 4)(4, 1)(3, 1)(1, 1)(1, 1)(2, 4); // measure 1, 3/4, one sharp, two notes
    for (int y : {100, 270}) {
        // A legacy note takes 26 bytes; the 0x55 patterns fill positions that none of hand, finger
        // or octaveUp takes its value from, as their expected values 0, 0 and 255 show.
        f(7, 4)(60, 1)(0x55, 1)(72, 2)(36, 2)(y, 2)(0x55, 1)(0x5555, 2)(0x555555, 3);
        f(2, 1)(-1, 1)(1, 1)(1, 1)(0x5555, 2)(-1, 1)(1, 1);
    }
    CSong song;
    ASSERT_EQ(ReadSongFile(f.v, song), SongReadResult::Ok);
    // The older header sets the legacy flag.
    EXPECT_EQ(song.m_bLegacyFile, 1);
    EXPECT_EQ(song.m_nTempo, 90);
    EXPECT_EQ(song.m_nProgram, 3);
    const MeasureRec* m = song.m_pFirstMeasure;
    EXPECT_EQ(m->beatCount, 3);
    EXPECT_EQ(m->keyKind, 1);
    EXPECT_EQ(m->clef, 0);
    const NoteRec* n = m->firstNote;
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->next, nullptr);
    // The staff position is converted, not copied: legacy staffY 100 reads as 120, and 270 reads
    // as 410.
    EXPECT_EQ(n->staffY, 120);
    EXPECT_EQ(n->next->staffY, 410);
    EXPECT_EQ(n->pitch, 60);
    EXPECT_EQ(n->length, 72);
    EXPECT_EQ(n->onset, 36);
    EXPECT_EQ(n->hand, 0);
    EXPECT_EQ(n->finger, 0);
    EXPECT_EQ(n->octaveUp, 255);
    EXPECT_EQ(n->linkNo, 2);
    EXPECT_EQ(n->glideNo, -1);
    EXPECT_EQ(n->halfSpeed, 1);
    EXPECT_EQ(n->staccato, 1);
    EXPECT_EQ(n->reserved, -1);
    EXPECT_EQ(n->accidental, 1);
}

// Two measures with one note each give 26 + 16 + 2 × (13 + 20) = 108 bytes; every prefix, from
// empty up to one byte short, must fail.
TEST(SongFile, EveryCutOfAFileIsTruncatedOrUnknown) {
    MeasureRec* first = NewMeasure(nullptr);
    AddNote(first);
    AddNote(NewMeasure(first));
    const std::vector<uint8_t> bytes = Write(first);
    FreeMeasureChain(first);
    for (size_t n = 0; n < bytes.size(); ++n) {
        CSong song;
        // The span covers only the first n bytes, so the reader cannot see the rest of the vector.
        const SongReadResult r = ReadSongFile(std::span<const uint8_t>(bytes.data(), n), song);
        // A cut inside the header string leaves a shorter, unknown header.
        const bool bInHeader = n < 26;
        EXPECT_TRUE(r == SongReadResult::Truncated ||
                    (bInHeader && r == SongReadResult::UnknownHeader))
            << "cut at " << n;
    }
}

// The good file is 75 bytes (header 26, song values 16, measure 13, note 20); each case overwrites
// a single field in a copy of it.
TEST(SongFile, DamagedValuesAndCountsAreRefused) {
    ChainGuard guard{NewMeasure(nullptr)};
    MeasureRec& m = *guard.p;
    NoteRec* n = AddNote(&m);
    n->pitch = 60;
    n->length = 72;
    const std::vector<uint8_t> good = Write(&m);
    {
        CSong song;
        ASSERT_EQ(ReadSongFile(good, song), SongReadResult::Ok);
    }
    struct Case {
        const char* what;
        size_t offset;
        int64_t value;
        int width;
        SongReadResult result;
    };
    // Byte offsets of the song values, the measure and the note in that file: 26, 26 + 16 and 42 +
    // 13.
    const size_t song = 26, measure = 42, note = 55;
    // Counts far too large for the data come back as Truncated, not Damaged: the reader does not
    // refuse such a count by itself but runs out of bytes first.
    const Case cases[] = {
        {"tempo 0", song, 0, 4, SongReadResult::Damaged},
        {"tempo too large", song, 60001, 4, SongReadResult::Damaged},
        {"program 128", song + 4, 128, 4, SongReadResult::Damaged},
        {"octave shift 2", song + 8, 2, 4, SongReadResult::Damaged},
        {"no measures", song + 12, 0, 4, SongReadResult::Damaged},
        {"negative measures", song + 12, -1, 4, SongReadResult::Damaged},
        {"two billion measures", song + 12, 0x7FFFFFFF, 4, SongReadResult::Truncated},
        {"beat unit 0", measure + 4, 0, 1, SongReadResult::Damaged},
        {"negative beat count", measure + 5, -3, 1, SongReadResult::Damaged},
        {"negative notes", measure + 9, -1, 4, SongReadResult::Damaged},
        {"two billion notes", measure + 9, 0x7FFFFFFF, 4, SongReadResult::Truncated},
        {"negative pitch", note + 4, -1, 1, SongReadResult::Damaged},
        {"negative length", note + 5, -72, 2, SongReadResult::Damaged},
        {"negative onset", note + 7, -1, 2, SongReadResult::Damaged},
        {"hand 2", note + 11, 2, 1, SongReadResult::Damaged},
        {"finger 6", note + 12, 6, 1, SongReadResult::Damaged},
        {"accidental 5", note + 19, 5, 1, SongReadResult::Damaged},
        {"other header", 1, 'X', 1, SongReadResult::UnknownHeader},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < c.width; ++i) {
            // The same little-endian writing as Bytes, at the field's offset in the copy; for
            // "other header", offset 1 is the first header character, just after the length byte.
            bytes[c.offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(c.value) >> (8 * i));
        }
        CSong s;
        EXPECT_EQ(ReadSongFile(bytes, s), c.result) << c.what;
    }
}

TEST(SongFile, MeasuresAreNumberedInFileOrder) {
    ChainGuard guard{NewMeasure(nullptr)};
    NewMeasure(NewMeasure(guard.p));
    guard.p->number = 0x7FFFFFFF; // would overflow where the measure bar adds one
    guard.p->next->number = 5;    // a repeated number makes a measure unreachable
    guard.p->next->next->number = 5;
    CSong song;
    // Stored numbers 0x7FFFFFFF, 5 and 5 come back as 1, 2 and 3, so after the round trip the
    // numbering follows the measures' order.
    ASSERT_EQ(ReadSongFile(Write(guard.p), song), SongReadResult::Ok);
    std::vector<int32_t> numbers;
    for (const MeasureRec* m = song.m_pFirstMeasure; m; m = m->next) {
        numbers.push_back(m->number);
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3}));
}

TEST(SongFile, SongsThatWouldCompileTooLargeAreRefused) {
    // Glissando notes long enough for a run over the whole keyboard: 254 key events each.
    auto glissandos = [](int count) {
        ChainGuard guard{NewMeasure(nullptr)};
        for (int i = 0; i < count; ++i) {
            NoteRec* n = AddNote(guard.p);
            n->pitch = i % 2 ? 127 : 0;
            n->length = 288;
            n->glideNo = 1;
        }
        return Write(guard.p);
    };
    // Integer division: fit glissandos stay within MAX_SONG_KEY_EVENTS, and with one more the 254
    // events per note go past it.
    const int64_t fit = MAX_SONG_KEY_EVENTS / 254;
    CSong song;
    EXPECT_EQ(ReadSongFile(glissandos(static_cast<int>(fit)), song), SongReadResult::Ok);
    EXPECT_EQ(ReadSongFile(glissandos(static_cast<int>(fit + 1)), song), SongReadResult::Damaged);

    // The same bounds for a song grown by editing: one more glissando note passes them.
    ASSERT_EQ(ReadSongFile(glissandos(static_cast<int>(fit)), song), SongReadResult::Ok);
    EXPECT_TRUE(SongWithinCompileBounds(song));
    // The extra note goes straight into the song that was read, as an edit would, and belongs to
    // that song.
    NoteRec* extra = AddNote(song.m_pFirstMeasure);
    extra->length = 288;
    extra->glideNo = 1;
    EXPECT_FALSE(SongWithinCompileBounds(song));

    // Too many measures, empty ones too.
    ChainGuard many{NewMeasure(nullptr)};
    MeasureRec* last = many.p;
    // A head plus MAX_SONG_MEASURES more makes one measure over the bound.
    for (int i = 1; i <= MAX_SONG_MEASURES; ++i) {
        last = NewMeasure(last);
    }
    EXPECT_EQ(ReadSongFile(Write(many.p), song), SongReadResult::Damaged);
    CSong grown;
    // Starting at the second measure leaves exactly MAX_SONG_MEASURES, which is still within the
    // bounds.
    grown.m_pFirstMeasure = many.p->next;
    EXPECT_TRUE(SongWithinCompileBounds(grown));
    grown.m_pFirstMeasure = many.p;
    EXPECT_FALSE(SongWithinCompileBounds(grown));
    grown.m_pFirstMeasure = nullptr; // the guard frees the measures
}

// The sample's bytes are the header string and then a body; once the header is taken off,
// ReadSongBody has to use up every remaining byte.
TEST(SampleSong, IsTheMinuetInGWithFingersOnEveryNote) {
    CArchiveReader ar(SampleSongBytes());
    EXPECT_EQ(ar.ReadString(), g_strFileHeader);
    CSong song;
    ASSERT_EQ(ReadSongBody(ar, false, song), SongReadResult::Ok);
    EXPECT_TRUE(ar.AtEnd());
    EXPECT_EQ(CountMeasures(song), SAMPLE_SONG_MEASURE_COUNT);
    EXPECT_EQ(CountMeasures(song), 32);
    EXPECT_EQ(CountAllNotes(song), SAMPLE_SONG_NOTE_COUNT);
    EXPECT_EQ(song.m_nOctaveShift, 0);

    // Opening of both hands, in the order of the file (onset, then pitch):
    // right hand D5 G4 A4 B4 C5 | D5 G4 G4, left hand G3+B3+D4 A3 | B3.
    struct Expected {
        int onset, pitch, length, hand;
    };
    // Listed hand by hand, not in file order; they are sorted by onset and then pitch before
    // comparing. Measure 1's chord is the three hand-1 notes at onset 0.
    const std::vector<std::vector<Expected>> opening = {
        {{0, 55, 144, 1},
         {0, 59, 144, 1},
         {0, 62, 144, 1},
         {0, 74, 72, 0},
         {72, 67, 36, 0},
         {144, 57, 72, 1},
         {108, 69, 36, 0},
         {144, 71, 36, 0},
         {180, 72, 36, 0}},
        {{0, 59, 216, 1}, {0, 74, 72, 0}, {72, 67, 72, 0}, {144, 67, 72, 0}},
    };
    const MeasureRec* m = song.m_pFirstMeasure;
    for (const auto& measure : opening) {
        std::vector<Expected> got;
        for (const NoteRec* n = m->firstNote; n; n = n->next) {
            got.push_back({n->onset, n->pitch, n->length, n->hand});
        }
        std::vector<Expected> want = measure;
        // stable_sort keeps the listed order for notes with the same onset and pitch.
        std::stable_sort(want.begin(), want.end(), [](const Expected& a, const Expected& b) {
            return a.onset != b.onset ? a.onset < b.onset : a.pitch < b.pitch;
        });
        ASSERT_EQ(got.size(), want.size()) << "measure " << m->number;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].onset, want[i].onset) << "measure " << m->number << " note " << i;
            EXPECT_EQ(got[i].pitch, want[i].pitch) << "measure " << m->number << " note " << i;
            EXPECT_EQ(got[i].length, want[i].length) << "measure " << m->number << " note " << i;
            EXPECT_EQ(got[i].hand, want[i].hand) << "measure " << m->number << " note " << i;
        }
        m = m->next;
    }

    // Every measure: 3/4 in G major, numbered in order, fingered, each hand in
    // its own staff, and pitches that the note rules derive from the staff.
    int number = 1;
    bool bothHands[2] = {};
    for (MeasureRec* p = song.m_pFirstMeasure; p; p = p->next, ++number) {
        EXPECT_EQ(p->number, number);
        EXPECT_EQ(p->beatUnit, 4);
        EXPECT_EQ(p->beatCount, 3);
        EXPECT_EQ(p->keyKind, 1);
        EXPECT_EQ(p->keyCount, 1);
        EXPECT_EQ(p->clef, 0);
        std::vector<int32_t> stored;
        for (const NoteRec* n = p->firstNote; n; n = n->next) {
            EXPECT_GE(n->finger, 1);
            EXPECT_LE(n->finger, 5);
            // The hand follows the staff row: staffY / 10 above 28 means hand 1, so 290 gives 29
            // and hand 1, and 289 gives 28 and hand 0.
            EXPECT_EQ(n->hand, n->staffY / 10 > 28 ? 1 : 0);
            bothHands[n->hand] = true;
            stored.push_back(n->pitch);
        }
        // DerivePitches overwrites this measure's pitches from the staff, so the stored pitches
        // are collected first and compared afterwards.
        DerivePitches(song, p);
        std::vector<int32_t> derived;
        for (const NoteRec* n = p->firstNote; n; n = n->next) {
            derived.push_back(n->pitch);
        }
        EXPECT_EQ(derived, stored) << "measure " << p->number;
    }
    // Both staves have to be used somewhere in the sample.
    EXPECT_TRUE(bothHands[0] && bothHands[1]);
}
