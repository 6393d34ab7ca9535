// Tool-bar strips 128 (the standard file tool bar) and 142-145: one 16 x 15 cell per button, left
// to right in the order of the buttons on their tool bar, on a transparent ground so that any
// tool-bar style shows through (Qt derives the disabled look from the alpha channel).
//
//   128  new, open, save, about, context help                           (57600-57669)
//   142  play, play range, play list, stop, magnifier, score editing     (250-255)
//   143  clefs, key signature, time signature, tempo, instrument         (256-260)
//   144  delete, insert, copy, move measures, next-measure preview       (261-265)
//   145  accidentals sharp/flat/natural/none, clear, +2 +4 +8 +16 +32, triplet (266-276)
//
// Pixel drawn, so that the small pictures stay sharp; the clefs are the music font's, reduced.
#include "artgen.h"

#include <QPainter>
#include <cstring>

namespace artgen {
namespace {

const QColor kInk(0, 0, 0);
const QColor kText(0, 40, 150);
const QColor kPaperEdge(104, 104, 112);
const QColor kPaper(255, 255, 255);
const QColor kPaperLine(150, 170, 200);
const QColor kPlayOutline(0, 110, 0);
const QColor kPlayFill(24, 184, 24);
const QColor kPlayLight(150, 236, 150);

const Palette kCommon = {
    {'k', kInk},
    {'t', kText},
    {'d', QColor(72, 72, 80)},
    {'g', QColor(140, 140, 148)},
    {'l', QColor(200, 200, 208)},
    {'w', QColor(255, 255, 255)},
    {'G', kPlayOutline},
    {'h', kPlayFill},
    {'H', kPlayLight},
    {'r', QColor(224, 24, 24)},
    {'R', QColor(150, 0, 0)},
    {'b', QColor(24, 72, 200)},
    {'B', QColor(110, 160, 250)},
    {'x', QColor(196, 228, 255)},
    {'y', QColor(255, 220, 0)},
    {'o', QColor(200, 130, 0)},
    {'m', kPaperEdge},
    {'p', kPaper},
    {'q', kPaperLine},
    {'s', QColor(110, 110, 124)},
    {'S', QColor(170, 170, 184)},
    {'n', QColor(120, 72, 24)},
    {'v', QColor(255, 236, 150)},
    {'c', QColor(255, 255, 255)},
};

QImage blankCell() {
    QImage cell(16, 15, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    return cell;
}

void put(QImage& cell, int x, int y, std::initializer_list<const char*> rows) {
    blitPixels(cell, x, y, rows, kCommon);
}

void fillRect(QImage& cell, int x, int y, int w, int h, QColor colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            cell.setPixelColor(i, j, colour);
}

// A sheet of paper with a folded corner; lines draws two rows of faint staff lines on it.
void page(QImage& cell, int x, int y, int w, int h, bool lines = true) {
    fillRect(cell, x, y, w, h, kPaperEdge);
    fillRect(cell, x + 1, y + 1, w - 2, h - 2, kPaper);
    // Folded corner, 3 pixels.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j)
            cell.setPixelColor(x + w - 3 + i, y + j, Qt::transparent);
    cell.setPixelColor(x + w - 4, y + 1, kPaperEdge);
    cell.setPixelColor(x + w - 4, y + 2, kPaperEdge);
    cell.setPixelColor(x + w - 4, y + 3, kPaperEdge);
    cell.setPixelColor(x + w - 3, y + 3, kPaperEdge);
    cell.setPixelColor(x + w - 2, y + 3, kPaperEdge);
    cell.setPixelColor(x + w - 3, y + 1, kPaperEdge);
    cell.setPixelColor(x + w - 2, y + 2, kPaperEdge);
    cell.setPixelColor(x + w - 3, y + 2, QColor(226, 226, 232));
    if (lines)
        for (int j = y + 5; j < y + h - 2; j += 2)
            fillRect(cell, x + 2, j, w - 4, 1, kPaperLine);
}

// A play triangle pointing right: left column x, rows y .. y + 2 * half, the row at distance d
// from the middle row reaching reach[d] pixels right of x (reach[half] is 0). A pixel is
// outline when it lies on the left edge, at the row's end, or beyond the reach of the next row
// outwards (the steps of the slanted sides); inside, the column next to the left edge is lit.
void playTriangle(QImage& cell, int x, int y, int half, const int* reach) {
    for (int r = 0; r <= 2 * half; ++r) {
        const int d = r > half ? r - half : half - r;
        const int outer = d < half ? x + reach[d + 1] : x - 1;
        for (int i = x; i <= x + reach[d]; ++i) {
            const bool edge = i == x || i == x + reach[d] || i > outer;
            cell.setPixelColor(i, y + r,
                               edge ? kPlayOutline : (i == x + 1 ? kPlayLight : kPlayFill));
        }
    }
}

// Small clefs for the buttons: the treble clef's curl rounds row 9 of its 15 rows (the G line
// of a staff on rows 3, 5, 7, 9, 11); the bass clef's dots flank row 3 (the F line).
void trebleClef(QImage& cell, int x, int y) {
    put(cell, x, y,
        {"....k..", "...k.k.", "...k.k.", "...kk..", "...k...", "..kk...", ".k.k...", "k..kkk.",
         "k.k.k.k", "k.k.k.k", ".k..k.k", "..kkkk.", "....k..", ".kk.k..", "..kk..."});
}

void bassClef(QImage& cell, int x, int y) {
    put(cell, x, y,
        {".kkk....", "k...k...", "kk...k.k", "kk...k..", ".....k.k", "....k...", "...k....",
         ".kk.....", "k......."});
}

// A note head 4 x 3 whose right column is x (the stem's column), bottom row y + 2.
void noteHead(QImage& cell, int x, int y, bool hollow) {
    if (hollow)
        put(cell, x - 3, y, {".kkk", "k..k", "kkk."});
    else
        put(cell, x - 3, y, {".kkk", "kkkk", "kkk."});
}

// A note with its stem up: head at the bottom, stem from top to the head, flags on the right.
void note(QImage& cell, int stemX, int top, int headY, bool hollow, int flags) {
    noteHead(cell, stemX, headY, hollow);
    fillRect(cell, stemX, top, 1, headY - top + 1, kInk);
    for (int f = 0; f < flags; ++f) {
        const int y = top + 2 * f;
        put(cell, stemX + 1, y, {"k..", ".k.", "..k"});
    }
}

// Filled button of an accidental tool in its note-bar colour.
void colourButton(QImage& cell, QColor colour) {
    fillRect(cell, 0, 0, 16, 15, QColor(60, 60, 60));
    fillRect(cell, 1, 1, 14, 13, colour);
    fillRect(cell, 1, 1, 14, 1, colour.lighter(115));
    for (int y : {0, 14})
        for (int x : {0, 15})
            cell.setPixelColor(x, y, Qt::transparent);
}

// 3 x 5 letters and digits.
const char* tinyGlyph(char c) {
    switch (c) {
    case '0':
        return "kkk"
               "k.k"
               "k.k"
               "k.k"
               "kkk";
    case '1':
        return ".k."
               "kk."
               ".k."
               ".k."
               "kkk";
    case '2':
        return "kk."
               "..k"
               ".k."
               "k.."
               "kkk";
    case '3':
        return "kk."
               "..k"
               ".k."
               "..k"
               "kk.";
    case '4':
        return "k.k"
               "k.k"
               "kkk"
               "..k"
               "..k";
    case '6':
        return ".kk"
               "k.."
               "kkk"
               "k.k"
               "kkk";
    case '8':
        return "kkk"
               "k.k"
               "kkk"
               "k.k"
               "kkk";
    case 'C':
        return ".kk"
               "k.."
               "k.."
               "k.."
               ".kk";
    case 'E':
        return "kkk"
               "k.."
               "kk."
               "k.."
               "kkk";
    case 'L':
        return "k.."
               "k.."
               "k.."
               "k.."
               "kkk";
    case 'N':
        return "k.k"
               "kkk"
               "kkk"
               "kkk"
               "k.k";
    case 'R':
        return "kk."
               "k.k"
               "kk."
               "k.k"
               "k.k";
    case 'T':
        return "kkk"
               ".k."
               ".k."
               ".k."
               ".k.";
    case 'X':
        return "k.k"
               "k.k"
               ".k."
               "k.k"
               "k.k";
    case '+':
        return "..."
               ".k."
               "kkk"
               ".k."
               "...";
    default:
        return "..."
               "..."
               "..."
               "..."
               "...";
    }
}

} // namespace

void drawTinyText(QImage& image, int x, int y, const char* text, QColor colour) {
    for (; *text != '\0'; ++text, x += 4) {
        const char* g = tinyGlyph(*text);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (g[r * 3 + c] == 'k')
                    image.setPixelColor(x + c, y + r, colour);
    }
}

QImage drawToolbarCell(int commandId) {
    QImage cell = blankCell();
    static const int bigPlay[] = {9, 8, 6, 5, 3, 2, 0};
    static const int smallPlay[] = {6, 4, 3, 1, 0};
    switch (commandId) {
    case 250: // play
        playTriangle(cell, 3, 1, 6, bigPlay);
        break;
    case 251: // play a range: the play sign between brackets
        put(cell, 0, 1,
            {".kkk........kkk.", ".k............k.", ".k............k.", ".k............k.",
             ".k............k.", ".k............k.", ".k............k.", ".k............k.",
             ".k............k.", ".k............k.", ".k............k.", ".k............k.",
             ".kkk........kkk."});
        playTriangle(cell, 5, 3, 4, smallPlay);
        break;
    case 252: // play list: a stack of songs with the play sign
        page(cell, 4, 0, 8, 11);
        page(cell, 0, 3, 8, 12);
        playTriangle(cell, 9, 5, 4, smallPlay);
        break;
    case 253: // stop
        put(cell, 3, 3,
            {"bbbbbbbbb", "bBBBBBBBb", "bBxxxxxBb", "bBxxxxxBb", "bBxxxxxBb", "bBxxxxxBb",
             "bBxxxxxBb", "bBBBBBBBb", "bbbbbbbbb"});
        fillRect(cell, 5, 5, 5, 5, QColor(60, 110, 230));
        fillRect(cell, 4, 4, 7, 1, QColor(150, 190, 255));
        fillRect(cell, 4, 4, 1, 7, QColor(150, 190, 255));
        break;
    case 254: // magnifier
        put(cell, 0, 0,
            {"...kkkkk........", "..kxxxxxk.......", ".kxwwxxxxk......", "kxwwxxxxxxk.....",
             "kxwxxxxxxxk.....", "kxxxxxxxxxk.....", "kxxxxxxxxxk.....", "kxxxxxxxxxk.....",
             ".kxxxxxxxk......", "..kxxxxxkkn.....", "...kkkkkknnn....", ".........nnnn...",
             "..........nnnn..", "...........nnnn.", "............nn.."});
        break;
    case 255: // score editing: a treble clef on a staff
        for (int y = 3; y <= 11; y += 2)
            fillRect(cell, 0, y, 16, 1, QColor(120, 120, 132));
        trebleClef(cell, 5, 0);
        break;
    case 256: // clefs: treble and bass
        trebleClef(cell, 0, 0);
        bassClef(cell, 8, 3);
        break;
    case 257: // key signature: sharp and flat
        put(cell, 0, 1,
            {"..k.k..", "..k.k..", "..k.k..", "kkkkkkk", "kkkkkkk", "..k.k..", "..k.k..", "kkkkkkk",
             "kkkkkkk", "..k.k..", "..k.k..", "..k.k.."});
        put(cell, 10, 1,
            {"k....", "k....", "k....", "k....", "k....", "k.kk.", "kk..k", "k...k", "k..k.",
             "k.k..", "kk..."});
        break;
    case 258: // time signature 3/4
        put(cell, 5, 0, {"kkkk.", "....k", "....k", ".kkk.", "....k", "....k", "kkkk."});
        put(cell, 5, 8, {"...k.", "..kk.", ".k.k.", "k..k.", "kkkkk", "...k.", "...k."});
        fillRect(cell, 2, 7, 11, 1, QColor(90, 90, 100));
        break;
    case 259: // tempo: quarter note = ?
        note(cell, 3, 2, 10, false, 0);
        put(cell, 6, 6, {"kkk", "...", "kkk"});
        put(cell, 10, 3, {".kkk.", "k...k", "....k", "...k.", "..k..", "..k..", ".....", "..k.."});
        break;
    case 260: // instrument: loudspeaker
        put(cell, 0, 1,
            {"......k.........", ".....kk.........", "....kSk....k....", "...kSsk..k..k...",
             "kkkSssk...k..k..", "kSSsssk...k..k..", "kSssssk...k..k..", "kSssssk...k..k..",
             "kkkSssk...k..k..", "...kSsk..k..k...", "....kSk....k....", ".....kk.........",
             "......k........."});
        break;
    case 261: // delete measures: a crossed-out page
        page(cell, 2, 0, 11, 15);
        put(cell, 1, 2,
            {"rR.......Rr.", "RrR.....RrR.", ".RrR...RrR..", "..RrR.RrR...", "...RrRrR....",
             "....RrR.....", "...RrRrR....", "..RrR.RrR...", ".RrR...RrR..", "RrR.....RrR.",
             "rR.......Rr."});
        break;
    case 262: // insert a measure: a page with a star
        page(cell, 1, 0, 11, 15);
        put(cell, 7, 6,
            {"....o....", "...oyo...", "oooyyyooo", "oyyyyyyyo", ".oyyyyyo.", "..oyyyo..",
             ".oyyoyyo.", ".oyo.oyo.", ".oo...oo."});
        break;
    case 263: // copy measures: a page and its copy
        page(cell, 0, 0, 10, 12);
        page(cell, 6, 3, 10, 12);
        break;
    case 264: // move measures: two pages and an arrow between them
        page(cell, 0, 0, 7, 9);
        page(cell, 9, 6, 7, 9);
        put(cell, 2, 9, {"b.....", "b...b.", "bbbbbb", "....b."});
        break;
    case 265: // preview of the next measure
        drawTinyText(cell, 0, 3, "NEXT", kText);
        put(cell, 5, 10, {"....b..", "bbbbbb.", "bbbbbbb", "bbbbbb.", "....b.."});
        break;
    case 266: // entry accidental: sharp
        colourButton(cell, kSharpCyan);
        put(cell, 4, 2,
            {"..k.k..", "..k.k..", "kkkkkkk", "..k.k..", "..k.k..", "..k.k..", "kkkkkkk", "..k.k..",
             "..k.k.."});
        break;
    case 267: // entry accidental: flat
        colourButton(cell, kFlatGreen);
        put(cell, 6, 1,
            {"k....", "k....", "k....", "k....", "k....", "k.kk.", "kk..k", "k...k", "k..k.",
             "k.k..", "kk..."});
        break;
    case 268: // entry accidental: natural
        colourButton(cell, kNaturalYellow);
        put(cell, 5, 2,
            {"k....", "k....", "k...k", "kkkkk", "k...k", "k...k", "k...k", "kkkkk", "k...k",
             "....k", "....k"});
        break;
    case 269: // no entry accidental
        colourButton(cell, kNoneGreen);
        put(cell, 3, 4, {"k..k.kk.", "kk.kk..k", "k.kkk..k", "k..kk..k", "k..k.kk."});
        break;
    case 270: // clear the entry length: 0 over CLR
        put(cell, 5, 0, {".kkk.", "k...k", "k..kk", "k.k.k", "kk..k", "k...k", ".kkk."});
        drawTinyText(cell, 2, 9, "CLR", kText);
        break;
    case 271: // add a half note
        drawTinyText(cell, 0, 0, "+2", kText);
        note(cell, 12, 3, 11, true, 0);
        break;
    case 272: // add a quarter note
        drawTinyText(cell, 0, 0, "+4", kText);
        note(cell, 12, 3, 11, false, 0);
        break;
    case 273: // add an eighth note
        drawTinyText(cell, 0, 0, "+8", kText);
        note(cell, 12, 3, 11, false, 1);
        break;
    case 274: // add a sixteenth note
        drawTinyText(cell, 0, 0, "+16", kText);
        note(cell, 12, 3, 11, false, 2);
        break;
    case 275: // add a thirty-second note
        drawTinyText(cell, 0, 0, "+32", kText);
        note(cell, 12, 3, 11, false, 3);
        break;
    case 276: // triplet: three beamed notes over a bracket
        for (int x : {3, 8, 13}) {
            noteHead(cell, x, 6, false);
            fillRect(cell, x, 1, 1, 7, kInk);
        }
        fillRect(cell, 3, 1, 11, 2, kInk);
        put(cell, 1, 10, {"k............k", "kkkkk....kkkkk"});
        drawTinyText(cell, 6, 10, "3", kText);
        break;
    case 57600: // new song: a blank page
        page(cell, 2, 0, 12, 15, false);
        break;
    case 57601: // open: an open folder
        put(cell, 0, 1,
            {"................", ".oooo...........", "oyyyyo..........", "oyyyyyoooooooo..",
             "oyyyyyyyyyyyyo..", "oyyyoooooooooooo", "oyyovvvvvvvvvvvo", "oyyovvvvvvvvvvo.",
             "oyovvvvvvvvvvvo.", "oyovvvvvvvvvvo..", "oovvvvvvvvvvvo..", "oooooooooooooo.."});
        break;
    case 57603: // save: a diskette
        put(cell, 1, 1,
            {"kkkkkkkkkkkkkk", "kbwwwwwwwwwwbk", "kbwwwwwwwwwwbk", "kbwqqqqqqqqwbk",
             "kbwwwwwwwwwwbk", "kbwqqqqqqqqwbk", "kbbbbbbbbbbbbk", "kbbbllllllbbbk",
             "kbbbllllkkbbbk", "kbbbllllkkbbbk", "kbbbllllllbbbk", "kbbbllllllbbbk",
             ".kkkkkkkkkkkkk"});
        break;
    case 57664: // about: an information sign
        put(cell, 1, 0,
            {"....bbbbbb....", "..bbBBBBBBbb..", ".bBBBBwwBBBBb.", ".bBBBBwwBBBBb.",
             "bBBBBBBBBBBBBb", "bBBBBwwwwBBBBb", "bBBBBBBwwBBBBb", "bBBBBBBwwBBBBb",
             "bBBBBBBwwBBBBb", ".bBBBBBwwBBBb.", ".bBBBwwwwwwBb.", "..bbBBBBBBbb..",
             "....bbbbbb....", ".............."});
        break;
    case 57669: // context help: the pointer with a question mark
        put(cell, 0, 0,
            {"k.........", "kk........", "kwk.......", "kwwk......", "kwwwk.....", "kwwwwk....",
             "kwwwwwk...", "kwwwwwwk..", "kwwwwkkkk.", "kwkwwk....", "kk.kwwk...", "k...kwwk..",
             "....kwwk..", ".....kk..."});
        put(cell, 10, 0,
            {".bbbb.", "bb..bb", "....bb", "...bb.", "..bb..", "..bb..", "......", "..bb.."});
        break;
    default:
        break;
    }
    return cell;
}

QImage drawToolbarStrip(int bitmapId) {
    static const std::initializer_list<int> strips[5] = {
        {57600, 57601, 57603, 57664, 57669},
        {250, 251, 252, 253, 254, 255},
        {256, 257, 258, 259, 260},
        {261, 262, 263, 264, 265},
        {266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276},
    };
    const auto& ids = strips[bitmapId == 128 ? 0 : bitmapId - 141];
    QImage strip(16 * static_cast<int>(ids.size()), 15, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int x = 0;
    for (int id : ids) {
        p.drawImage(x, 0, drawToolbarCell(id));
        x += 16;
    }
    return strip;
}

} // namespace artgen
