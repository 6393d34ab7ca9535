// From a key display record leaving the sequencer until the key has visibly changed in the
// view's surface. The record takes the real path: the sequencer's notification, called on a
// thread of its own as the timer thread calls it, posts an event that the UI thread's event
// loop wakes up for and draws. Offscreen, so that no display is needed.
//
// Run: QT_QPA_PLATFORM=offscreen bench/gui_key_latency
#include "SurfaceLatency.h"

#include "view/KeyboardDisplay.h"

int main(int argc, char** argv) {
    bench::UseOffscreenByDefault();
    QApplication app(argc, argv);
    CMelvoraDoc doc;
    CMelvoraView view(&doc, nullptr);
    if (!bench::ShowKeyboardView(doc, view)) {
        return 1;
    }
    CSequencer& player = *doc.m_pPlayer;
    // Plays the part of the timer thread: a key goes down, the next round up.
    const auto index = [](int n) { return static_cast<uint8_t>(5 + (n / 2) % 40); };
    return bench::MeasureSurfaceLatency(
        app, view, 3000,
        [&](int n) {
            // A pixel of the key's lower part, away from the digit.
            return QPoint(view.Keyboard().g_nKeyboardLeft + g_anWhiteKeyX[index(n)] + 1,
                          view.Keyboard().g_nKeyboardTop + 67);
        },
        [&](int n) {
            const KeyDisplayRec rec = {0, static_cast<uint8_t>(n % 2 == 0 ? 1 : 0), index(n),
                                       static_cast<uint8_t>((n / 2) % 2),
                                       static_cast<uint8_t>(1 + (n / 2) % 5)};
            player.NotifyKey(rec.data());
        },
        "key record sent -> key changed in the surface", "median <= 1000 us");
}
