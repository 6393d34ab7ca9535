// One frame of the coming notes at 1280x1024: the space above the keyboard put back to its
// background and the bars of a dense two-hand passage (sixteenths in three-note chords in each
// hand, under held notes) drawn 10 beats ahead, at a position that moves on every frame.
// Target: 2 ms or less (median).
#include <benchmark/benchmark.h>

#include "view/ComingNotes.h"
#include "view/KeyboardDisplay.h"

#include <QApplication>
#include <QPainter>

namespace {

std::vector<StreamNote> DensePassage(int nBeats) {
    std::vector<StreamNote> notes;
    const int nSixteenth = CComingNotes::kBeatTicks / 4;
    for (int k = 0; k < nBeats * 4; ++k) {
        const int64_t nStart = int64_t{k} * nSixteenth;
        for (int h = 0; h < 2; ++h) {
            // Chords walking up and down an octave; every beat a held note under them.
            const int nBase = (h == 0 ? 28 : 14) + (k % 8 < 4 ? k % 8 : 8 - k % 8);
            for (int c = 0; c < 3; ++c) {
                notes.push_back({nStart, nStart + nSixteenth, 0,
                                 static_cast<uint8_t>(nBase + 2 * c), static_cast<uint8_t>(h),
                                 static_cast<uint8_t>(1 + 2 * c)});
            }
            if (k % 4 == 0) {
                notes.push_back({nStart, nStart + CComingNotes::kBeatTicks, 1,
                                 static_cast<uint8_t>((h == 0 ? 20 : 10) + k % 5),
                                 static_cast<uint8_t>(h), 2});
            }
        }
    }
    return notes;
}

void BM_ComingNotesFrame(benchmark::State& state) {
    CKeyboardDisplay kb;
    kb.LoadKeyboardBitmap(1);
    QImage surface(1280, 1024, QImage::Format_RGB32);
    surface.fill(Qt::white);
    {
        QPainter dc(&surface);
        kb.DrawKeyboard(dc, surface.size());
    }
    const QRect space = CComingNotes::Space(kb, surface.width());
    const QImage background = surface.copy(space);
    CComingNotes coming;
    coming.SetBeats(10);
    coming.SetNotes(DensePassage(400));
    const bool abPale[2] = {false, false};
    double dPosition = 0;
    int64_t nBars = 0;
    for (auto _ : state) {
        QPainter dc(&surface);
        dc.drawImage(space.topLeft(), background);
        nBars += coming.Draw(dc, kb, dPosition, abPale).isEmpty() ? 0 : 1;
        dc.end();
        benchmark::DoNotOptimize(surface.constBits());
        dPosition += 7.3; // about 40 frames a second at 120 beats a minute
        if (dPosition > 380.0 * CComingNotes::kBeatTicks) {
            dPosition = 0;
        }
    }
    if (nBars == 0) {
        state.SkipWithError("nothing was drawn");
    }
}
BENCHMARK(BM_ComingNotesFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
