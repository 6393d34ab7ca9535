// melvora_artgen: draws the program's bitmaps and icon.
//
//   melvora_artgen RESOURCES_DIR [--preview DIR]
//
// writes RESOURCES_DIR/bitmaps/<id>.png for the keyboards (130, 133), the glyph sheet (131),
// the watermark tile (141), the tool-bar strips (128, 142-145) and the hint image (167), and
// RESOURCES_DIR/icons/melvora-<size>.png for the program icon. With --preview it also writes
// each picture enlarged (four or eight times) into DIR, for looking at the pixels.
//
// Fonts: IPAGothic (fonts-ipafont-gothic) for Japanese, FreeSerif (fonts-freefont-ttf) for
// the clefs, DejaVu (fonts-dejavu-core) for lettering.
#include "artgen.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace artgen {

// Exits the whole program with status 2 when the family is missing, so no picture is ever drawn in
// a substitute font; otherwise returns the family at an exact pixel size and the given weight,
// preferring antialiasing and full hinting.
QFont requireFont(const QString& family, int pixelSize, int weight) {
    if (!QFontDatabase::families().contains(family)) {
        std::fprintf(stderr, "melvora_artgen: font family \"%s\" is not installed\n",
                     qPrintable(family));
        std::exit(2);
    }
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Each string is one row of pixels starting at (x, y + row) and each character one pixel at x +
// col. '.' and ' ' leave the pixel as it is, and so does any character not in the palette. Rows
// may differ in length.
void blitPixels(QImage& image, int x, int y, std::initializer_list<const char*> rows,
                Palette palette) {
    int row = 0;
    for (const char* line : rows) {
        for (int col = 0; line[col] != '\0'; ++col) {
            const char c = line[col];
            if (c == '.' || c == ' ')
                continue;
            // Linear search; the first palette entry with a matching key wins.
            for (const auto& [key, colour] : palette) {
                if (key == c) {
                    image.setPixelColor(x + col, y + row, colour);
                    break;
                }
            }
        }
        ++row;
    }
}

} // namespace artgen

namespace {

// Returns false only when the full-size PNG cannot be written; the preview copy's result is not
// checked and does not affect the return value.
bool save(const QImage& image, const QString& path, const QString& previewDir) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "melvora_artgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    if (!previewDir.isEmpty()) {
        // Enlarged copy on a checkerboard, so that transparent pixels can be told apart.
        const int f = image.height() < 20 ? 8 : 4;
        QImage big(image.width() * f, image.height() * f, QImage::Format_RGB32);
        QPainter p(&big);
        // 8 x 8 squares alternate by the parity of (x + y) / 8; the square at x 8, y 0 gives 1 and
        // is purple, the one at 0, 0 is green.
        for (int y = 0; y < big.height(); y += 8)
            for (int x = 0; x < big.width(); x += 8)
                p.fillRect(x, y, 8, 8,
                           ((x + y) / 8) % 2 ? QColor(200, 170, 220) : QColor(170, 210, 200));
        // Stretches the picture over the whole board, so its transparent pixels show the squares
        // beneath.
        p.drawImage(big.rect(), image);
        p.end();
        // bitmaps/130.png, for example, becomes DIR/130-big.png.
        big.save(previewDir + "/" + QFileInfo(path).completeBaseName() + "-big.png", "PNG");
    }
    std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// A grand staff laid out the way the score view lays it out, with the signature glyphs copied
// from the sheet, so that clefs, digits and accidentals can be checked against the staff.
QImage scoreMock(const QImage& sheet) {
    QImage mock(560, 600, QImage::Format_RGB32);
    mock.fill(Qt::white);
    QPainter p(&mock);
    auto copy = [&](int sx, int sy, int w, int h, int dx, int dy) {
        p.drawImage(QPoint(dx, dy), sheet.copy(sx, sy, w, h));
    };
    // Digit n lies at index n: 22 x 35 cells in columns 39, 61 and 83 of the sheet, four to a
    // column.
    const QRect digit[10] = {{39, 0, 22, 35}, {39, 35, 22, 35}, {39, 70, 22, 35}, {39, 105, 22, 35},
                             {61, 0, 22, 35}, {61, 35, 22, 35}, {61, 70, 22, 35}, {61, 105, 22, 35},
                             {83, 0, 22, 35}, {83, 35, 22, 35}};
    // Vertical offsets, added to yb, of the seven key-signature accidentals; row 0 is used for
    // sharps and row 1 for flats, U on the upper staff and D on the lower.
    const int U[2][7] = {{0, 30, -10, 20, 50, 10, 40}, {0, -30, 10, -20, 20, -10, 30}};
    const int D[2][7] = {{260, 290, 250, 280, 310, 270, 300}, {260, 230, 270, 240, 280, 250, 290}};
    struct Case {
        int L, clefPair, keyKind, keyCount, beatCount, beatUnit;
    };
    // The first case is treble over bass with seven sharps in 3/4; the second uses clefPair 3,
    // seven flats and 12/8.
    for (const Case c : {Case{230, 0, 1, 7, 3, 4}, Case{500, 3, -1, 7, 12, 8}}) {
        const int T = 20;
        int xt = c.L - 25;
        // Only the last digit is drawn here; for 12 that is 2, and the 1 is added 22 pixels to its
        // left below.
        copy(digit[c.beatCount % 10].x(), digit[c.beatCount % 10].y(), 22, 35, xt, T + 127);
        copy(digit[c.beatCount % 10].x(), digit[c.beatCount % 10].y(), 22, 35, xt, T + 367);
        if (c.beatCount > 9) {
            xt -= 22;
            copy(39, 35, 22, 35, xt, T + 127);
            copy(39, 35, 22, 35, xt, T + 367);
        }
        // A two-digit top figure moves the lower figure right by 16 to centre it: for 12/8 at L
        // 500, xt ends at 453 and the 8 goes at 469.
        const int xd = c.beatCount < 10 ? xt : xt + 16;
        copy(digit[c.beatUnit].x(), digit[c.beatUnit].y(), 22, 35, xd, T + 167);
        copy(digit[c.beatUnit].x(), digit[c.beatUnit].y(), 22, 35, xd, T + 407);
        // Accidentals step 11 pixels and end 5 pixels before the time signature: seven of them
        // before xt 453 start at 371.
        const int xk = xt - 11 * c.keyCount - 5;
        // Bit 2 puts a bass clef on the upper staff and lowers its accidentals by 20; bit 1 puts a
        // treble clef on the lower staff and raises them by 20.
        const int du = (c.clefPair & 2) ? 20 : 0, dl = (c.clefPair & 1) ? -20 : 0;
        const bool sharp = c.keyKind == 1;
        const int yb = T + (sharp ? 98 : 126);
        for (int j = 0; j < 7; ++j) {
            // The first accidental is drawn whatever keyCount is; after it, keyCount limits how
            // many follow.
            if (j > 0 && c.keyCount <= j)
                break;
            const int k = sharp ? 0 : 1;
            copy(sharp ? 83 : 94, 70, sharp ? 11 : 12, 52, xk + 11 * j, yb + du + U[k][j]);
            copy(sharp ? 83 : 94, 70, sharp ? 11 : 12, 52, xk + 11 * j, yb + dl + D[k][j]);
        }
        // Clefs go 44 pixels left of the accidentals: the treble clef is 39 x 145 at sheet (0, 0),
        // the bass clef 39 x 66 at (106, 0).
        const int xc = xk - 44;
        const bool upperTreble = !(c.clefPair & 2), lowerBass = !(c.clefPair & 1);
        if (upperTreble)
            copy(0, 0, 39, 145, xc, T + 93);
        else
            copy(106, 0, 39, 66, xc, T + 123);
        if (lowerBass)
            copy(106, 0, 39, 66, xc, T + 363);
        else
            copy(0, 0, 39, 145, xc, T + 333);
        p.setPen(QPen(Qt::black, 3));
        // Drawn after the glyphs, so the lines lie over them: the upper staff at rows 144..224 and
        // the lower at 384..464, 20 apart.
        for (int i : {6, 7, 8, 9, 10, 18, 19, 20, 21, 22})
            p.drawLine(xc - 5, T + 4 + 20 * i, c.L + 30, T + 4 + 20 * i);
    }
    return mock;
}

// The keyboard assembled from the keyboard bitmap the way the keyboard display assembles it,
// on the watermark wall, with a few keys lit with finger digits.
QImage keyboardMock(int scale) {
    const QImage kb = artgen::drawKeyboard(scale);
    const QImage tile = artgen::drawWatermark();
    const int s = scale;
    QImage mock(800 * s + 20, 100 * s + 80, QImage::Format_RGB32);
    QPainter p(&mock);
    for (int y = 0; y < mock.height(); y += 30)
        for (int x = 0; x < mock.width(); x += 100)
            p.drawImage(x, y, tile);
    const int x0 = 10, y0 = 20;
    // Takes scale-1 coordinates for both source and destination and multiplies them by s; the
    // keyboard starts 10, 20 into the mock.
    auto copy = [&](int sx, int sy, int w, int h, int dx, int dy) {
        p.drawImage(QPoint(x0 + s * dx, y0 + s * dy), kb.copy(s * sx, s * sy, s * w, s * h));
    };
    copy(105, 0, 31, 100, 0, 0);
    // Octaves are 106 wide but placed 105 apart, so neighbouring borders overlap; the seventh ends
    // where C8 starts, at 30 + 7 * 105 = 765.
    for (int i = 0; i < 7; ++i)
        copy(0, 0, 106, 100, 30 + 105 * i, 0);
    copy(135, 0, 16, 100, 765, 0);
    copy(181, 0, 7, 8, 350, 107);
    const QPoint digit[2][5] = {{{167, 72}, {167, 86}, {175, 72}, {175, 86}, {181, 58}},
                                {{151, 72}, {151, 86}, {159, 72}, {159, 86}, {181, 44}}};
    // White keys are counted from A0 at index 0: the left piece's A inner column 106 lands at 1,
    // and all later keys follow every 15 pixels. Hand 1 takes the blue rows and digits, hand 0 the
    // green.
    auto white = [&](int k, int hand, int finger) {
        const int x = 1 + 15 * k;
        copy(151, hand ? 33 : 0, 14, 33, x, 66);
        copy(digit[hand][finger - 1].x(), digit[hand][finger - 1].y(), 8, 14, x + 3, 76);
    };
    auto black = [&](int b, int hand, int finger) {
        const int table[5] = {40, 57, 84, 101, 118};
        // Index 0 is A#0 (inner column 116 - 105 + 1 = 12); the rest repeat the octave's five
        // black keys every 105. For b = 16: table[0] + 105 * 3 = 355.
        const int x = b == 0 ? 12 : table[(b - 1) % 5] + 105 * ((b - 1) / 5);
        copy(hand ? 173 : 165, 0, 8, 64, x, 1);
        copy(digit[hand][finger - 1].x(), digit[hand][finger - 1].y(), 8, 14, x, 41);
    };
    white(16, 1, 5), white(18, 1, 3), white(20, 1, 1);
    white(23, 0, 1), white(25, 0, 3), white(27, 0, 5);
    black(0, 1, 2), black(16, 0, 2), black(17, 0, 4), black(35, 0, 1);
    return mock;
}

} // namespace

int main(int argc, char** argv) {
    // Runs without a display unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Accepts exactly RESOURCES_DIR, or RESOURCES_DIR followed by --preview DIR; anything else
    // exits with status 2.
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--preview")) {
        std::fprintf(stderr, "usage: melvora_artgen RESOURCES_DIR [--preview DIR]\n");
        return 2;
    }
    const QDir root(args[1]);
    const QString preview = args.size() == 4 ? args[3] : QString();
    if (!root.mkpath("bitmaps") || !root.mkpath("icons") ||
        (!preview.isEmpty() && !QDir().mkpath(preview))) {
        std::fprintf(stderr, "melvora_artgen: cannot create the output folders\n");
        return 1;
    }
    const QString bitmaps = root.filePath("bitmaps/");
    // Every picture is attempted even after a failure, and any failed save makes the exit status
    // 1; the mock pictures are not counted.
    bool ok = true;
    ok &= save(artgen::drawKeyboard(1), bitmaps + "130.png", preview);
    ok &= save(artgen::drawGlyphSheet(), bitmaps + "131.png", preview);
    if (!preview.isEmpty()) {
        keyboardMock(1).save(preview + "/keyboard-mock-1.png", "PNG");
        // Keeps a 900 x 280 part of the double-size mock, starting at x 500.
        keyboardMock(2).copy(500, 0, 900, 280).save(preview + "/keyboard-mock-2.png", "PNG");
    }
    if (!preview.isEmpty())
        scoreMock(artgen::drawGlyphSheet())
            .copy(60, 100, 480, 420)
            .scaled(960, 840)
            .save(preview + "/score-mock.png", "PNG");
    ok &= save(artgen::drawKeyboard(2), bitmaps + "133.png", preview);
    ok &= save(artgen::drawWatermark(), bitmaps + "141.png", preview);
    for (int id : {128, 142, 143, 144, 145})
        ok &= save(artgen::drawToolbarStrip(id), bitmaps + QString::number(id) + ".png", preview);
    ok &= save(artgen::drawHint(), bitmaps + "167.png", preview);
    // Each size goes through drawIcon, which switches layout at 32 pixels, so the 16-pixel icon
    // has three keys and no notes.
    for (int size : {16, 32, 48, 64, 128, 256})
        ok &= save(artgen::drawIcon(size), root.filePath(QString("icons/melvora-%1.png").arg(size)),
                   preview);
    return ok ? 0 : 1;
}
