// From a learner's note-on arriving at the input during a play-along run until its live
// judgement (the flash above its key) is drawn in the view's surface. The note takes the real
// path: the input device hands it to the practice run, which records it on the run's clock and
// posts it to the UI thread, where it is judged against the practised notes near it and its key
// flashes. The sample song, right hand practised, on the external clock (the run stands at its
// start, so every note is judged against the song's first notes). Offscreen.
//
// Run: QT_QPA_PLATFORM=offscreen bench/gui_judge_latency
#include "SurfaceLatency.h"

#include "document/SampleSong.h"
#include "playback/MidiInDevice.h"
#include "playback/Transport.h"
#include "view/KeyboardDisplay.h"

#include <atomic>

int main(int argc, char** argv) {
    bench::UseOffscreenByDefault();
    QApplication app(argc, argv);
    CMelvoraDoc doc;
    CMelvoraView view(&doc, nullptr);
    if (!bench::ShowKeyboardView(doc, view)) {
        return 1;
    }
    doc.LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
    CSequencer& player = *doc.m_pPlayer;
    player.SetExternalClock(true);
    player.SetHandMode(0, HandMode::Practise);
    player.SetPracticeMode(PracticeMode::PlayAlong);
    if (!view.OnPlay()) {
        return 1;
    }
    // Each round's flash is the only one: the marks' clock moves on a second a round, so the
    // flash of the round before has faded when the next is drawn.
    std::atomic<int64_t> nRound{0};
    view.SetMarkClock([&nRound] { return nRound.load() * 1000; });
    CMidiInDevice& input = *doc.m_pMidiIn;
    const auto key = [](int n) { return 60 + (n % 2) * 7; };
    const CKeyboardDisplay& kb = view.Keyboard();
    const int nRet = bench::MeasureSurfaceLatency(
        app, view, 2000,
        [&](int n) {
            return QPoint(kb.KeyRect(key(n)).center().x(),
                          kb.g_nKeyboardTop - 6 * kb.g_nKeyboardScale);
        },
        [&](int n) {
            nRound = n;
            const uint8_t aOn[3] = {0x90, static_cast<uint8_t>(key(n)), 90};
            const uint8_t aOff[3] = {0x80, static_cast<uint8_t>(key(n)), 0};
            input.Receive(aOn, 3);
            input.Receive(aOff, 3);
        },
        "input note-on in a practice run -> its judgement flashed in the surface",
        "median <= 2000 us");
    doc.m_pTransport->Stop(); // not the view's Stop: no results are kept from a benchmark
    return nRet;
}
