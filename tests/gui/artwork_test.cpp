// The compiled-in artwork: sizes, and the fixed regions that the score and keyboard drawing
// copy from the bitmaps.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

namespace {

QImage load(const QString& path) {
    QImage image(path);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// True when the w x h block at (ax, ay) of a equals the one at (bx, by) of b.
bool sameBlock(const QImage& a, int ax, int ay, const QImage& b, int bx, int by, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.pixel(ax + x, ay + y) != b.pixel(bx + x, by + y))
                return false;
    return true;
}

bool greenDominates(QColor c) {
    return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
}
bool blueDominates(QColor c) {
    return c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
}

TEST(Artwork, EveryResourceHasItsSize) {
    const struct {
        const char* path;
        int w, h;
    } cases[] = {
        {":/bitmaps/128.png", 80, 15},      {":/bitmaps/130.png", 189, 100},
        {":/bitmaps/131.png", 145, 145},    {":/bitmaps/133.png", 378, 200},
        {":/bitmaps/141.png", 100, 30},     {":/bitmaps/142.png", 96, 15},
        {":/bitmaps/143.png", 80, 15},      {":/bitmaps/144.png", 80, 15},
        {":/bitmaps/145.png", 176, 15},     {":/bitmaps/167.png", 180, 35},
        {":/icons/melvora.png", 256, 256},  {":/icons/melvora-16.png", 16, 16},
        {":/icons/melvora-32.png", 32, 32}, {":/icons/melvora-48.png", 48, 48},
        {":/icons/melvora-64.png", 64, 64}, {":/icons/melvora-128.png", 128, 128},
    };
    for (const auto& c : cases) {
        const QImage image(c.path);
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_EQ(image.size(), QSize(c.w, c.h)) << c.path;
    }
}

class KeyboardBitmap : public ::testing::TestWithParam<int> {};

// Erasing a highlight copies the plain key parts back, so every key of the picture must carry
// exactly those parts; the lit parts and the finger digits must be in the hand colours and
// the digits' ground must match the lit part they are copied onto.
TEST_P(KeyboardBitmap, RegionsMatchTheKeyboardDrawing) {
    const int s = GetParam();
    const QImage kb = load(s == 1 ? ":/bitmaps/130.png" : ":/bitmaps/133.png");
    ASSERT_EQ(kb.size(), QSize(189 * s, 100 * s));
    auto at = [&](int x, int y) { return kb.pixelColor(s * x, s * y); };

    // Borders: one-pixel black lines between the white keys, black-key outlines.
    for (int x : {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150})
        for (int y : {70, 98})
            EXPECT_EQ(at(x, y), QColor(Qt::black)) << "border x " << x << " y " << y;
    for (int x : {9, 18, 26, 35, 53, 62, 70, 79, 87, 96, 116, 125})
        EXPECT_EQ(at(x, 30), QColor(Qt::black)) << "black-key border x " << x;

    // Plain parts: every white key's lower part and every black key's inside are the same.
    for (int x : {16, 31, 46, 61, 76, 91, 106, 121, 136})
        EXPECT_TRUE(sameBlock(kb, s * 1, s * 66, kb, s * x, s * 66, s * 14, s * 33))
            << "white key at " << x;
    for (int x : {27, 54, 71, 88, 117})
        EXPECT_TRUE(sameBlock(kb, s * 10, s * 1, kb, s * x, s * 1, s * 8, s * 64))
            << "black key at " << x;
    EXPECT_GT(at(5, 80).lightness(), 200);
    EXPECT_LT(at(13, 30).lightness(), 80);

    // Lit parts: right hand green, left hand blue.
    EXPECT_TRUE(greenDominates(at(155, 15)));
    EXPECT_TRUE(blueDominates(at(155, 45)));
    EXPECT_TRUE(greenDominates(at(168, 30)));
    EXPECT_TRUE(blueDominates(at(176, 30)));
    EXPECT_TRUE(blueDominates(at(184, 5))); // middle-C marker

    // Finger digits: ground equal to the lit part where the digit lands, ink in the digit.
    const QPoint digits[2][5] = {{{167, 72}, {167, 86}, {175, 72}, {175, 86}, {181, 58}},
                                 {{151, 72}, {151, 86}, {159, 72}, {159, 86}, {181, 44}}};
    for (int hand = 0; hand < 2; ++hand) {
        const QColor litWhite = at(151 + 3, hand * 33 + 10);
        const QColor litBlack = at(hand ? 173 : 165, 40);
        for (int f = 0; f < 5; ++f) {
            const QPoint d = digits[hand][f];
            for (const QPoint corner : {QPoint(0, 0), QPoint(7, 0), QPoint(0, 13), QPoint(7, 13)}) {
                const QColor ground =
                    kb.pixelColor(s * (d.x() + corner.x()) + (s - 1) * (corner.x() / 7),
                                  s * (d.y() + corner.y()) + (s - 1) * (corner.y() / 13));
                EXPECT_EQ(ground, litWhite) << "hand " << hand << " finger " << f + 1;
                EXPECT_EQ(ground, litBlack) << "hand " << hand << " finger " << f + 1;
            }
            int ink = 0;
            for (int y = 0; y < 14 * s; ++y)
                for (int x = 0; x < 8 * s; ++x) {
                    const QColor c = kb.pixelColor(s * d.x() + x, s * d.y() + y);
                    ink += hand == 0 ? c.lightness() < 60 : c.lightness() > 220;
                }
            EXPECT_GT(ink, 8 * s * s) << "hand " << hand << " finger " << f + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, KeyboardBitmap, ::testing::Values(1, 2),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

// The double-size keyboard is the normal one at double size; only the lettering (digits and
// marker) is drawn finer.
TEST(Artwork, DoubleSizeKeyboardIsTheNormalOneDoubled) {
    const QImage one = load(":/bitmaps/130.png");
    const QImage two = load(":/bitmaps/133.png");
    const QRect finer[] = {{151, 72, 32, 28}, {181, 0, 8, 72}};
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 378; ++x) {
            const QPoint p(x / 2, y / 2);
            if (finer[0].contains(p) || finer[1].contains(p))
                continue;
            differing += two.pixel(x, y) != one.pixel(p);
        }
    EXPECT_EQ(differing, 0);
}

TEST(Artwork, GlyphSheetHasEveryGlyphOnWhite) {
    const QImage sheet = load(":/bitmaps/131.png");
    const QRect glyphs[] = {
        {0, 0, 39, 145},   {106, 0, 39, 66}, {39, 0, 22, 35},  {39, 35, 22, 35}, {39, 70, 22, 35},
        {39, 105, 22, 35}, {61, 0, 22, 35},  {61, 35, 22, 35}, {61, 70, 22, 35}, {61, 105, 22, 35},
        {83, 0, 22, 35},   {83, 35, 22, 35}, {83, 70, 11, 52}, {94, 70, 12, 52},
    };
    int inkOutside = 0;
    for (int y = 0; y < 145; ++y)
        for (int x = 0; x < 145; ++x) {
            bool inside = false;
            for (const QRect& r : glyphs)
                inside |= r.contains(x, y);
            inkOutside += !inside && sheet.pixel(x, y) != qRgb(255, 255, 255);
        }
    EXPECT_EQ(inkOutside, 0);
    for (const QRect& r : glyphs) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += qGray(sheet.pixel(x, y)) < 64;
        EXPECT_GT(ink, 20) << r.x() << "," << r.y();
        EXPECT_EQ(sheet.pixel(r.topLeft()), qRgb(255, 255, 255)) << r.x() << "," << r.y();
    }
}

TEST(Artwork, ToolBarCellsAreDrawnOnTransparentGround) {
    const struct {
        const char* path;
        int cells;
    } strips[] = {{":/bitmaps/128.png", 5},
                  {":/bitmaps/142.png", 6},
                  {":/bitmaps/143.png", 5},
                  {":/bitmaps/144.png", 5},
                  {":/bitmaps/145.png", 11}};
    for (const auto& strip : strips) {
        const QImage image = load(strip.path);
        for (int c = 0; c < strip.cells; ++c) {
            int opaque = 0;
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 16; ++x)
                    opaque += qAlpha(image.pixel(16 * c + x, y)) == 255;
            EXPECT_GT(opaque, 10) << strip.path << " cell " << c;
            EXPECT_LT(opaque, 16 * 15) << strip.path << " cell " << c;
        }
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << strip.path;
    }
    // The accidental tools are filled with the note-bar colours of their accidentals.
    const QImage entry = load(":/bitmaps/145.png");
    const QRgb fills[] = {qRgb(0, 255, 255), qRgb(0, 192, 0), qRgb(255, 255, 0), qRgb(0, 255, 0)};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(entry.pixel(16 * c + 2, 12), fills[c]) << "accidental tool " << c;
}

TEST(Artwork, HintShowsTheScoreEditButton) {
    const QImage hint = load(":/bitmaps/167.png");
    const QImage button = load(":/bitmaps/142.png").copy(5 * 16, 0, 16, 15);
    bool found = false;
    for (int y = 0; y + 15 <= hint.height() && !found; ++y)
        for (int x = 0; x + 16 <= hint.width() && !found; ++x) {
            bool match = true;
            for (int j = 0; j < 15 && match; ++j)
                for (int i = 0; i < 16 && match; ++i) {
                    const QRgb b = button.pixel(i, j);
                    match = qAlpha(b) == 0 || b == hint.pixel(x + i, y + j);
                }
            found = match;
        }
    EXPECT_TRUE(found);
    EXPECT_GT(QColor(hint.pixel(2, 2)).lightness(), 200); // pale ground
}

TEST(Artwork, WatermarkIsPaleAndLettered) {
    const QImage tile = load(":/bitmaps/141.png");
    int lettered = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            EXPECT_GT(QColor(tile.pixel(x, y)).lightness(), 190);
            lettered += tile.pixel(x, y) != tile.pixel(0, 0);
        }
    EXPECT_GT(lettered, 50);
}

} // namespace
