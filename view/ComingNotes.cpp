/*
 * Draws a compiled track's notes as bars falling towards the keyboard picture. Follow reloads the
 * notes only when the sequencer's track generation changes, and SetNotes stores them beside a
 * running maximum of their ends. Draw binary-searches that maximum to skip every note already
 * over, then walks forward until a note starts beyond the shown beats. Bar heights come from
 * BeatHeight, which shares the space above the keys among the beats, and the colours come from the
 * keyboard image.
 */
#include "view/ComingNotes.h"

#include "playback/Sequencer.h"
#include "view/KeyboardDisplay.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Pixels kept free at the top of the space, above the farthest beat.
constexpr int kTopMargin = 10;

} // namespace

void CComingNotes::Follow(CSequencer& player) {
    const uint32_t uGeneration = player.TrackGeneration();
    // m_bFollowing makes the first call load even when the generation equals the initial 0.
    if (m_bFollowing && uGeneration == m_uGeneration) {
        return;
    }
    m_bFollowing = true;
    m_uGeneration = uGeneration;
    const CSequencerTrack* pTrack = player.GetTrack(0);
    SetNotes(pTrack ? pTrack->ListNotes() : std::vector<StreamNote>{});
}

void CComingNotes::SetNotes(std::vector<StreamNote> notes) {
    m_aNotes = std::move(notes);
    m_anEndSoFar.resize(m_aNotes.size());
    // Ends 100, 50, 300 give 100, 100, 300: non-decreasing, as the binary search in Draw needs.
    int64_t nEnd = INT64_MIN;
    for (size_t i = 0; i < m_aNotes.size(); ++i) {
        nEnd = std::max(nEnd, m_aNotes[i].nEnd);
        m_anEndSoFar[i] = nEnd;
    }
}

QRect CComingNotes::Space(const CKeyboardDisplay& kb, int nClientWidth) {
    return {0, 0, nClientWidth, std::max(0, kb.g_nKeyboardTop)};
}

double CComingNotes::BeatHeight(const CKeyboardDisplay& kb) const {
    // Keyboard top 410, scale 1, 4 beats: (410 - 10) / 4 = 100 pixels per beat; a space no taller
    // than the margin gives 0, and Draw then draws nothing.
    return std::max(0, kb.g_nKeyboardTop - kTopMargin * kb.g_nKeyboardScale) /
           static_cast<double>(m_nBeats);
}

QRect CComingNotes::Draw(QPainter& dc, const CKeyboardDisplay& kb, double dPosition,
                         const bool (&abPale)[2]) const {
    const int s = kb.g_nKeyboardScale;
    const int nKeyTop = kb.g_nKeyboardTop;
    const double dPixelsPerTick = BeatHeight(kb) / kBeatTicks;
    if (m_aNotes.empty() || dPixelsPerTick <= 0 || kb.g_dcKeyboard.isNull()) {
        return {};
    }
    const double dHorizon = dPosition + static_cast<double>(m_nBeats) * kBeatTicks;
    // The first note that still sounds at the position; none before it can be seen.
    const auto first = std::upper_bound(m_anEndSoFar.begin(), m_anEndSoFar.end(), dPosition,
                                        [](double d, int64_t nEnd) { return d < nEnd; });
    // For running ends 100, 100, 300 and position 120, nFirst is 2.
    const size_t nFirst = static_cast<size_t>(first - m_anEndSoFar.begin());

    // The lit-key colours of the keyboard picture, and a darker edge that parts two bars of one
    // key.
    const QColor aFill[2] = {kb.g_dcKeyboard.pixelColor(158 * s, 5 * s),
                             kb.g_dcKeyboard.pixelColor(158 * s, 38 * s)};
    QColor aPaleFill[2];
    QColor aEdge[2];
    for (int h = 0; h < 2; ++h) {
        aEdge[h] = aFill[h].darker(220);
        // One third fill, two thirds white: a component of 90 becomes (90 + 510) / 3 = 200.
        aPaleFill[h] = QColor((aFill[h].red() + 2 * 255) / 3, (aFill[h].green() + 2 * 255) / 3,
                              (aFill[h].blue() + 2 * 255) / 3);
    }

    const QRect space(0, 0, dc.device()->width(), nKeyTop);
    QRect written;
    dc.save();
    dc.setClipRect(space);
    // White keys first: the bars of the black keys, which lie between them, stay on top.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (size_t i = nFirst; i < m_aNotes.size(); ++i) {
            const StreamNote& n = m_aNotes[i];
            // Notes are ordered by start, so the first one past the horizon ends the pass.
            if (static_cast<double>(n.nStart) >= dHorizon) {
                break;
            }
            if (n.byBlack != nPass || static_cast<double>(n.nEnd) <= dPosition) {
                continue;
            }
            // A sounding note's start is clamped to the position so that its bar rests on the key.
            // At 100 pixels per beat and key top 410, a note from 480 to 960 ticks ahead spans y
            // 210 to 310.
            const int nBottom =
                nKeyTop -
                static_cast<int>(std::lround(std::max(0.0, n.nStart - dPosition) * dPixelsPerTick));
            const int nTop =
                nKeyTop - static_cast<int>(std::lround((n.nEnd - dPosition) * dPixelsPerTick));
            const int nKeyX = n.byBlack ? g_anBlackKeyX[n.byIndex] : g_anWhiteKeyX[n.byIndex];
            const int x = kb.g_nKeyboardLeft + s * (n.byBlack ? nKeyX : nKeyX + 1);
            const int w = s * (n.byBlack ? 8 : 12);
            const QRect bar(x, nTop, w, std::max(1, nBottom - nTop));
            written |= bar;
            const bool bPale = abPale[n.byHand];
            dc.fillRect(bar, aEdge[n.byHand]);
            dc.fillRect(bar.adjusted(s, s, -s, -s), bPale ? aPaleFill[n.byHand] : aFill[n.byHand]);
            if (n.byFinger != 0) {
                // The finger digit of the lit keys, at the bar's lower end.
                const QPoint glyph = kb.DigitGlyph(n.byHand, n.byFinger);
                const QPoint at(x + (w - 8 * s) / 2, nBottom - 15 * s);
                dc.drawImage(at, kb.g_dcKeyboard, QRect(glyph * s, QSize(8 * s, 14 * s)));
                written |= QRect(at, QSize(8 * s, 14 * s));
            }
        }
    }
    dc.restore();
    // Bars reaching above the space were clipped, so the reported rectangle is cut to the space as
    // well.
    return written & space;
}
