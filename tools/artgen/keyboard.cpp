// Keyboard bitmaps 130 (scale 1, 189 x 100) and 133 (scale 2, 378 x 200).
//
// The keyboard display assembles the 88 keys from pieces of this picture and colours keys by
// copying small rectangles of it, so every region sits at a fixed place (scale-1 pixels):
//   octave C..B            0,0    106 x 100   white keys 15 apart, black keys at 9 26 53 70 87
//   left piece A B         105,0   31 x 100   black key between the two white keys
//   right piece C          135,0   16 x 100
//   hand-coloured parts    151..180, rows 0..65; finger digits 8 x 14 below and at x 181
//   middle-C marker        181,0    7 x 8
// Every plain white-key lower part equals the one at (1, 66) and every plain black key equals
// the one at (10, 1), so that copying those back erases a highlight without a trace. Flat areas
// are laid in scale-1 pixels, which makes the double-size picture this one at double size;
// only the lettering and the marker are drawn finer there.
#include "artgen.h"

#include <QPainter>
#include <QPolygonF>

namespace artgen {
namespace {

const QColor kBorder(0, 0, 0);

class KeyboardPainter {
public:
    explicit KeyboardPainter(int scale)
        : m_scale(scale), m_image(189 * scale, 100 * scale, QImage::Format_RGB32) {
        m_image.fill(kWall);
    }

    QImage finish() { return m_image; }

    // Fills a rectangle given in scale-1 pixels.
    void fill(int x, int y, int w, int h, QColor colour) {
        QPainter p(&m_image);
        p.fillRect(x * m_scale, y * m_scale, w * m_scale, h * m_scale, colour);
    }

    // Inside of a white key whose first inner column is x (14 wide, rows 1..98).
    void plainWhiteKey(int x) {
        static const QColor fallboardShadow[3] = {
            {178, 178, 180}, {214, 214, 216}, {238, 238, 240}};
        for (int r = 0; r < 3; ++r)
            fill(x, 1 + r, 14, 1, fallboardShadow[r]);
        fill(x, 4, 14, 91, QColor(252, 252, 250));
        fill(x + 13, 4, 1, 91, QColor(232, 232, 232));
        static const QColor front[4] = {
            {232, 232, 230}, {218, 218, 216}, {206, 206, 204}, {192, 192, 190}};
        for (int r = 0; r < 4; ++r)
            fill(x, 95 + r, 14, 1, front[r]);
    }

    // Inside of a plain black key whose first inner column is x (8 wide, rows 1..64).
    void plainBlackKey(int x) {
        fill(x, 1, 8, 56, QColor(30, 30, 34));
        fill(x, 1, 1, 56, QColor(58, 58, 64));
        fill(x + 7, 1, 1, 56, QColor(50, 50, 56));
        static const QColor slope[8] = {{120, 120, 128}, {96, 96, 104}, {86, 86, 94}, {78, 78, 86},
                                        {72, 72, 80},    {66, 66, 74},  {60, 60, 68}, {54, 54, 62}};
        for (int r = 0; r < 8; ++r)
            fill(x, 57 + r, 8, 1, slope[r]);
    }

    // A whole black key with its border, left border column at x (10 wide, rows 1..65).
    void blackKey(int x) {
        fill(x, 1, 10, 65, kBorder);
        plainBlackKey(x + 1);
    }

    // A lit white-key lower part (14 x 33) at (x, y) in a hand's colour.
    void litWhiteLowerPart(int x, int y, QColor colour, QColor shade) {
        fill(x, y, 14, 29, colour);
        fill(x, y + 29, 14, 4, shade);
        fill(x, y + 29, 14, 1, colour.darker(115));
    }

    // A lit black key inside (8 x 64) at (x, y) in a hand's colour.
    void litBlackKey(int x, int y, QColor colour, QColor shade) {
        fill(x, y, 8, 56, colour);
        fill(x, y + 56, 8, 8, shade);
        fill(x, y + 56, 8, 1, colour.lighter(125));
    }

    // A finger digit (8 x 14) at (x, y): the digit in ink on the hand's colour.
    void fingerDigit(int x, int y, int digit, QColor background, QColor ink) {
        fill(x, y, 8, 14, background);
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(requireFont("DejaVu Sans", 12 * m_scale, QFont::Bold));
        p.setPen(ink);
        const QRect cell(x * m_scale, y * m_scale, 8 * m_scale, 14 * m_scale);
        p.drawText(cell, Qt::AlignCenter, QString::number(digit));
    }

    // The middle-C marker (7 x 8) at (181, 0): a blue triangle pointing up.
    void middleCMarker() {
        fill(181, 0, 7, 8, kWall);
        if (m_scale == 1) {
            blitPixels(m_image, 181, 0,
                       {".......", "...b...", "..bbb..", "..bbb..", ".bbbbb.", ".bbbbb.", "bbbbbbb",
                        "......."},
                       {{'b', kLeftHand}});
            return;
        }
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kLeftHand);
        const double s = m_scale;
        p.drawPolygon(QPolygonF({QPointF((181 + 3.5) * s, 1.0 * s), QPointF((181 + 7) * s, 7 * s),
                                 QPointF(181 * s, 7 * s)}));
    }

private:
    int m_scale;
    QImage m_image;
};

} // namespace

QImage drawKeyboard(int scale) {
    KeyboardPainter k(scale);

    // Octave (0..105), left piece (105..135) and right piece (135..150): black ground that
    // stays as the borders, then the white keys and the black keys on top.
    k.fill(0, 0, 151, 100, kBorder);
    for (int i = 0; i < 7; ++i)
        k.plainWhiteKey(1 + 15 * i); // C D E F G A B
    k.plainWhiteKey(106);            // A0
    k.plainWhiteKey(121);            // B0
    k.plainWhiteKey(136);            // C8
    for (int x : {9, 26, 53, 70, 87})
        k.blackKey(x); // C# D# F# G# A#
    k.blackKey(116);   // A#0

    // Lit key parts in the hand colours.
    k.litWhiteLowerPart(151, 0, kRightHand, kRightHandShade);
    k.litWhiteLowerPart(151, 33, kLeftHand, kLeftHandShade);
    k.litBlackKey(165, 0, kRightHand, kRightHandShade);
    k.litBlackKey(173, 0, kLeftHand, kLeftHandShade);

    k.middleCMarker();

    // Finger digits: black on green for the right hand, white on blue for the left.
    struct Cell {
        int x, y;
    };
    const Cell right[5] = {{167, 72}, {167, 86}, {175, 72}, {175, 86}, {181, 58}};
    const Cell left[5] = {{151, 72}, {151, 86}, {159, 72}, {159, 86}, {181, 44}};
    for (int f = 0; f < 5; ++f) {
        k.fingerDigit(right[f].x, right[f].y, f + 1, kRightHand, QColor(0, 0, 0));
        k.fingerDigit(left[f].x, left[f].y, f + 1, kLeftHand, QColor(255, 255, 255));
    }
    return k.finish();
}

} // namespace artgen
