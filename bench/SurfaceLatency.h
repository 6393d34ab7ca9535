// Shared by the benchmarks that time something arriving on another thread until it has
// visibly changed the view's surface: the view set up on its keyboard display, and the rounds
// that send, wait for the UI thread to draw, and read the pixel back.
#pragma once

#include "document/MelvoraDoc.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "view/MelvoraView.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline constexpr QEvent::Type kProbeEvent = static_cast<QEvent::Type>(QEvent::User + 100);

// Handles the event posted right behind each round's message: by then the message has been
// drawn (events posted to one thread are delivered in order). It reads the pixel back.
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

// The offscreen platform unless another is asked for.
inline void UseOffscreenByDefault() {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
}

// Opens the view on a recorder and shows its keyboard display. False when it cannot.
inline bool ShowKeyboardView(CMelvoraDoc& doc, CMelvoraView& view) {
    doc.m_pPlayer->m_pMidiOut->m_fnCreateBackend =
        MakeRecorderFactory(std::make_shared<CMidiRecording>());
    if (!view.Create()) {
        return false;
    }
    doc.m_bKeyboardView = 1;
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    view.InvalidateErase();
    QApplication::processEvents();
    return true;
}

// Runs nRounds rounds on a thread of its own, about one a millisecond, each waiting for the
// previous one to be seen: fnPixel(n) names the pixel that round changes, fnSend(n) sends it.
// Prints the figures under pszWhat; returns 0 when every round changed its pixel.
inline int MeasureSurfaceLatency(QApplication& app, const CMelvoraView& view, int nRounds,
                                 const std::function<QPoint(int)>& fnPixel,
                                 const std::function<void(int)>& fnSend, const char* pszWhat,
                                 const char* pszTarget) {
    CProbe probe(view);
    probe.m_aMicros.reserve(static_cast<size_t>(nRounds));
    std::thread sender([&] {
        for (int n = 0; n < nRounds; ++n) {
            while (!probe.m_bDone.load()) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(700));
            probe.m_at = fnPixel(n);
            probe.m_before = view.Surface().pixel(probe.m_at);
            probe.m_bDone = false;
            probe.m_sent = Clock::now();
            fnSend(n);
            QCoreApplication::postEvent(&probe, new QEvent(kProbeEvent));
        }
        while (!probe.m_bDone.load()) {
            std::this_thread::yield();
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    sender.join();

    std::vector<double>& a = probe.m_aMicros;
    std::sort(a.begin(), a.end());
    std::printf("%s, %zu rounds (%d unchanged): median %.1f us, 99th percentile %.1f us, max "
                "%.1f us (target: %s)\n",
                pszWhat, a.size(), probe.m_nUnchanged, a[a.size() / 2], a[a.size() * 99 / 100],
                a.back(), pszTarget);
    return probe.m_nUnchanged == 0 ? 0 : 1;
}

} // namespace bench
