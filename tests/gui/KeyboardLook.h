// Reads the keyboard display back from the view's surface: what a key shows, compared block by
// block with the keyboard picture.
#pragma once

#include "view/MelvoraView.h"

#include <QImage>
#include <ostream>

// What a key of the surface shows: the hand whose colour it has (-1 plain) and the finger
// digit on it (0 none). {-2, -2}: neither plain nor lit (the keyboard is not where it should
// be).
struct KeyLook {
    int hand;
    int finger;
    bool operator==(const KeyLook&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const KeyLook& l) {
    return os << "{hand " << l.hand << ", finger " << l.finger << "}";
}

inline constexpr KeyLook kPlainKey{-1, 0};

// True when the view's surface block at keyboard offset (dx, dy) equals the picture block at
// (sx, sy), both w x h in scale-1 units.
inline bool SameAsPicture(const CMelvoraView& view, int dx, int dy, int sx, int sy, int w, int h) {
    const CKeyboardDisplay& kb = view.Keyboard();
    const int s = kb.g_nKeyboardScale;
    const QRect target(kb.g_nKeyboardLeft + s * dx, kb.g_nKeyboardTop + s * dy, s * w, s * h);
    if (!view.Surface().rect().contains(target)) {
        return false;
    }
    return view.Surface().copy(target) == kb.g_dcKeyboard.copy(s * sx, s * sy, s * w, s * h);
}

inline KeyLook LookAtKey(const CMelvoraView& view, bool black, int index) {
    static const QPoint kDigits[2][5] = {
        {{167, 72}, {167, 86}, {175, 72}, {175, 86}, {181, 58}},
        {{151, 72}, {151, 86}, {159, 72}, {159, 86}, {181, 44}},
    };
    const int x = black ? g_anBlackKeyX[static_cast<size_t>(index)]
                        : g_anWhiteKeyX[static_cast<size_t>(index)];
    const int y = black ? 1 : 66;
    const QSize size = black ? QSize(8, 64) : QSize(14, 33);
    if (SameAsPicture(view, x, y, black ? 10 : 1, black ? 1 : 66, size.width(), size.height())) {
        return kPlainKey;
    }
    for (int hand = 0; hand < 2; ++hand) {
        const QPoint lit = black ? QPoint(hand == 0 ? 165 : 173, 0) : QPoint(151, 33 * hand);
        if (!SameAsPicture(view, x, y, lit.x(), lit.y(), size.width(), 10)) { // above digit
            continue;
        }
        const QPoint at = black ? QPoint(x, 41) : QPoint(x + 3, 76);
        for (int finger = 1; finger <= 5; ++finger) {
            const QPoint g = kDigits[hand][finger - 1];
            if (SameAsPicture(view, at.x(), at.y(), g.x(), g.y(), 8, 14)) {
                return {hand, finger};
            }
        }
        return {hand, 0};
    }
    return {-2, -2};
}
