#include "view/KeyboardDisplay.h"

#include <QString>

int g_nKeyboardScale = 1;
int g_bKeyboardRecentre = 0;
QImage g_dcKeyboard;

void LoadKeyboardBitmap(int nScale) {
    if (nScale != 1 && nScale != 2) {
        return;
    }
    g_dcKeyboard = QImage(nScale == 1 ? QStringLiteral(":/bitmaps/130.png")
                                      : QStringLiteral(":/bitmaps/133.png"));
}

void ReleaseKeyboardBitmap() {
    g_dcKeyboard = QImage();
}
