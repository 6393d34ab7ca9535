// Keyboard display: the 88-key keyboard shown during and after playback, assembled from pieces
// of the keyboard picture, with every sounding key coloured by its hand and labelled with its
// finger. Placement and finger positions are kept for the whole run of the program.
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

// x of the keyboard origin in the client area.
extern int g_nKeyboardLeft;
// y of the keyboard origin.
extern int g_nKeyboardTop;
// 1 normal, 2 double size (the magnifier command switches it).
extern int g_nKeyboardScale;
// Scale for which the keyboard was last placed (2 at first, so that the first paint places it).
extern int g_nKeyboardShownScale;
// One-shot: the next keyboard paint keeps g_nKeyboardLeft (after a drag or an arrow key).
extern int g_bKeyboardKeepX;
// The next keyboard paint centres the keyboard again (set when the window is resized).
extern int g_bKeyboardRecentre;
// Client point where the left button last went down on the keyboard display.
extern QPoint g_ptKeyboardDrag;
// The keyboard picture of the current scale (bitmap 130 at scale 1, 133 at scale 2).
extern QImage g_dcKeyboard;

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
// Indexed by hand (0 right, 1 left) and finger (1-5; entry 0 is unused).
extern FingerPos g_aFingerPos[2][6];

// The largest distance, in white keys, that two fingers of one hand can span (fingers 1-5).
extern const int g_anFingerSpan[5][5];

// Which fingers' digits leave the keyboard before finger f of hand h is shown on key i
// (b non-zero: black key). Entry j (1-5) is set for finger j; entry 0 is unused.
std::array<bool, 6> FindDisplacedFingers(uint8_t b, uint8_t i, uint8_t h, uint8_t f);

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
// client area nWidth wide. True when it moved (the caller repaints with erasing); a release
// where the button went down is no drag.
bool KeyboardButtonUp(int x, int nWidth);
// Left (nDirection -1) or right (+1) arrow key: moves the keyboard by one white key when enough
// of it stays inside. True when it moved.
bool KeyboardArrow(int nDirection, int nWidth);

// The MIDI key of a display key (b non-zero: black key i, else white key i), or -1 outside the
// keyboard.
int KeyPitch(uint8_t b, uint8_t i);
// The MIDI key under a client point of the keyboard display, or -1 (black keys lie above the
// white ones).
int KeyAtPoint(const QPoint& pt);
// Where the mark of a key the learner plays is drawn: a dot at the key's foot. Empty for a key
// outside the keyboard.
QRect PlayedMarkRect(int nPitch);
// Draws that mark: in the hand's colour (0 right, 1 left) when the song plays the key now, red
// for any other hand value. Returns the client rectangle written.
QRect DrawPlayedMark(QPainter& dc, int nPitch, int nSongHand);

// Loads the keyboard picture of the given scale (1 or 2) in place of the previous one; any other
// scale does nothing.
void LoadKeyboardBitmap(int nScale);

// Releases the keyboard picture (when the view window goes away).
void ReleaseKeyboardBitmap();
