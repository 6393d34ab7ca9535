// Shared pieces of the artwork generator: colours, fonts and small pixel helpers.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <initializer_list>
#include <utility>

namespace artgen {

// Hand colours of the keyboard display: right hand green, left hand blue.
inline const QColor kRightHand(64, 200, 72);
inline const QColor kRightHandShade(40, 150, 50);
inline const QColor kLeftHand(40, 96, 224);
inline const QColor kLeftHandShade(26, 64, 160);

// Pale wall behind the keyboard display (watermark tile), also behind the middle-C marker.
inline const QColor kWall(236, 240, 246);
inline const QColor kWallLettering(218, 225, 237);

// Note-bar colours of the accidentals; the accidental tool buttons are filled with them.
inline const QColor kSharpCyan(0, 255, 255);
inline const QColor kFlatGreen(0, 192, 0);
inline const QColor kNaturalYellow(255, 255, 0);
inline const QColor kNoneGreen(0, 255, 0);

// A font by family name; stops the generator when the family is not installed, so that a
// regenerated picture never silently falls back to another typeface.
QFont requireFont(const QString& family, int pixelSize, int weight = QFont::Normal);

// One character per pixel; '.' and ' ' leave the pixel alone, other characters are looked up.
using Palette = std::initializer_list<std::pair<char, QColor>>;
void blitPixels(QImage& image, int x, int y, std::initializer_list<const char*> rows,
                Palette palette);

// Pictures, each returned at its exact resource size.
QImage drawKeyboard(int scale);        // 130 (scale 1) and 133 (scale 2)
QImage drawGlyphSheet();               // 131
QImage drawWatermark();                // 141
QImage drawToolbarStrip(int bitmapId); // 128, 142, 143, 144, 145
QImage drawHint();                     // 167
QImage drawIcon(int size);             // program icon

// One 16 x 15 tool-bar cell of a strip, by command id (57600-57669, 250-276).
QImage drawToolbarCell(int commandId);

// Tiny 3 x 5 capitals and digits for tool-bar lettering.
void drawTinyText(QImage& image, int x, int y, const char* text, QColor colour);

} // namespace artgen
