// Keyboard display: the scale and placement of the 88-key keyboard and the keyboard picture of
// the current scale, kept for the life of the view window.
#pragma once

#include <QImage>

// 1 normal, 2 double size (the magnifier command switches it).
extern int g_nKeyboardScale;
// The next keyboard paint centres the keyboard again (set when the window is resized).
extern int g_bKeyboardRecentre;
// The keyboard picture of the current scale (bitmap 130 at scale 1, 133 at scale 2).
extern QImage g_dcKeyboard;

// Loads the keyboard picture of the given scale (1 or 2) in place of the previous one; any other
// scale does nothing.
void LoadKeyboardBitmap(int nScale);

// Releases the keyboard picture (when the view window goes away).
void ReleaseKeyboardBitmap();
