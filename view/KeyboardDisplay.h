// Keyboard display: the 88-key keyboard shown during and after playback, assembled from pieces
// of the keyboard picture, with every sounding key coloured by its hand and labelled with its
// finger. The view owns the display's state (CKeyboardDisplay): placement and finger positions
// last as long as the view, which is the program's whole run.
//
// Keyboard coordinates are those of the scale-1 picture; at scale 2 every source rectangle and
// every offset from the keyboard origin is doubled.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>

class QPainter;

// Number of white and black keys, and the left edge of the inside of each key (scale 1).
inline constexpr int kWhiteKeys = 52;
inline constexpr int kBlackKeys = 36;
extern const std::array<int, kWhiteKeys> g_anWhiteKeyX;
extern const std::array<int, kBlackKeys> g_anBlackKeyX;

// Width of the whole keyboard at scale 1.
inline constexpr int kKeyboardWidth = 781;

// Where the display shows one finger of one hand.
struct FingerPos {
    enum : int { White = 0, Black = 1, NotShown = 2 };
    int nKind = NotShown;
    int nIndex = 0;
};

// The largest distance, in white keys, that two fingers of one hand can span (fingers 1-5).
extern const int g_anFingerSpan[5][5];

// The MIDI key of a display key (b non-zero: black key i, else white key i), or -1 outside the
// keyboard.
int KeyPitch(uint8_t b, uint8_t i);

// The keyboard display of one view: its placement, its picture and the finger positions, kept
// for the view's whole life.
struct CKeyboardDisplay {
    // x of the keyboard origin in the client area.
    int g_nKeyboardLeft = 10;
    // y of the keyboard origin.
    int g_nKeyboardTop = 180;
    // 1 normal, 2 double size (the magnifier command switches it).
    int g_nKeyboardScale = 1;
    // Scale for which the keyboard was last placed (2 at first, so that the first paint places
    // it).
    int g_nKeyboardShownScale = 2;
    // One-shot: the next keyboard paint keeps g_nKeyboardLeft (after a drag or an arrow key).
    int g_bKeyboardKeepX = 0;
    // The next keyboard paint centres the keyboard again (set when the window is resized).
    int g_bKeyboardRecentre = 0;
    // Client point where the left button last went down on the keyboard display.
    QPoint g_ptKeyboardDrag{0, 0};
    // The keyboard picture of the current scale (bitmap 130 at scale 1, 133 at scale 2).
    QImage g_dcKeyboard;
    // Where each finger is shown, indexed by hand (0 right, 1 left) and finger (1-5; entry 0 is
    // unused).
    FingerPos g_aFingerPos[2][6];

    // Which fingers' digits leave the keyboard before finger f of hand h is shown on key i
    // (b non-zero: black key). Entry j (1-5) is set for finger j; entry 0 is unused.
    std::array<bool, 6> FindDisplacedFingers(uint8_t b, uint8_t i, uint8_t h, uint8_t f) const;

    // Shows one key display record (black flag, key-down flag, key index, hand, finger) on the
    // keyboard drawn in dc and updates the finger positions. Returns the client rectangle that
    // changed (empty when nothing did). A record with a hand other than 0/1, a finger above 5 or a
    // key outside the keyboard can only come from a damaged song and is ignored.
    QRect ShowKey(uint8_t b, uint8_t d, uint8_t i, uint8_t h, uint8_t f, QPainter& dc);

    // The keyboard paint for a client area of the given size: placement, the plain keyboard, the
    // middle-C marker and the hint image. The background has already been covered.
    void DrawKeyboard(QPainter& dc, const QSize& client);

    // The left button went down at pt on the keyboard display.
    void KeyboardButtonDown(const QPoint& pt);
    // The left button went up at x: moves the keyboard by the drag when enough of it stays inside a
    // client area nWidth wide. True when it moved (the caller repaints with erasing).
    bool KeyboardButtonUp(int x, int nWidth);
    // Left (nDirection -1) or right (+1) arrow key: moves the keyboard by one white key when enough
    // of it stays inside. True when it moved.
    bool KeyboardArrow(int nDirection, int nWidth);

    // The MIDI key under a client point of the keyboard display, or -1 (black keys lie above the
    // white ones).
    int KeyAtPoint(const QPoint& pt) const;
    // Where the mark of a key the learner plays is drawn: a dot at the key's foot. Empty for a
    // key outside the keyboard.
    QRect PlayedMarkRect(int nPitch) const;
    // Draws that mark: in the hand's colour (0 right, 1 left) when the song plays the key now,
    // red for any other hand value. Returns the client rectangle written.
    QRect DrawPlayedMark(QPainter& dc, int nPitch, int nSongHand) const;

    // Where the picture holds the finger digit of a lit key of hand h (0/1), finger f (1-5), in
    // scale-1 units (8 x 14).
    static QPoint DigitGlyph(int h, int f);
    // The client rectangle of the part of a key that a lit key colours (the lower part of a white
    // key, the whole black key). Empty for a key outside the keyboard.
    QRect KeyRect(int nPitch) const;
    // The mark of a key the learner is awaited to play: an outline in the hand's colour (0 right,
    // 1 left) around the part a lit key colours, with the finger's digit (1-5) where a lit key
    // shows it; finger 0 draws the outline alone. The key itself keeps its look inside the
    // outline. Returns the client rectangle written (KeyRect; empty for a hand other than 0/1).
    QRect DrawAwaitedMark(QPainter& dc, int nPitch, int nHand, int nFinger) const;

    // Loads the keyboard picture of the given scale (1 or 2) in place of the previous one; any
    // other scale does nothing.
    void LoadKeyboardBitmap(int nScale);

    // Releases the keyboard picture (when the view window goes away).
    void ReleaseKeyboardBitmap();

private:
    // A rectangle in keyboard coordinates (scale-1 units from the keyboard origin) in the client
    // area.
    QRect ToClient(const QRect& r) const;
    // Plain copy of a source rectangle of the keyboard picture to a point relative to the
    // keyboard origin, both in scale-1 units. Returns the client rectangle written.
    QRect Copy(QPainter& dc, const QRect& src, int dx, int dy) const;
    // Takes a new keyboard x when at least 5 pixels of the keyboard stay inside on either side.
    bool MoveKeyboardTo(int nx, int nWidth, bool bCheckLeft, bool bCheckRight);
};
