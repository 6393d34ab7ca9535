// The practice marks of the keyboard display: the coming notes above the keys, the keys the
// learner is awaited to play, and the flashes and timing ticks of the notes they played.
#include "document/MelvoraDoc.h"
#include "view/MelvoraView.h"

#include <QPainter>
#include <algorithm>

namespace {

// Colours of a wrong note and of an early / late tick.
const QColor kWrongColour(220, 0, 0);
const QColor kTimingColour(250, 170, 0);

} // namespace

void CMelvoraView::UpdateComingNotes() {
    if (m_pDoc->m_bKeyboardView != 1 || m_surface.isNull()) {
        m_frameTimer.stop();
        return;
    }
    DrawAtOnce([this](QPainter& dc) { return DrawComingSpace(dc); });
    const CSequencer* pPlayer = m_pDoc->m_pPlayer;
    const bool bRunning = pPlayer && pPlayer->IsRunning();
    if (bRunning || !m_aFlashes.empty()) {
        if (!m_frameTimer.isActive()) {
            m_frameTimer.start();
        }
    } else {
        m_frameTimer.stop();
    }
}

bool CMelvoraView::PruneFlashes() {
    const int64_t nNow = m_fnNowMs();
    std::erase_if(m_aFlashes, [nNow](const KeyFlash& f) {
        return nNow - f.nStartMs >= (f.nKind == 0 ? kFlashMs : kTimingMarkMs) || nNow < f.nStartMs;
    });
    return !m_aFlashes.empty();
}

QRect CMelvoraView::DrawComingSpace(QPainter& dc) {
    const QRect space = CComingNotes::Space(m_keyboard, width());
    if (space.isEmpty() || m_spaceBackground.size() != space.size()) {
        return {};
    }
    // Outside what the last frame drew, the space still shows its background.
    QRect changed = m_rcSpaceDrawn;
    if (!m_rcSpaceDrawn.isEmpty()) {
        dc.drawImage(m_rcSpaceDrawn.topLeft(), m_spaceBackground, m_rcSpaceDrawn);
    }
    QRect drawn;
    if (CSequencer* pPlayer = m_pDoc->m_pPlayer) {
        m_coming.Follow(*pPlayer);
        // A hand played for the learner while the other is practised is drawn paler.
        bool abPale[2];
        for (int h = 0; h < 2; ++h) {
            abPale[h] = pPlayer->GetHandMode(h) != HandMode::Practise &&
                        pPlayer->GetHandMode(1 - h) == HandMode::Practise;
        }
        drawn |= m_coming.Draw(dc, m_keyboard, pPlayer->PlayPosition(), abPale);
    }
    if (PruneFlashes()) {
        const int s = m_keyboard.g_nKeyboardScale;
        const int nKeyTop = m_keyboard.g_nKeyboardTop;
        const int64_t nNow = m_fnNowMs();
        for (const KeyFlash& f : m_aFlashes) {
            const QRect key = m_keyboard.KeyRect(f.nPitch);
            const int nDuration = f.nKind == 0 ? kFlashMs : kTimingMarkMs;
            // Full strength at first, fading to nothing.
            QColor colour = f.colour;
            colour.setAlphaF(1.0 - static_cast<float>(nNow - f.nStartMs) / nDuration);
            QRect rect;
            if (f.nKind == 0) {
                // A block wider than the key right above it, edged in white, so that it stands
                // apart from the bars that end on the key.
                rect = QRect(key.left() - 2 * s, nKeyTop - 12 * s, key.width() + 4 * s, 12 * s);
                QColor edge(Qt::white);
                edge.setAlphaF(colour.alphaF());
                dc.fillRect(rect, edge);
                dc.fillRect(rect.adjusted(s, s, -s, 0), colour);
            } else {
                const int x = f.nKind < 0 ? key.left() - 5 * s : key.right() + 1 + 2 * s;
                rect = QRect(x, nKeyTop - 14 * s, 3 * s, 14 * s);
                dc.fillRect(rect, colour);
            }
            drawn |= rect;
        }
    }
    drawn &= space;
    m_rcSpaceDrawn = drawn;
    return changed | drawn;
}

void CMelvoraView::FlashKey(int nPitch, int nHand) {
    if (m_keyboard.KeyRect(nPitch).isEmpty()) {
        return;
    }
    const QColor colour = (nHand == 0 || nHand == 1) && !m_keyboard.g_dcKeyboard.isNull()
                              ? m_keyboard.g_dcKeyboard.pixelColor(
                                    158 * m_keyboard.g_nKeyboardScale,
                                    (nHand == 0 ? 5 : 38) * m_keyboard.g_nKeyboardScale)
                              : kWrongColour;
    // A new flash of the key replaces the one still fading there.
    std::erase_if(m_aFlashes,
                  [nPitch](const KeyFlash& f) { return f.nPitch == nPitch && f.nKind == 0; });
    m_aFlashes.push_back({nPitch, colour, 0, m_fnNowMs()});
    UpdateComingNotes();
}

void CMelvoraView::MarkTiming(int nPitch, int nOffsetMs) {
    if (nOffsetMs == 0 || m_keyboard.KeyRect(nPitch).isEmpty()) {
        return;
    }
    std::erase_if(m_aFlashes,
                  [nPitch](const KeyFlash& f) { return f.nPitch == nPitch && f.nKind != 0; });
    m_aFlashes.push_back({nPitch, kTimingColour, nOffsetMs < 0 ? -1 : 1, m_fnNowMs()});
    UpdateComingNotes();
}

void CMelvoraView::MarkAwaitedKeys(const std::vector<AwaitedKey>& keys) {
    if (m_pDoc->m_bKeyboardView != 1 || m_surface.isNull()) {
        m_aAwaited = keys; // laid when the keyboard display is drawn
        return;
    }
    DrawAtOnce([this, &keys](QPainter& dc) {
        QRect changed = LiftPlayedMarks(dc);
        changed |= LiftAwaitedMarks(dc);
        m_aAwaited = keys;
        changed |= LayAwaitedMarks(dc);
        return changed | LayPlayedMarks(dc);
    });
}

QRect CMelvoraView::LiftAwaitedMarks(QPainter& dc) {
    QRect changed;
    // Last laid first: two marks on one key come off in the order they went on.
    for (auto it = m_aUnderAwaited.rbegin(); it != m_aUnderAwaited.rend(); ++it) {
        dc.drawImage(it->first.topLeft(), it->second);
        changed |= it->first;
    }
    m_aUnderAwaited.clear();
    return changed;
}

QRect CMelvoraView::LayAwaitedMarks(QPainter& dc) {
    QRect changed;
    for (const AwaitedKey& key : m_aAwaited) {
        const QRect rect = m_keyboard.KeyRect(key.nPitch);
        if (rect.isEmpty() || key.nHand < 0 || key.nHand > 1) {
            continue;
        }
        m_aUnderAwaited.emplace_back(rect, m_surface.copy(rect));
        changed |= m_keyboard.DrawAwaitedMark(dc, key.nPitch, key.nHand, key.nFinger);
    }
    return changed;
}
