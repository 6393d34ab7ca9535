#include "view/ScoreDrawing.h"

#include "document/MelvoraDoc.h"
#include "ui/Texts.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <algorithm>
#include <string>

int g_nScoreLeft = 0;
int g_nScoreTop = 0;
int g_nScoreBottom = 0;

namespace {

// Lines of the score are horizontal or vertical and painted as exact pixel rectangles: a
// one-pixel line from a to b covers a .. b - 1 (its end point is not painted).
void HLine(QPainter& dc, int x1, int x2, int y, QRgb c) {
    if (x2 > x1) {
        dc.fillRect(x1, y, x2 - x1, 1, QColor(c));
    } else if (x1 > x2) {
        dc.fillRect(x2 + 1, y, x1 - x2, 1, QColor(c));
    }
}

void VLine(QPainter& dc, int x, int y1, int y2, QRgb c) {
    if (y2 > y1) {
        dc.fillRect(x, y1, 1, y2 - y1, QColor(c));
    } else if (y1 > y2) {
        dc.fillRect(x, y2 + 1, 1, y1 - y2, QColor(c));
    }
}

// A horizontal line three pixels wide, centred on y, from x1 up to x2 (x1 < x2; end excluded).
void HLine3(QPainter& dc, int x1, int x2, int y, QRgb c) {
    if (x2 > x1) {
        dc.fillRect(x1, y - 1, x2 - x1, 3, QColor(c));
    }
}

// The three-pixel line in a bar's colour that hides one of its short outlines: centred on x, from
// y1 to y2 with a pixel of cap at each end, so that it covers the outline between the corners.
void CoverLine(QPainter& dc, int x, int y1, int y2, QRgb c) {
    if (y2 >= y1) {
        dc.fillRect(x - 1, y1 - 1, 3, y2 - y1 + 3, QColor(c));
    }
}

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRulerFrame = 0xFF00FFFF;

// A rectangle (x1, y1) - (x2, y2) filled with c and outlined in black: x1 .. x2 - 1, y1 .. y2 - 1.
void FillOutlined(QPainter& dc, int x1, int y1, int x2, int y2, QRgb c) {
    const int w = x2 - x1;
    const int h = y2 - y1;
    if (w <= 0 || h <= 0) {
        return;
    }
    dc.fillRect(x1, y1, w, h, QColor(kBlack));
    if (w > 2 && h > 2) {
        dc.fillRect(x1 + 1, y1 + 1, w - 2, h - 2, QColor(c));
    }
}

// Link hatching (vertical strokes) and glissando hatching (two horizontal strokes) inside a bar.
void DrawHatching(QPainter& dc, const NoteRec& note, int x1, int y1, int x2, int y2) {
    if (note.linkNo != 0) {
        const int step = x2 - x1 > 6 ? 4 : 2;
        for (int x = x1 + step; x < x2 - 2; x += step) {
            VLine(dc, x, y1 + 3, y2 - 3, kBlack);
        }
    }
    if (note.glideNo != 0) {
        for (int y = y1 + 4; y < y2; y += 4) {
            HLine(dc, x1 + 2, x2 - 2, y, kBlack);
        }
    }
}

QRgb BarColour(const NoteRec& note) {
    return note.selected != 0 ? kColourSelected : AccidentalColour(note.accidental);
}

// The glyph sheet: clefs, digits, sharp and flat. Loaded once; every copy is a plain copy.
const QImage& GlyphSheet() {
    static const QImage sheet =
        QImage(QStringLiteral(":/bitmaps/131.png")).convertToFormat(QImage::Format_RGB32);
    return sheet;
}

void CopyGlyph(QPainter& dc, int x, int y, const QRect& source) {
    dc.drawImage(QPoint(x, y), GlyphSheet(), source);
}

const QRect kTrebleClef(0, 0, 39, 145);
const QRect kBassClef(106, 0, 39, 66);
const QRect kSharp(83, 70, 11, 52);
const QRect kFlat(94, 70, 12, 52);

// The digit glyph 0-9 (null for any other value).
QRect DigitGlyph(int d) {
    if (d < 0 || d > 9) {
        return {};
    }
    const int column = d < 4 ? 0 : d < 8 ? 1 : 2;
    return {39 + 22 * column, 35 * (d - 4 * column), 22, 35};
}

void CopyDigit(QPainter& dc, int x, int y, int d) {
    const QRect glyph = DigitGlyph(d);
    if (!glyph.isNull()) {
        CopyGlyph(dc, x, y, glyph);
    }
}

// The grid levels: step, colour and the entry sum above which the triplet tool hides the level.
struct GridLevel {
    int step; // 0: the display grid step
    QRgb colour;
    int hiddenAbove; // 0: never hidden
};
constexpr GridLevel kGridLevels[] = {
    {0, 0xFFEFEFEF, 0},
    {18, 0xFFDFDFDF, 18},
    {36, 0xFFC0C0C0, 36},
    {72, 0xFF808080, 72},
};

// Calls line(x) for every grid line of the measure, level by level, with the level's colour.
template <class Line> void ForEachGridLine(const CMelvoraDoc& doc, Line line) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    for (const GridLevel& level : kGridLevels) {
        if (level.hiddenAbove != 0 && doc.m_bTriplet == 1 && doc.m_nEntrySum > level.hiddenAbove) {
            continue;
        }
        const int s = level.step != 0 ? level.step : GridStep(doc);
        if (s <= 0) {
            continue;
        }
        for (int k = 0; k <= len / s; ++k) {
            line(g_nScoreLeft + k * s, level.colour);
        }
    }
}

QFont LabelFont() {
    QFont font(Text(TextId::LabelFontFace));
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// Text at (x, y) as the top-left corner of its cell, black on an opaque white cell.
void TextOut(QPainter& dc, const QFont& font, int x, int y, const QString& text) {
    const QFontMetrics fm(font);
    const QRect cell(x, y, fm.horizontalAdvance(text), fm.height());
    dc.fillRect(cell, QColor(kWhite));
    dc.setFont(font);
    dc.setPen(QColor(kBlack));
    dc.drawText(cell, Qt::AlignLeft | Qt::AlignTop, text);
}

TextId AccidentalLabel(int32_t accidental) {
    switch (accidental) {
    case 1:
        return TextId::RulerSharp;
    case -1:
        return TextId::RulerFlat;
    case 10:
        return TextId::RulerNatural;
    default:
        return TextId::RulerNone;
    }
}

} // namespace

QRgb AccidentalColour(int32_t accidental) {
    switch (accidental) {
    case 1:
        return kColourSharp;
    case -1:
        return kColourFlat;
    case 10:
        return kColourNatural;
    default:
        return kColourNone;
    }
}

void ComputeScoreLayout(const CMelvoraDoc& doc, const QSize& client) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    g_nScoreLeft = client.width() / 2 - len / 2 + 20;
    g_nScoreTop = client.height() / 2 - 262;
    g_nScoreBottom = g_nScoreTop + 580;
}

int GridStep(const CMelvoraDoc& doc) {
    if (doc.m_nEntryLength == 0 || doc.m_bTriplet == 0) {
        return 9;
    }
    return doc.m_nEntryLength == 3 ? 6 : doc.m_nEntryLength;
}

void DrawScore(QPainter& dc, const CMelvoraDoc& doc, const QSize& client, bool bFingers) {
    const MeasureRec* m = doc.m_pCurMeasure;
    if (!m) {
        return;
    }
    ComputeScoreLayout(doc, client);
    DrawSignatures(dc, doc);
    DrawBeatGrid(dc, doc);
    DrawStaffLines(dc, doc);
    for (const NoteRec* n = m->firstNote; n; n = n->next) {
        DrawNoteBar(dc, *n);
        if (bFingers) {
            DrawFingerDigit(dc, *n);
        }
    }
    if (const MeasureRec* p = m->prev) {
        const int32_t plen = MeasureLength(p);
        for (const NoteRec* n = p->firstNote; n; n = n->next) {
            if (int64_t{n->onset} + n->length > plen) {
                DrawCarriedNoteBar(dc, *n, plen);
            }
        }
    }
    DrawEntryRuler(dc, doc);
}

void DrawSignatures(QPainter& dc, const CMelvoraDoc& doc) {
    const MeasureRec& m = *doc.m_pCurMeasure;
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;

    // Time signature on both staves: the longer of beat count and beat unit ends at the same
    // place, the shorter one stands centred under or over it.
    const std::string count = std::to_string(std::max(m.beatCount, 0));
    const std::string unit = std::to_string(std::max(m.beatUnit, 0));
    const int nWide = static_cast<int>(std::max(count.size(), unit.size()));
    int xt = L - 25 - 22 * (nWide - 1); // the left edge of the longer number
    auto drawNumber = [&](const std::string& digits, int y) {
        const int nShort = nWide - static_cast<int>(digits.size());
        int x = xt + (nShort > 0 ? 11 * nShort + 5 : 0);
        for (char c : digits) {
            CopyDigit(dc, x, T + y, c - '0');
            CopyDigit(dc, x, T + y + 240, c - '0');
            x += 22;
        }
    };
    drawNumber(count, 127);
    drawNumber(unit, 167);

    // Key signature, moved by the clefs: a bass clef above lowers the upper accidentals, a
    // treble clef below raises the lower ones.
    static constexpr int kSharpUp[7] = {0, 30, -10, 20, 50, 10, 40};
    static constexpr int kFlatUp[7] = {0, -30, 10, -20, 20, -10, 30};
    const int keyCount = std::clamp(m.keyCount, 0, 7);
    const int xk = xt - 11 * keyCount - 5;
    const int du = (m.clef == 2 || m.clef == 3) ? 20 : 0;
    const int dl = (m.clef == 1 || m.clef == 3) ? -20 : 0;
    if (m.keyKind == 1 || m.keyKind == -1) {
        const bool bSharp = m.keyKind == 1;
        const QRect& glyph = bSharp ? kSharp : kFlat;
        const int yb = bSharp ? T + 98 : T + 126;
        const int* up = bSharp ? kSharpUp : kFlatUp;
        for (int j = 0; j < 7; ++j) {
            if (j > 0 && keyCount <= j) {
                break;
            }
            // The lower staff's positions are those of the upper staff 260 pixels down.
            CopyGlyph(dc, xk + 11 * j, yb + du + up[j], glyph);
            CopyGlyph(dc, xk + 11 * j, yb + dl + up[j] + 260, glyph);
        }
    }

    // Clefs of the clef pair.
    const int xc = xk - 44;
    switch (m.clef) {
    case 0:
        CopyGlyph(dc, xc, T + 93, kTrebleClef);
        CopyGlyph(dc, xc, T + 363, kBassClef);
        break;
    case 1:
        CopyGlyph(dc, xc, T + 93, kTrebleClef);
        CopyGlyph(dc, xc, T + 333, kTrebleClef);
        break;
    case 2:
        CopyGlyph(dc, xc, T + 123, kBassClef);
        CopyGlyph(dc, xc, T + 363, kBassClef);
        break;
    case 3:
        CopyGlyph(dc, xc, T + 123, kBassClef);
        CopyGlyph(dc, xc, T + 333, kTrebleClef);
        break;
    default:
        break;
    }

    // Staff stubs through the glyphs up to the measure.
    for (int i : {6, 7, 8, 9, 10, 18, 19, 20, 21, 22}) {
        HLine3(dc, xc - 5, L, T + 4 + 20 * i, kBlack);
    }
}

void DrawBeatGrid(QPainter& dc, const CMelvoraDoc& doc) {
    const int T = g_nScoreTop;
    ForEachGridLine(doc, [&](int x, QRgb c) {
        VLine(dc, x, T + 4, T + 284, c);
        VLine(dc, x, T + 304, T + 564, c);
    });
}

void DrawStaffLines(QPainter& dc, const CMelvoraDoc& doc) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    for (int i = 0; i <= 28; ++i) {
        HLine(dc, L, L + len, T + 4 + 20 * i, kBlack);
    }
    for (int i : {6, 7, 8, 9, 10, 18, 19, 20, 21, 22}) {
        HLine3(dc, L, L + len - 1, T + 4 + 20 * i, kBlack);
    }
}

QRect DrawNoteBar(QPainter& dc, const NoteRec& note) {
    const int x1 = g_nScoreLeft + note.onset;
    const int y1 = g_nScoreTop + note.staffY;
    const int x2 = x1 + note.length;
    const int y2 = y1 + 9;
    FillOutlined(dc, x1, y1, x2, y2, BarColour(note));
    DrawHatching(dc, note, x1, y1, x2, y2);
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

QRect DrawFingerDigit(QPainter& dc, const NoteRec& note) {
    // Digits 1-5 in 3 x 5 pixels, one row a string.
    static constexpr const char* kDigits[5][5] = {
        {".#.", "##.", ".#.", ".#.", "###"}, {"##.", "..#", ".#.", "#..", "###"},
        {"##.", "..#", ".#.", "..#", "##."}, {"#.#", "#.#", "###", "..#", "..#"},
        {"###", "#..", "##.", "..#", "##."},
    };
    if (note.finger < 1 || note.finger > 5) {
        return {};
    }
    const int xBar = g_nScoreLeft + note.onset;
    // Inside the bar's outline with a pixel to spare on each side, else left of the bar.
    const int x = note.length >= 7 ? xBar + 2 : xBar - 4;
    const int y = g_nScoreTop + note.staffY + 1;
    const QColor colour(note.selected != 0 ? 0xFFFFFFFF : 0xFF000000);
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (kDigits[note.finger - 1][row][col] == '#') {
                dc.fillRect(x + col, y + row, 1, 1, colour);
            }
        }
    }
    if (note.hand == 1) {
        dc.fillRect(x, y + 6, 3, 1, colour);
    }
    return {x, y, 3, 7};
}

QRect DrawCarriedNoteBar(QPainter& dc, const NoteRec& note, int32_t plen) {
    const QRgb c = BarColour(note);
    const int x1 = g_nScoreLeft;
    const int y1 = g_nScoreTop + note.staffY;
    const int x2 = g_nScoreLeft + note.onset + note.length - plen;
    const int y2 = y1 + 9;
    FillOutlined(dc, x1, y1, x2, y2, c);
    // The bar has no left end: it continues from the previous measure.
    CoverLine(dc, x1 - 1, y1 + 2, y2 - 3, c);
    DrawHatching(dc, note, x1, y1, x2, y2);
    return QRect(QPoint(x1 - 2, y1), QPoint(std::max(x1, x2 - 1), y2 - 1));
}

int DrawNextMeasureNoteBar(QPainter& dc, const NoteRec& note, QRect* pRect) {
    const MeasureRec* p = note.measure ? note.measure->prev : nullptr;
    if (!p) {
        return 0;
    }
    const int plen = MeasureLength(p);
    const QRgb c = note.selected != 0 ? kColourSelected : kColourNextMeasure;
    const int x1 = g_nScoreLeft + plen + note.onset;
    const int y1 = g_nScoreTop + note.staffY;
    const int y2 = y1 + 9;
    const bool bCut = note.onset + note.length >= 73;
    const int x2 = bCut ? g_nScoreLeft + plen + 72 : x1 + note.length;
    FillOutlined(dc, x1, y1, x2, y2, c);
    if (bCut) {
        // The preview stops a quarter note past the bar line: no right end.
        CoverLine(dc, x2 - 1, y1 + 2, y2 - 3, c);
    }
    DrawHatching(dc, note, x1, y1, x2, y2);
    if (pRect) {
        *pRect = QRect(QPoint(x1, y1), QPoint(std::max(x1, x2), y2 - 1));
    }
    return 1;
}

int DrawEntryRuler(QPainter& dc, const CMelvoraDoc& doc) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;

    // Frame, three pixels wide with full corners.
    const int left = L - 5;
    const int right = L + len + 6;
    const int top = T - 36;
    const int bottom = T - 5;
    dc.fillRect(left - 1, top - 1, right - left + 3, 3, QColor(kRulerFrame));
    dc.fillRect(left - 1, bottom - 1, right - left + 3, 3, QColor(kRulerFrame));
    dc.fillRect(left - 1, top - 1, 3, bottom - top + 3, QColor(kRulerFrame));
    dc.fillRect(right - 1, top - 1, 3, bottom - top + 3, QColor(kRulerFrame));

    ForEachGridLine(doc, [&](int x, QRgb c) { VLine(dc, x, T - 34, T - 6, c); });

    if (doc.m_nEntryLength != 0) {
        FillOutlined(dc, L, T - 25, L + doc.m_nEntryLength, T - 16,
                     AccidentalColour(doc.m_nEntryAccidental));
        const QFont font = LabelFont();
        TextOut(dc, font, L - 60, T - 27, Text(AccidentalLabel(doc.m_nEntryAccidental)));
        if (doc.m_bTriplet != 0) {
            TextOut(dc, font, L + doc.m_nEntryLength + 5, T - 27, Text(TextId::RulerTriplet));
        }
    }
    return 0;
}

QRect EntryRulerRect(const CMelvoraDoc& doc) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    // The frame, the accidental label left of it and a triplet label after a bar as long as the
    // measure (the longest a capped sum can be).
    const int right = std::max(L + len + 8, L + doc.m_nEntryLength + 5 + 16 * 8);
    return QRect(QPoint(L - 60, T - 37), QPoint(right, T - 3));
}
