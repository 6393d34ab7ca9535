#include "view/EntryTools.h"

#include "document/EntryTools.h"
#include "document/MelvoraDoc.h"
#include "ui/CommandIds.h"
#include "view/MelvoraView.h"
#include "view/ScoreDrawing.h"

#include <QPainter>

namespace {

// The accidental each accidental tool sets.
std::optional<int32_t> ToolAccidental(int nId) {
    switch (nId) {
    case cmd::ID_ACC_SHARP:
        return 1;
    case cmd::ID_ACC_FLAT:
        return -1;
    case cmd::ID_ACC_NATURAL:
        return 10;
    case cmd::ID_ACC_NONE:
        return 0;
    default:
        return std::nullopt;
    }
}

// The note value each length tool adds.
std::optional<int32_t> ToolLength(int nId) {
    switch (nId) {
    case cmd::ID_LEN_HALF:
        return 144;
    case cmd::ID_LEN_QUARTER:
        return 72;
    case cmd::ID_LEN_EIGHTH:
        return 36;
    case cmd::ID_LEN_SIXTEENTH:
        return 18;
    case cmd::ID_LEN_THIRTY_SECOND:
        return 9;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<bool> EntryToolChecked(const CMelvoraDoc& doc, int nId) {
    if (const std::optional<int32_t> accidental = ToolAccidental(nId)) {
        // Any accidental other than the three counts as none, as in the ruler.
        const int32_t current = doc.m_nEntryAccidental;
        const bool bKnown = current == 1 || current == -1 || current == 10;
        return *accidental == (bKnown ? current : 0);
    }
    if (nId == cmd::ID_TRIPLET) {
        return doc.m_bTriplet != 0;
    }
    return std::nullopt;
}

bool CMelvoraView::OnEntryTool(int nId) {
    if (const std::optional<int32_t> accidental = ToolAccidental(nId)) {
        // Only the ruler changes: its bar and label are drawn again at once.
        m_pDoc->m_nEntryAccidental = *accidental;
        if (m_pDoc->m_bKeyboardView == 0 && m_pDoc->m_pCurMeasure) {
            DrawAtOnce([this](QPainter& dc) {
                const QRect rect = EntryRulerRect(*m_pDoc);
                dc.fillRect(rect, Qt::white);
                DrawEntryRuler(dc, *m_pDoc);
                return rect;
            });
        }
        return true;
    }
    if (const std::optional<int32_t> ticks = ToolLength(nId)) {
        AddEntryLength(*m_pDoc, *ticks);
    } else if (nId == cmd::ID_LEN_CLEAR) {
        ClearEntryTools(*m_pDoc);
    } else if (nId == cmd::ID_TRIPLET) {
        ToggleTriplet(*m_pDoc);
    } else {
        return false;
    }
    // The grid of the score follows the length and triplet tools.
    InvalidateErase();
    return true;
}
