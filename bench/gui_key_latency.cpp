// From a key display record posted to the view until the key has visibly changed in the view's
// surface: the posted event, its dispatch and the block copies of the key. Offscreen, so that
// no display is needed.
//
// Run: QT_QPA_PLATFORM=offscreen bench/gui_key_latency
#include "document/MelvoraDoc.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "view/KeyboardDisplay.h"
#include "view/MelvoraView.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    CMelvoraDoc doc;
    doc.m_pPlayer->m_pMidiOut->m_fnCreateBackend =
        MakeRecorderFactory(std::make_shared<CMidiRecording>());
    CMelvoraView view(&doc, nullptr);
    if (!view.Create()) {
        return 1;
    }
    doc.m_bKeyboardView = 1;
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    view.InvalidateErase();

    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 5000;
    std::vector<double> aMicros;
    aMicros.reserve(kRounds);
    for (int n = 0; n < kRounds; ++n) {
        const uint8_t index = static_cast<uint8_t>(5 + n % 40);
        const uint8_t down = static_cast<uint8_t>((n / 40) % 2 == 0 ? 1 : 0);
        const KeyDisplayRec rec = {0, down, index, static_cast<uint8_t>(n % 2),
                                   static_cast<uint8_t>(1 + n % 5)};
        // A pixel of the key's lower part, away from the digit.
        const QPoint probe(g_nKeyboardLeft + g_anWhiteKeyX[index] + 1, g_nKeyboardTop + 67);
        const QRgb before = view.Surface().pixel(probe);
        const Clock::time_point t0 = Clock::now();
        QCoreApplication::postEvent(&view, new CSeqEvent(kSeqKeyEvent, 0, rec));
        // The surface changes when the event has been handled; a release of a key that was
        // not lit changes nothing, so those are timed to the end of their handling.
        do {
            QCoreApplication::sendPostedEvents(&view, kSeqKeyEvent);
        } while (down == 1 && view.Surface().pixel(probe) == before &&
                 Clock::now() - t0 < std::chrono::seconds(1));
        aMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (n % 200 == 199) {
            QApplication::processEvents(); // let the window show what changed
        }
    }
    std::sort(aMicros.begin(), aMicros.end());
    std::printf("key record posted -> key changed in the surface, %d records: median %.1f us, "
                "99th percentile %.1f us, max %.1f us (target: median <= 1000 us)\n",
                kRounds, aMicros[aMicros.size() / 2], aMicros[aMicros.size() * 99 / 100],
                aMicros.back());
    return 0;
}
