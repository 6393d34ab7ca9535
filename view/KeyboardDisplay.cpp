/*
 * Paints and tracks the on-screen 88-key keyboard held by CKeyboardDisplay by copying rectangles
 * out of the keyboard picture in g_dcKeyboard; the tables and constants here give that picture's
 * scale-1 layout. Copy and ToClient scale every rectangle and shift it to the origin
 * (g_nKeyboardLeft, g_nKeyboardTop). DrawKeyboard sets that origin and lays the plain keyboard,
 * and ShowKey then lights or clears single keys while keeping g_aFingerPos, so that a finger shown
 * on a new key comes off its old one. The drag and arrow handlers move the origin and set a
 * one-shot flag so that the next DrawKeyboard keeps it.
 */
#include "view/KeyboardDisplay.h"

#include <QPainter>
#include <QString>
#include <cstdlib>

// A symmetric table read as [f-1][j-1] in white keys; FindDisplacedFingers multiplies it by 15,
// the width of a white key in scale-1 pixels, so thumb and little finger may lie up to 150 pixels
// apart.
const int g_anFingerSpan[5][5] = {
    {0, 8, 9, 10, 10}, {8, 0, 5, 6, 8}, {9, 5, 0, 4, 6}, {10, 6, 4, 0, 4}, {10, 8, 6, 4, 0},
};

namespace {

// White keys are 15 pixels apart, starting at 1: key 0 is at 1 and key 51 is at 766.
constexpr std::array<int, kWhiteKeys> MakeWhiteKeyX() {
    std::array<int, kWhiteKeys> a{};
    for (int k = 0; k < kWhiteKeys; ++k) {
        a[static_cast<size_t>(k)] = 1 + 15 * k;
    }
    return a;
}

// Black key 0 stands alone at 12. The others come in groups of five per octave at the offsets
// below, plus 105 (seven white keys) per octave, so key 6 is at 40 + 105 = 145. The 1 + 7 * 5 = 36
// keys fill kBlackKeys.
constexpr std::array<int, kBlackKeys> MakeBlackKeyX() {
    constexpr int kInOctave[5] = {40, 57, 84, 101, 118};
    std::array<int, kBlackKeys> a{};
    a[0] = 12;
    for (int b = 1; b < kBlackKeys; ++b) {
        a[static_cast<size_t>(b)] = kInOctave[(b - 1) % 5] + 105 * ((b - 1) / 5);
    }
    return a;
}

// Source rectangles in the scale-1 keyboard picture.
constexpr QRect kLeftPiece(105, 0, 31, 100);
// The octave piece is 106 wide but is laid every 105 pixels, so neighbouring octaves overlap by
// one column.
constexpr QRect kOctave(0, 0, 106, 100);
constexpr QRect kRightPiece(135, 0, 16, 100);
constexpr QRect kPlainWhiteLower(1, 66, 14, 33);
constexpr QRect kPlainBlack(10, 1, 8, 64);
// One lit-key picture per hand, indexed by hand: the white ones lie one above the other, the black
// ones side by side.
constexpr QRect kHandWhiteLower[2] = {{151, 0, 14, 33}, {151, 33, 14, 33}};
constexpr QRect kHandBlack[2] = {{165, 0, 8, 64}, {173, 0, 8, 64}};
constexpr QRect kMarker(181, 0, 7, 8);
// Finger digit glyphs (8 x 14) by hand and finger 1-5.
constexpr QPoint kDigit[2][5] = {
    {{167, 72}, {167, 86}, {175, 72}, {175, 86}, {181, 58}},
    {{151, 72}, {151, 86}, {159, 72}, {159, 86}, {181, 44}},
};
constexpr QSize kDigitSize(8, 14);

// The hint image (bitmap 167), loaded once.
const QImage& HintImage() {
    // A function-local static, so the image is read on the first call only.
    static const QImage image =
        QImage(QStringLiteral(":/bitmaps/167.png")).convertToFormat(QImage::Format_RGB32);
    return image;
}

// Any kind other than Black reads the white table, so a caller passing NotShown would get a white
// key's x.
int KeyX(int nKind, int nIndex) {
    return nKind == FingerPos::Black ? g_anBlackKeyX[static_cast<size_t>(nIndex)]
                                     : g_anWhiteKeyX[static_cast<size_t>(nIndex)];
}

} // namespace

QRect CKeyboardDisplay::Copy(QPainter& dc, const QRect& src, int dx, int dy) const {
    const int s = g_nKeyboardScale;
    // The destination is given in scale-1 units and the source is scaled by s, so at scale 2 a 14
    // x 33 source becomes a 28 x 66 block copied from the double-size picture.
    const QRect target = ToClient(QRect(QPoint(dx, dy), src.size()));
    dc.drawImage(target.topLeft(), g_dcKeyboard,
                 QRect(s * src.x(), s * src.y(), s * src.width(), s * src.height()));
    return target;
}

const std::array<int, kWhiteKeys> g_anWhiteKeyX = MakeWhiteKeyX();
const std::array<int, kBlackKeys> g_anBlackKeyX = MakeBlackKeyX();

std::array<bool, 6> CKeyboardDisplay::FindDisplacedFingers(uint8_t b, uint8_t i, uint8_t h,
                                                           uint8_t f) const {
    std::array<bool, 6> flags{};
    // Finger 0 has no position to take, and a hand, finger or key index out of range would index
    // outside g_aFingerPos or the key tables, so these give no displaced fingers.
    if (f == 0 || f > 5 || h > 1 || i >= (b ? kBlackKeys : kWhiteKeys)) {
        return flags;
    }
    const int x = KeyX(b ? FingerPos::Black : FingerPos::White, i);
    if (g_aFingerPos[h][f].nKind != FingerPos::NotShown) {
        flags[f] = true; // the finger leaves its old key
    }
    for (int j = 1; j <= 5; ++j) {
        const FingerPos& pos = g_aFingerPos[h][j];
        if (j == f || pos.nKind == FingerPos::NotShown) {
            continue;
        }
        // Worked case for the right hand: the thumb (f 1) goes to white key 23 (x 346) while
        // finger 5 is on white key 35 (x 526). Then dx is -180 and t is -4, so dx * t > 0 and the
        // fingers do not cross, but 180 > 15 * 10, so finger 5 is displaced. A finger on the very
        // same x (dx 0) is never displaced.
        const int t = f - j;
        const int dx = x - KeyX(pos.nKind, pos.nIndex);
        // On the right hand a higher finger stands to the right, on the left hand to the left.
        const bool bCrossing = h == 1 ? dx * t > 0 : dx * t < 0;
        if (bCrossing || std::abs(dx) > 15 * g_anFingerSpan[f - 1][j - 1]) {
            flags[static_cast<size_t>(j)] = true;
        }
    }
    return flags;
}

QRect CKeyboardDisplay::ShowKey(uint8_t b, uint8_t d, uint8_t i, uint8_t h, uint8_t f,
                                QPainter& dc) {
    if (h > 1 || f > 5 || i >= (b ? kBlackKeys : kWhiteKeys)) {
        return {};
    }
    QRect changed;
    if (f != 0) {
        // Any d other than 1 counts as key up.
        if (d == 1) {
            const std::array<bool, 6> flags = FindDisplacedFingers(b, i, h, f);
            // The displaced keys are restored before the new key is drawn, so that a restore on
            // this same key cannot wipe out the key lit below.
            for (int j = 1; j <= 5; ++j) {
                if (!flags[static_cast<size_t>(j)]) {
                    continue;
                }
                FingerPos& pos = g_aFingerPos[h][j];
                // Restoring the whole key part to plain takes the colour along with the digit.
                if (pos.nKind == FingerPos::White) {
                    changed |= Copy(dc, kPlainWhiteLower, g_anWhiteKeyX[pos.nIndex], 66);
                } else if (pos.nKind == FingerPos::Black) {
                    changed |= Copy(dc, kPlainBlack, g_anBlackKeyX[pos.nIndex], 1);
                }
                pos.nKind = FingerPos::NotShown;
            }
            g_aFingerPos[h][f] = {b ? FingerPos::Black : FingerPos::White, i};
        } else {
            // On key up the finger is forgotten wherever it was shown; the key itself is drawn
            // plain below.
            g_aFingerPos[h][f].nKind = FingerPos::NotShown;
        }
    }
    const bool bDown = d == 1;
    const QPoint digit = f != 0 ? kDigit[h][f - 1] : QPoint();
    if (b) {
        const int x = g_anBlackKeyX[i];
        changed |= Copy(dc, bDown ? kHandBlack[h] : kPlainBlack, x, 1);
        if (bDown && f != 0) {
            // The digit is drawn at y 41 on a black key and at (x + 3, 76) on a white one;
            // DrawAwaitedMark places its digit at the same offsets.
            changed |= Copy(dc, QRect(digit, kDigitSize), x, 41);
        }
    } else {
        const int x = g_anWhiteKeyX[i];
        changed |= Copy(dc, bDown ? kHandWhiteLower[h] : kPlainWhiteLower, x, 66);
        if (bDown && f != 0) {
            changed |= Copy(dc, QRect(digit, kDigitSize), x + 3, 76);
        }
    }
    return changed;
}

void CKeyboardDisplay::DrawKeyboard(QPainter& dc, const QSize& client) {
    const int s = g_nKeyboardScale;
    const int w = client.width();
    const int h = client.height();
    // Centres the 100-unit-high picture vertically: a client height of 500 at scale 1 gives a top
    // of 200.
    g_nKeyboardTop = h / 2 - 50 * s;
    // A kept x is used for one paint only. Otherwise the keyboard is placed again only when the
    // scale changed or a recentre was asked for, so ordinary repaints leave a dragged keyboard
    // where it is.
    if (g_bKeyboardKeepX == 1) {
        g_bKeyboardKeepX = 0;
    } else if (g_nKeyboardShownScale != s || g_bKeyboardRecentre == 1) {
        g_nKeyboardShownScale = s;
        g_bKeyboardRecentre = 0;
        // Scale 1 centres the whole keyboard; scale 2 puts middle C at the window centre.
        g_nKeyboardLeft = s == 1 ? w / 2 - 390 : w / 2 - 355 * s;
    }
    // Laid left to right: the octaves at 30 + 105 * i end at 765, and the 16-wide right piece
    // there ends at 781, the value of kKeyboardWidth.
    Copy(dc, kLeftPiece, 0, 0);
    for (int i = 0; i < 7; ++i) {
        Copy(dc, kOctave, 30 + 105 * i, 0);
    }
    Copy(dc, kRightPiece, 765, 0);
    Copy(dc, kMarker, 350, 107); // below middle C
    // The hint goes in client coordinates at the bottom of the window, not relative to the
    // keyboard origin.
    dc.drawImage(QPoint(10, h - 45), HintImage());
}

void CKeyboardDisplay::KeyboardButtonDown(const QPoint& pt) {
    // Only the x of this point is used, when the button goes up.
    g_ptKeyboardDrag = pt;
}

bool CKeyboardDisplay::MoveKeyboardTo(int nx, int nWidth, bool bCheckLeft, bool bCheckRight) {
    // The right check keeps the left edge more than 5 pixels short of the right border, and the
    // left check keeps the right edge (width times scale plus nx) past 5. At scale 1 with nx -780
    // the right edge is 1, so the move is refused.
    if ((bCheckRight && !(nx < nWidth - 5)) ||
        (bCheckLeft && !(kKeyboardWidth * g_nKeyboardScale + nx > 5))) {
        return false;
    }
    g_nKeyboardLeft = nx;
    // Without this flag the next DrawKeyboard could centre the keyboard again and undo the move.
    g_bKeyboardKeepX = 1;
    return true;
}

bool CKeyboardDisplay::KeyboardButtonUp(int x, int nWidth) {
    // A click without a drag (the mouse playing a key) leaves the keyboard, and its lit keys,
    // where they are.
    if (x == g_ptKeyboardDrag.x()) {
        return false;
    }
    // 64-bit sum: a drag far outside the window must not overflow.
    const long long nx = static_cast<long long>(g_nKeyboardLeft) + x - g_ptKeyboardDrag.x();
    // The range check comes first so that the narrowing cast below cannot overflow.
    if (nx < -1000000 || nx > 1000000) {
        return false;
    }
    return MoveKeyboardTo(static_cast<int>(nx), nWidth, true, true);
}

bool CKeyboardDisplay::KeyboardArrow(int nDirection, int nWidth) {
    // Moving left can only push the keyboard off the left side and moving right only off the
    // right, so each direction checks just that side.
    return nDirection < 0 ? MoveKeyboardTo(g_nKeyboardLeft - 15, nWidth, true, false)
                          : MoveKeyboardTo(g_nKeyboardLeft + 15, nWidth, false, true);
}

int KeyPitch(uint8_t b, uint8_t i) {
    // Semitones above A of the white and the black keys within an octave from A.
    static constexpr int kWhiteSemitone[7] = {0, 2, 3, 5, 7, 8, 10};
    static constexpr int kBlackSemitone[5] = {1, 4, 6, 9, 11};
    if (b) {
        // Octaves are counted from A0 (MIDI 21). White key 23 gives 21 + 12 * 3 + 3 = 60; black
        // key 0 gives 22. An index past the keyboard gives -1.
        return i < kBlackKeys ? 21 + 12 * (i / 5) + kBlackSemitone[i % 5] : -1;
    }
    return i < kWhiteKeys ? 21 + 12 * (i / 7) + kWhiteSemitone[i % 7] : -1;
}

namespace {

// Display key of a MIDI key (false outside the keyboard).
bool DisplayKey(int nPitch, bool& bBlack, int& nIndex) {
    if (nPitch < 21 || nPitch > 108) {
        return false;
    }
    // This inverts KeyPitch through the semitone above A. Pitch 61 gives n 40, and 40 % 12 is 4,
    // which is black, so the index is 5 * 3 + 1 = 16; KeyPitch(1, 16) gives 61 back.
    static constexpr int kIndexInOctave[12] = {0, 0, 1, 2, 1, 3, 2, 4, 5, 3, 6, 4};
    static constexpr bool kBlack[12] = {false, true,  false, false, true,  false,
                                        true,  false, false, true,  false, true};
    const int n = nPitch - 21;
    bBlack = kBlack[n % 12];
    nIndex = (bBlack ? 5 : 7) * (n / 12) + kIndexInOctave[n % 12];
    return true;
}

} // namespace

int CKeyboardDisplay::KeyAtPoint(const QPoint& pt) const {
    const int s = g_nKeyboardScale;
    const int x = pt.x() - g_nKeyboardLeft, y = pt.y() - g_nKeyboardTop;
    // x and y are client pixels from the keyboard origin here, not scale-1 units, so every bound
    // is multiplied by s.
    if (y < 0 || y >= s * 100 || x < 0) {
        return -1;
    }
    // Black keys are tested first and only in the upper 65 rows, where they cover the white keys;
    // the gaps between them fall through to the white keys.
    if (y < s * 65) {
        for (int i = 0; i < kBlackKeys; ++i) {
            const int bx = s * g_anBlackKeyX[static_cast<size_t>(i)];
            if (x >= bx && x < bx + s * 8) {
                return KeyPitch(1, static_cast<uint8_t>(i));
            }
        }
    }
    const int i = (x - s) / (15 * s);
    // Integer division rounds towards zero, so without the x >= s test the first pixel column (x
    // 0) would give white key 0. For example, at scale 1 x 350 gives 349 / 15 = 23, which is pitch
    // 60.
    return x >= s && i < kWhiteKeys ? KeyPitch(0, static_cast<uint8_t>(i)) : -1;
}

QRect CKeyboardDisplay::ToClient(const QRect& r) const {
    const int s = g_nKeyboardScale;
    return {g_nKeyboardLeft + s * r.x(), g_nKeyboardTop + s * r.y(), s * r.width(), s * r.height()};
}

QRect CKeyboardDisplay::PlayedMarkRect(int nPitch) const {
    bool bBlack = false;
    int nIndex = 0;
    if (!DisplayKey(nPitch, bBlack, nIndex)) {
        return {};
    }
    // White keys: a dot of 9 below the finger digit; black keys: a dot of 6 near the key's end.
    return ToClient(bBlack ? QRect(g_anBlackKeyX[static_cast<size_t>(nIndex)] + 1, 57, 6, 6)
                           : QRect(g_anWhiteKeyX[static_cast<size_t>(nIndex)] + 3, 90, 9, 9));
}

QRect CKeyboardDisplay::DrawPlayedMark(QPainter& dc, int nPitch, int nSongHand) const {
    const QRect rect = PlayedMarkRect(nPitch);
    if (rect.isEmpty()) {
        return {};
    }
    // Darker than the lit keys of the hand, so the dot stands out on the key it lights.
    static const QColor kHandColour[2] = {QColor(0, 110, 0), QColor(0, 40, 190)};
    // Hand values outside 0 and 1 are drawn red.
    const QColor colour =
        nSongHand == 0 || nSongHand == 1 ? kHandColour[nSongHand] : QColor(220, 0, 0);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(Qt::white, g_nKeyboardScale));
    dc.setBrush(colour);
    // The pen is centred on the ellipse's edge, so an inset of half its width keeps the white ring
    // inside the returned rectangle.
    const qreal dInset = g_nKeyboardScale / 2.0;
    dc.drawEllipse(QRectF(rect).adjusted(dInset, dInset, -dInset, -dInset));
    dc.restore();
    return rect;
}

QPoint CKeyboardDisplay::DigitGlyph(int h, int f) {
    // An out-of-range hand or finger gives the point (0, 0).
    return h >= 0 && h <= 1 && f >= 1 && f <= 5 ? kDigit[h][f - 1] : QPoint();
}

QRect CKeyboardDisplay::KeyRect(int nPitch) const {
    bool bBlack = false;
    int nIndex = 0;
    if (!DisplayKey(nPitch, bBlack, nIndex)) {
        return {};
    }
    // These are the same rectangles that ShowKey copies for a plain or lit key, so a mark covers
    // exactly the part a lit key colours.
    return ToClient(bBlack ? QRect(g_anBlackKeyX[static_cast<size_t>(nIndex)], 1, 8, 64)
                           : QRect(g_anWhiteKeyX[static_cast<size_t>(nIndex)], 66, 14, 33));
}

QRect CKeyboardDisplay::DrawAwaitedMark(QPainter& dc, int nPitch, int nHand, int nFinger) const {
    const QRect rect = KeyRect(nPitch);
    // pixelColor needs a loaded picture, so nothing is drawn while g_dcKeyboard is null.
    if (rect.isEmpty() || nHand < 0 || nHand > 1 || g_dcKeyboard.isNull()) {
        return {};
    }
    const int s = g_nKeyboardScale;
    // Samples the picture at x 158 and y 5 or 38, inside kHandWhiteLower of the chosen hand, so
    // the outline takes the colour of that hand's lit keys.
    const QColor colour = g_dcKeyboard.pixelColor(158 * s, (nHand == 0 ? 5 : 38) * s);
    const int nEdge = 2 * s;
    // Four bars, each 2 * s wide, inside the edges of the key rectangle, so the inside of the key
    // is left untouched.
    dc.fillRect(QRect(rect.left(), rect.top(), rect.width(), nEdge), colour);
    dc.fillRect(QRect(rect.left(), rect.bottom() + 1 - nEdge, rect.width(), nEdge), colour);
    dc.fillRect(QRect(rect.left(), rect.top(), nEdge, rect.height()), colour);
    dc.fillRect(QRect(rect.right() + 1 - nEdge, rect.top(), nEdge, rect.height()), colour);
    if (nFinger >= 1 && nFinger <= 5) {
        // Where a lit key shows its digit (see ShowKey).
        const bool bBlack = rect.height() > 33 * s;
        const QPoint at = rect.topLeft() + (bBlack ? QPoint(0, 40 * s) : QPoint(3 * s, 10 * s));
        dc.drawImage(at, g_dcKeyboard, QRect(DigitGlyph(nHand, nFinger) * s, kDigitSize * s));
    }
    return rect;
}

void CKeyboardDisplay::LoadKeyboardBitmap(int nScale) {
    // Any other scale leaves the current picture in place.
    if (nScale != 1 && nScale != 2) {
        return;
    }
    // In the surface's own format, so that every copy is a plain block copy.
    g_dcKeyboard = QImage(nScale == 1 ? QStringLiteral(":/bitmaps/130.png")
                                      : QStringLiteral(":/bitmaps/133.png"))
                       .convertToFormat(QImage::Format_RGB32);
}

void CKeyboardDisplay::ReleaseKeyboardBitmap() {
    // An empty image makes g_dcKeyboard.isNull() true, which DrawAwaitedMark and the key flash
    // colouring test before reading pixels.
    g_dcKeyboard = QImage();
}
