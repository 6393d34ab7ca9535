// The program icon: a few piano keys, one lit in the right hand's green and one in the left
// hand's blue, under a pair of beamed notes, on a dark rounded tile. Drawn separately for
// each size so that the keys fall on whole pixels; the smallest size leaves out the notes.
#include "artgen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace artgen {

QImage drawIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    // Tile.
    const double inset = size >= 32 ? s / 32 : 0;
    const QRectF tile(inset, inset, s - 2 * inset, s - 2 * inset);
    QLinearGradient ground(0, tile.top(), 0, tile.bottom());
    ground.setColorAt(0, QColor(58, 74, 140));
    ground.setColorAt(1, QColor(24, 30, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(tile, s * 0.19, s * 0.19);

    // Keyboard: white keys on whole pixels, with one-pixel (or wider) gaps.
    const int whiteCount = size >= 32 ? 5 : 3;
    const int gap = std::max(1, size / 64);
    const int kbLeft = size >= 32 ? static_cast<int>(std::lround(s * 0.16)) : 2;
    const int kbRight = size - kbLeft;
    const int keyStep = (kbRight - kbLeft + gap) / whiteCount;
    const int kbWidth = keyStep * whiteCount - gap;
    const int x0 = (size - kbWidth) / 2;
    const int top = static_cast<int>(std::lround(s * (size >= 32 ? 0.52 : 0.30)));
    const int bottom = static_cast<int>(std::lround(s * 0.84));
    const int blackBottom = top + static_cast<int>(std::lround((bottom - top) * 0.58));
    p.setRenderHint(QPainter::Antialiasing, false);
    const int litWhite = size >= 32 ? 2 : 1;
    for (int k = 0; k < whiteCount; ++k) {
        const QRect key(x0 + k * keyStep, top, keyStep - gap, bottom - top);
        p.fillRect(key, QColor(250, 250, 246));
        if (k == litWhite)
            p.fillRect(QRect(key.left(), blackBottom, key.width(), key.bottom() - blackBottom + 1),
                       kRightHand);
    }
    // Black keys after the first, second and fourth white key (C D E F G).
    const int blackWidth = std::max(1, static_cast<int>(std::lround(keyStep * 0.6)));
    for (int boundary : {1, 2, 4}) {
        if (boundary >= whiteCount)
            continue;
        const int centre = x0 + boundary * keyStep - (gap + 1) / 2;
        const QRect key(centre - blackWidth / 2, top, blackWidth, blackBottom - top);
        p.fillRect(key, boundary == 4 ? kLeftHand : QColor(20, 20, 26));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    // Two beamed eighth notes above the keys.
    if (size >= 32) {
        const QColor ink(255, 255, 255);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        const double headW = s * 0.15, headH = s * 0.105;
        const double y1 = s * 0.40, y2 = s * 0.36; // centres of the two heads
        const double xa = s * 0.35, xb = s * 0.66;
        for (const QPointF c : {QPointF(xa, y1), QPointF(xb, y2)}) {
            p.save();
            p.translate(c);
            p.rotate(-22);
            p.drawEllipse(QRectF(-headW / 2, -headH / 2, headW, headH));
            p.restore();
        }
        const double stem = std::max(1.0, s * 0.035);
        const double stemTop1 = s * 0.12, stemTop2 = s * 0.08;
        const double sx1 = xa + headW / 2 - stem, sx2 = xb + headW / 2 - stem;
        p.drawRect(QRectF(sx1, stemTop1, stem, y1 - stemTop1));
        p.drawRect(QRectF(sx2, stemTop2, stem, y2 - stemTop2));
        QPainterPath beam;
        const double beamH = s * 0.075;
        beam.moveTo(sx1, stemTop1);
        beam.lineTo(sx2 + stem, stemTop2);
        beam.lineTo(sx2 + stem, stemTop2 + beamH);
        beam.lineTo(sx1, stemTop1 + beamH);
        beam.closeSubpath();
        p.drawPath(beam);
    }
    return icon;
}

} // namespace artgen
