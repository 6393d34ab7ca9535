// From a key display record leaving the sequencer until the key has visibly changed in the
// view's surface. The record takes the real path: the sequencer's notification, called on a
// thread of its own as the timer thread calls it, posts an event that the UI thread's event
// loop wakes up for and draws. Offscreen, so that no display is needed.
//
// Run: QT_QPA_PLATFORM=offscreen bench/gui_key_latency
#include "document/MelvoraDoc.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "view/KeyboardDisplay.h"
#include "view/MelvoraView.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr QEvent::Type kProbeEvent = static_cast<QEvent::Type>(QEvent::User + 100);

// Handles the event posted right behind each key record: by then the record has been drawn
// (events posted to one thread are delivered in order). It reads the key back from the surface.
class CProbe : public QObject {
public:
    explicit CProbe(const CMelvoraView& view) : m_view(view) {}

    Clock::time_point m_sent;
    QPoint m_at;
    QRgb m_before = 0;
    std::vector<double> m_aMicros;
    int m_nUnchanged = 0;
    std::atomic<bool> m_bDone{true};

protected:
    bool event(QEvent* e) override {
        if (e->type() != kProbeEvent) {
            return QObject::event(e);
        }
        const QRgb now = m_view.Surface().pixel(m_at);
        m_aMicros.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - m_sent).count());
        m_nUnchanged += now == m_before ? 1 : 0;
        m_bDone = true;
        return true;
    }

private:
    const CMelvoraView& m_view;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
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
    QApplication::processEvents();

    CProbe probe(view);
    constexpr int kRounds = 3000;
    probe.m_aMicros.reserve(kRounds);
    CSequencer& player = *doc.m_pPlayer;
    // Plays the part of the timer thread: a key goes down, the next round up, about every
    // millisecond, each record waiting for the previous one to be seen.
    std::thread sequencer([&] {
        for (int n = 0; n < kRounds; ++n) {
            const uint8_t index = static_cast<uint8_t>(5 + (n / 2) % 40);
            const uint8_t down = static_cast<uint8_t>(n % 2 == 0 ? 1 : 0);
            const KeyDisplayRec rec = {0, down, index, static_cast<uint8_t>((n / 2) % 2),
                                       static_cast<uint8_t>(1 + (n / 2) % 5)};
            while (!probe.m_bDone.load()) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(700));
            // A pixel of the key's lower part, away from the digit.
            probe.m_at = QPoint(view.Keyboard().g_nKeyboardLeft + g_anWhiteKeyX[index] + 1,
                                view.Keyboard().g_nKeyboardTop + 67);
            probe.m_before = view.Surface().pixel(probe.m_at);
            probe.m_bDone = false;
            probe.m_sent = Clock::now();
            player.NotifyKey(rec.data());
            QCoreApplication::postEvent(&probe, new QEvent(kProbeEvent));
        }
        while (!probe.m_bDone.load()) {
            std::this_thread::yield();
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    sequencer.join();

    std::vector<double>& a = probe.m_aMicros;
    std::sort(a.begin(), a.end());
    std::printf(
        "key record sent -> key changed in the surface, %zu records (%d unchanged): "
        "median %.1f us, 99th percentile %.1f us, max %.1f us (target: median <= 1000 us)\n",
        a.size(), probe.m_nUnchanged, a[a.size() / 2], a[a.size() * 99 / 100], a.back());
    return probe.m_nUnchanged == 0 ? 0 : 1;
}
