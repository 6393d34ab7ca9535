// Watermark tile 141 (100 x 30) behind the keyboard display, and the hint image 167
// (180 x 35) shown under the keyboard: two lines of Japanese telling the user to press the
// score-edit button, whose tool-bar picture stands in the text.
#include "artgen.h"

#include <QPainter>
#include <QPainterPath>

namespace artgen {

QImage drawWatermark() {
    QImage tile(100, 30, QImage::Format_RGB32);
    tile.fill(kWall);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = requireFont("DejaVu Serif", 17);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    QPainterPath name;
    name.addText(0, 0, font, "Melvora");
    const QRectF b = name.boundingRect();
    // Centred in the tile, so that the wall of tiles reads as an even pattern.
    name.translate(50 - b.center().x(), 15 - b.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(kWallLettering);
    p.drawPath(name);
    return tile;
}

QImage drawHint() {
    QImage hint(180, 35, QImage::Format_RGB32);
    hint.fill(QColor(255, 252, 228));
    QPainter p(&hint);
    p.setPen(QColor(196, 184, 128));
    p.drawRect(0, 0, 179, 34);

    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(requireFont("IPAGothic", 12));
    p.setPen(QColor(48, 44, 32));
    // Line 1: 楽譜の編集に戻るときは   Line 2: [button] ボタンを押してください
    p.drawText(QRect(6, 3, 170, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("楽譜の編集に戻るときは"));
    const QImage button = drawToolbarCell(255);
    const QRect frame(6, 17, 18, 17);
    p.fillRect(frame, QColor(236, 233, 216));
    p.setPen(QColor(160, 152, 120));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.drawImage(frame.x() + 1, frame.y() + 1, button);
    p.setPen(QColor(48, 44, 32));
    p.drawText(QRect(28, 18, 148, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8("ボタンを押してください"));
    return hint;
}

} // namespace artgen
