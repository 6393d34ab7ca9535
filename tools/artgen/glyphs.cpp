// Glyph sheet 131 (145 x 145, white): the clefs, the time-signature digits 0-9, the sharp and
// the flat of the score's signatures, each inside its fixed rectangle.
//
// The score copies a glyph so that its rectangle meets the staff at fixed rows, and then draws
// the staff lines (20 pixels apart, 3 wide) over it. Within each rectangle, in its own rows:
//   treble clef (0,0 39x145)   staff lines at rows 31 51 71 91 111; the curl rounds the G line (91)
//   bass clef  (106,0 39x66)   staff lines at rows 1 21 41 61; the dots flank the F line (21)
//   digit          (22x35)     two staff spaces tall, the middle line crossing it at row 17
//   sharp      (83,70 11x52)   centred on row 26
//   flat       (94,70 12x52)   its bowl on row 38
#include "artgen.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace artgen {
namespace {

// The outline of one character of a font, moved and scaled so that the source rows y0 and y1
// of the outline (its own coordinates, found from the bounds) land on the target rows.
QPainterPath glyphOutline(const QFont& font, const QString& text) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path;
}

// Places path so that its bounding box gets the given height, its top at top and its
// horizontal centre at centreX; a glyph wider than maxWidth at that height is narrowed.
QPainterPath fitHeight(const QPainterPath& path, double top, double height, double centreX,
                       double maxWidth = 1e9) {
    const QRectF b = path.boundingRect();
    const double k = height / b.height();
    const double kx = std::min(k, maxWidth / b.width());
    QTransform t;
    t.translate(centreX, top);
    t.scale(kx, k);
    t.translate(-b.center().x(), -b.top());
    return t.map(path);
}

void fillPath(QPainter& p, const QPainterPath& path) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
}

void drawSharp(QPainter& p, double x0, double y0) {
    // Two upright strokes, the right one set a little higher, crossed by two heavy bars
    // that rise to the right.
    const double c = y0 + 26;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(x0 + 2.4, c - 20, 1.6, 43));
    p.drawRect(QRectF(x0 + 7.0, c - 23, 1.6, 43));
    for (double mid : {c - 8.5, c + 8.5}) {
        QPainterPath bar;
        bar.moveTo(x0 + 0.5, mid + 1.5 - 2.6);
        bar.lineTo(x0 + 10.5, mid - 1.5 - 2.6);
        bar.lineTo(x0 + 10.5, mid - 1.5 + 2.6);
        bar.lineTo(x0 + 0.5, mid + 1.5 + 2.6);
        bar.closeSubpath();
        p.drawPath(bar);
    }
}

void drawFlat(QPainter& p, double x0, double y0) {
    // An upright stem with a round-bellied bowl on its lower end; the bowl's middle is on the
    // note's line.
    const double c = y0 + 38;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(x0 + 1.0, y0 + 3, 2.0, c + 10.5 - (y0 + 3)));
    QPainterPath bowl;
    bowl.moveTo(x0 + 2.8, c - 3.0);
    bowl.cubicTo(x0 + 6.5, c - 9.5, x0 + 11.8, c - 7.5, x0 + 11.2, c - 2.5);
    bowl.cubicTo(x0 + 10.6, c + 2.5, x0 + 6.5, c + 7.0, x0 + 2.8, c + 10.5);
    bowl.lineTo(x0 + 2.8, c + 7.6);
    bowl.cubicTo(x0 + 5.4, c + 4.6, x0 + 7.6, c + 1.5, x0 + 7.5, c - 1.6);
    bowl.cubicTo(x0 + 7.4, c - 4.4, x0 + 5.0, c - 4.2, x0 + 2.8, c - 0.2);
    bowl.closeSubpath();
    p.drawPath(bowl);
}

} // namespace

QImage drawGlyphSheet() {
    QImage sheet(145, 145, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);

    const QFont music = requireFont("FreeSerif", 200);

    // Treble clef: spans rows 1..143, so the curl falls round the G line.
    const QPainterPath treble = glyphOutline(music, QString::fromUcs4(U"\U0001D11E", 1));
    p.setClipRect(0, 0, 39, 145);
    fillPath(p, fitHeight(treble, 1, 143, 19.5, 37));

    // Bass clef: from the top line down below the fourth line.
    const QPainterPath bass = glyphOutline(music, QString::fromUcs4(U"\U0001D122", 1));
    p.setClipRect(106, 0, 39, 66);
    fillPath(p, fitHeight(bass, 0.5, 64, 106 + 19.5, 38));

    // Digits 0-9, heavy serif figures two staff spaces tall.
    const QFont figures = requireFont("FreeSerif", 200, QFont::Bold);
    const QPoint cell[10] = {{39, 0},  {39, 35}, {39, 70},  {39, 105}, {61, 0},
                             {61, 35}, {61, 70}, {61, 105}, {83, 0},   {83, 35}};
    for (int d = 0; d < 10; ++d) {
        p.setClipRect(QRect(cell[d], QSize(22, 35)));
        const QPainterPath digit = glyphOutline(figures, QString::number(d));
        fillPath(p, fitHeight(digit, cell[d].y() + 1.5, 32, cell[d].x() + 11));
    }

    p.setClipRect(83, 70, 11, 52);
    drawSharp(p, 83, 70);
    p.setClipRect(94, 70, 12, 52);
    drawFlat(p, 94, 70);
    p.end();
    return sheet;
}

} // namespace artgen
