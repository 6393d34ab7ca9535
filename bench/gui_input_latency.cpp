// From a note arriving at the input until its mark is drawn on the keyboard display in the
// view's surface. The note takes the real path: a thread of its own hands it to the input
// device as RtMidi's input thread does; the device echoes it and hands it to the view's
// listener, which posts it to the UI thread, whose event loop wakes up and draws the mark.
// Offscreen, so that no display is needed.
//
// Run: QT_QPA_PLATFORM=offscreen bench/gui_input_latency
#include "SurfaceLatency.h"

#include "playback/MidiInDevice.h"
#include "view/KeyboardDisplay.h"

int main(int argc, char** argv) {
    bench::UseOffscreenByDefault();
    QApplication app(argc, argv);
    CMelvoraDoc doc;
    CMelvoraView view(&doc, nullptr);
    if (!bench::ShowKeyboardView(doc, view)) {
        return 1;
    }
    CMidiInDevice& input = *doc.m_pMidiIn;
    // Plays the part of RtMidi's input thread: a key goes down, the next round up.
    const auto key = [](int n) { return 36 + (n / 2) % 48; };
    return bench::MeasureSurfaceLatency(
        app, view, 3000, [&](int n) { return view.Keyboard().PlayedMarkRect(key(n)).center(); },
        [&](int n) {
            const uint8_t aMessage[3] = {static_cast<uint8_t>(n % 2 == 0 ? 0x90 : 0x80),
                                         static_cast<uint8_t>(key(n)), 90};
            input.Receive(aMessage, 3);
        },
        "input note -> its mark changed in the surface", "median <= 2000 us");
}
