#include "view/ScoreDrawing.h"

#include "document/MelvoraDoc.h"

#include <QPainter>
#include <QSize>

int g_nScoreLeft = 0;
int g_nScoreTop = 0;
int g_nScoreBottom = 0;

void ComputeScoreLayout(const CMelvoraDoc& doc, const QSize& client) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    g_nScoreLeft = client.width() / 2 - len / 2 + 20;
    g_nScoreTop = client.height() / 2 - 262;
    g_nScoreBottom = g_nScoreTop + 580;
}

void DrawStaffLines(QPainter& dc, const CMelvoraDoc& doc) {
    const int len = MeasureLength(doc.m_pCurMeasure);
    const int L = g_nScoreLeft;
    const int T = g_nScoreTop;
    // Lines do not paint their end point: a line from x1 to x2 covers x1 .. x2 - 1.
    dc.setPen(QPen(Qt::black, 1));
    for (int i = 0; i <= 28; ++i) {
        const int y = T + 4 + 20 * i;
        if (len > 0) {
            dc.drawLine(L, y, L + len - 1, y);
        }
    }
    QPen staff(Qt::black, 3);
    staff.setCapStyle(Qt::FlatCap);
    dc.setPen(staff);
    for (int i : {6, 7, 8, 9, 10, 18, 19, 20, 21, 22}) {
        const int y = T + 4 + 20 * i;
        if (len > 1) {
            dc.drawLine(L, y, L + len - 2, y);
        }
    }
}
