// The score-edit display as it lands in the view's surface: layout, signatures, grid, note bars,
// carried and next-measure bars and the entry ruler.
#include "view/ScoreDrawing.h"
#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"
#include "ui/Texts.h"
#include "view/MelvoraView.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

class ScoreDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareTexts();
        m_view.resize(1000, 700);
    }
    MeasureRec& M() { return *m_doc.m_pCurMeasure; }
    const QImage& Paint() {
        m_view.InvalidateErase();
        return m_view.Surface();
    }
    // A note added straight to a measure (no entry rules).
    NoteRec* Add(MeasureRec& m, int onset, int staffY, int length) {
        auto* n = new NoteRec{};
        n->onset = onset;
        n->staffY = staffY;
        n->length = length;
        AppendNote(&m, n);
        return n;
    }
    // Whether the glyph of the sheet stands at (x, y), ignoring the rows the staff stubs cross.
    bool GlyphAt(int x, int y, QRect glyph) {
        const QImage sheet =
            QImage(QStringLiteral(":/bitmaps/131.png")).convertToFormat(QImage::Format_RGB32);
        const QImage& s = m_view.Surface();
        for (int j = 0; j < glyph.height(); ++j) {
            const int d = ((y + j - g_nScoreTop - 4) % 20 + 20) % 20;
            if (d == 0 || d == 1 || d == 19) {
                continue;
            }
            for (int i = 0; i < glyph.width(); ++i) {
                if (s.pixel(x + i, y + j) != sheet.pixel(glyph.x() + i, glyph.y() + j)) {
                    return false;
                }
            }
        }
        return true;
    }

    CMelvoraDoc m_doc;
    CMelvoraView m_view{&m_doc, nullptr};
};

const QRect kTreble(0, 0, 39, 145);
const QRect kBass(106, 0, 39, 66);
const QRect kSharpGlyph(83, 70, 11, 52);
QRect Digit(int d) {
    const int c = d / 4;
    return {39 + 22 * c, 35 * (d - 4 * c), 22, 35};
}

} // namespace

TEST_F(ScoreDrawingTest, LayoutOfA44MeasureIn1000x700) {
    const QImage& s = Paint();
    EXPECT_EQ(g_nScoreLeft, 376);
    EXPECT_EQ(g_nScoreTop, 88);
    EXPECT_EQ(g_nScoreBottom, 668);
    // Guide line 0 from 376 up to 664 (its end is the last 72-tick grid line, grey).
    EXPECT_EQ(s.pixel(376, 92), kBlack);
    EXPECT_EQ(s.pixel(663, 92), kBlack);
    EXPECT_EQ(s.pixel(664, 92), qRgb(128, 128, 128));
    EXPECT_EQ(s.pixel(375, 92), kWhite);
    // The staves, three pixels thick, at y 212 ... 292 and 452 ... 532.
    for (int y : {212, 232, 252, 272, 292, 452, 472, 492, 512, 532}) {
        for (int dy : {-1, 0, 1}) {
            EXPECT_EQ(s.pixel(500, y + dy), kBlack) << y << " " << dy;
        }
        EXPECT_NE(s.pixel(500, y + 2), kBlack) << y;
    }
    // Time signature 4/4 at x 351, over both staves; treble and bass clefs at L - 74.
    EXPECT_TRUE(GlyphAt(351, 88 + 127, Digit(4)));
    EXPECT_TRUE(GlyphAt(351, 88 + 167, Digit(4)));
    EXPECT_TRUE(GlyphAt(351, 88 + 407, Digit(4)));
    EXPECT_TRUE(GlyphAt(376 - 74, 88 + 93, kTreble));
    EXPECT_TRUE(GlyphAt(376 - 74, 88 + 363, kBass));
    // Ruler frame (371, 52) - (670, 83), 3 pixels wide; the default preview bar, 72 pixels of
    // bright green outlined in black.
    for (QPoint p : {QPoint(371, 60), QPoint(670, 60), QPoint(500, 52), QPoint(500, 83),
                     QPoint(370, 51), QPoint(671, 84)}) {
        EXPECT_EQ(s.pixel(p), qRgb(0, 255, 255)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(s.pixel(376, 63), kBlack);
    EXPECT_EQ(s.pixel(380, 66), qRgb(0, 255, 0));
    EXPECT_EQ(s.pixel(447, 66), kBlack);
    EXPECT_NE(s.pixel(448, 66), qRgb(0, 255, 0));
    // The accidental label stands left of the ruler.
    bool bInk = false;
    for (int x = 316; x < 364; ++x) {
        bInk |= qGray(s.pixel(x, 68)) < 128 || qGray(s.pixel(x, 70)) < 128;
    }
    EXPECT_TRUE(bInk);
}

TEST_F(ScoreDrawingTest, MeasureWidthMovesTheSignatures) {
    const struct { int unit, count, left; } cases[] = {{4, 3, 412}, {8, 12, 304}};
    for (const auto& c : cases) {
        M().beatUnit = c.unit;
        M().beatCount = c.count;
        Paint();
        EXPECT_EQ(g_nScoreLeft, c.left);
    }
    // 12/8: 2 at L - 25, 1 at L - 47, the 8 at L - 31; clefs 22 pixels further left.
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    EXPECT_TRUE(GlyphAt(L - 25, T + 127, Digit(2)));
    EXPECT_TRUE(GlyphAt(L - 47, T + 367, Digit(1)));
    EXPECT_TRUE(GlyphAt(L - 31, T + 407, Digit(8)));
    EXPECT_TRUE(GlyphAt(L - 96, T + 93, kTreble));
}

TEST_F(ScoreDrawingTest, TimeSignaturesWithTwoDigitUnitsAndThreeDigitCounts) {
    // Each number's digits left to right; the longer number ends at L - 25, the shorter stands
    // centred at it.
    struct Glyph {
        int dx, y, digit;
    };
    const struct {
        int unit, count;
        std::vector<Glyph> glyphs;
    } cases[] = {
        {16, 5, {{-31, 127, 5}, {-31, 367, 5}, {-47, 167, 1}, {-25, 167, 6}, {-25, 407, 6}}},
        {32, 3, {{-31, 127, 3}, {-47, 407, 3}, {-25, 407, 2}}},
        {32, 100, {{-69, 127, 1}, {-47, 127, 0}, {-25, 367, 0}, {-53, 167, 3}, {-31, 407, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.unit));
        M().beatUnit = c.unit;
        M().beatCount = c.count;
        Paint();
        for (const Glyph& g : c.glyphs) {
            EXPECT_TRUE(GlyphAt(g_nScoreLeft + g.dx, g_nScoreTop + g.y, Digit(g.digit)))
                << g.dx << " " << g.y << " " << g.digit;
        }
    }
}

TEST_F(ScoreDrawingTest, KeySignatureFollowsTheClefPair) {
    M().keyKind = 1;
    M().keyCount = 2;
    const struct {
        uint8_t clef;
        int up, low; // y of the first sharp relative to T on each staff
        QRect upperClef, lowerClef;
        int upperClefY, lowerClefY;
    } cases[] = {
        {0, 98, 358, kTreble, kBass, 93, 363},
        {3, 118, 338, kBass, kTreble, 123, 333},
    };
    for (const auto& c : cases) {
        M().clef = c.clef;
        Paint();
        const int L = g_nScoreLeft;
        const int T = g_nScoreTop;
        EXPECT_TRUE(GlyphAt(L - 52, T + c.up, kSharpGlyph)) << int(c.clef);
        EXPECT_TRUE(GlyphAt(L - 41, T + c.up + 30, kSharpGlyph)) << int(c.clef);
        EXPECT_TRUE(GlyphAt(L - 52, T + c.low, kSharpGlyph)) << int(c.clef);
        EXPECT_TRUE(GlyphAt(L - 41, T + c.low + 30, kSharpGlyph)) << int(c.clef);
        EXPECT_TRUE(GlyphAt(L - 96, T + c.upperClefY, c.upperClef)) << int(c.clef);
        EXPECT_TRUE(GlyphAt(L - 96, T + c.lowerClefY, c.lowerClef)) << int(c.clef);
    }
}

TEST_F(ScoreDrawingTest, NoteBarsColoursAndHatching) {
    // One note per length on its own row, each in a link chain; the last one also glides.
    const struct { int length, strokes; } cases[] = {{3, 0}, {6, 1}, {9, 1}, {72, 17}};
    int row = 10;
    for (const auto& c : cases) {
        Add(M(), 0, row, c.length)->linkNo = 1;
        row += 20;
    }
    NoteRec* pGlide = Add(M(), 100, 10, 40);
    pGlide->glideNo = 1;
    pGlide->accidental = -1;
    NoteRec* pSharp = Add(M(), 150, 10, 20);
    pSharp->accidental = 1;
    NoteRec* pPicked = Add(M(), 180, 10, 20);
    pPicked->accidental = 10;
    pPicked->selected = 1;
    Add(M(), 210, 10, 20)->accidental = 10;
    const QImage& s = Paint();
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    row = 10;
    for (const auto& c : cases) {
        int strokes = 0;
        for (int x = L + 1; x < L + c.length - 1; ++x) {
            strokes += s.pixel(x, T + row + 4) == kBlack;
        }
        EXPECT_EQ(strokes, c.strokes) << c.length;
        EXPECT_EQ(s.pixel(L, T + row + 4), kBlack) << c.length; // left outline
        row += 20;
    }
    // Glissando: strokes at y1 + 4 from x1 + 2 to x2 - 3, in a green (flat) bar.
    EXPECT_EQ(s.pixel(L + 101, T + 14), qRgb(0, 192, 0));
    EXPECT_EQ(s.pixel(L + 102, T + 14), kBlack);
    EXPECT_EQ(s.pixel(L + 137, T + 14), kBlack);
    EXPECT_EQ(s.pixel(L + 138, T + 14), qRgb(0, 192, 0));
    EXPECT_EQ(s.pixel(L + 110, T + 13), qRgb(0, 192, 0));
    EXPECT_EQ(s.pixel(L + 160, T + 13), qRgb(0, 255, 255));
    EXPECT_EQ(s.pixel(L + 190, T + 13), qRgb(0, 0, 255));
    EXPECT_EQ(s.pixel(L + 220, T + 13), qRgb(255, 255, 0));
}

TEST_F(ScoreDrawingTest, CarriedAndNextMeasureBars) {
    AppendMeasure(m_doc.m_song);
    AppendMeasure(m_doc.m_song);
    MeasureRec* pFirst = m_doc.m_song.m_pFirstMeasure;
    MeasureRec* pSecond = pFirst->next;
    Add(*pFirst, 270, 100, 36);
    Add(*pSecond->next, 0, 120, 144);
    m_doc.m_pCurMeasure = pSecond;
    const QImage& s = Paint();
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    // 18 pixels at the start of the measure, without a left outline.
    for (int y = T + 101; y <= T + 107; ++y) {
        EXPECT_EQ(s.pixel(L, y), qRgb(0, 255, 0)) << y;
    }
    EXPECT_EQ(s.pixel(L, T + 100), kBlack);
    EXPECT_EQ(s.pixel(L + 17, T + 103), kBlack);
    EXPECT_NE(s.pixel(L + 18, T + 103), kBlack);

    // The next measure's note, previewed cut 72 pixels past the bar line, without a right end.
    QImage image = s;
    QPainter dc(&image);
    QRect painted;
    EXPECT_EQ(DrawNextMeasureNoteBar(dc, *pSecond->next->firstNote, &painted), 1);
    EXPECT_EQ(DrawNextMeasureNoteBar(dc, *pFirst->firstNote), 0); // no measure before it
    dc.end();
    const int x0 = L + 288;
    EXPECT_EQ(image.pixel(x0, T + 124), kBlack);
    EXPECT_EQ(image.pixel(x0 + 1, T + 124), qRgb(232, 232, 232));
    for (int y = T + 121; y <= T + 127; ++y) {
        EXPECT_EQ(image.pixel(x0 + 71, y), qRgb(232, 232, 232)) << y;
    }
    EXPECT_EQ(image.pixel(x0 + 73, T + 123), kWhite);
    EXPECT_TRUE(painted.contains(x0 + 71, T + 128));
}

TEST_F(ScoreDrawingTest, GridLevelsWithAndWithoutTriplets) {
    // y between guide lines 0 and 1, and inside the ruler.
    const struct {
        int triplet, sum, length;
        std::vector<std::pair<int, QRgb>> expected; // tick, colour
    } cases[] = {
        {0, 72, 72, {{9, 0xFFEFEFEF}, {18, 0xFFDFDFDF}, {36, 0xFFC0C0C0}, {72, 0xFF808080}}},
        {1, 72, 24, {{24, 0xFFEFEFEF}, {18, kWhite}, {36, kWhite}, {72, 0xFF808080}, {9, kWhite}}},
        {1, 9, 3, {{6, 0xFFEFEFEF}, {18, 0xFFDFDFDF}, {3, kWhite}, {9, kWhite}}},
    };
    for (const auto& c : cases) {
        m_doc.m_bTriplet = c.triplet;
        m_doc.m_nEntrySum = c.sum;
        m_doc.m_nEntryLength = c.length;
        const QImage& s = Paint();
        for (auto [tick, colour] : c.expected) {
            EXPECT_EQ(s.pixel(g_nScoreLeft + tick, g_nScoreTop + 14), colour)
                << c.length << "@" << tick;
            EXPECT_EQ(s.pixel(g_nScoreLeft + tick, g_nScoreTop - 30), colour)
                << c.length << "@" << tick;
        }
    }
}

TEST_F(ScoreDrawingTest, ClearedToolsShowNoPreview) {
    m_doc.m_nEntrySum = 0;
    m_doc.m_nEntryLength = 0;
    const QImage& s = Paint();
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    EXPECT_EQ(s.pixel(L + 4, T - 20), kWhite);
    EXPECT_EQ(s.pixel(L, T - 20), 0xFF808080u);
    for (int x = L - 60; x < L - 8; ++x) {
        ASSERT_EQ(s.pixel(x, T - 20), kWhite) << x;
    }
}
