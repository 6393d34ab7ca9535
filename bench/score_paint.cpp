// The score-edit display at 1280x1024. Targets: a full paint (erase, signatures, grid, lines,
// 200 note bars with link and glissando hatching, bars carried over from the measure before,
// ruler) in 2 ms or less (median); a click on the score to its new bar in the surface in 5 ms or
// less.
#include <benchmark/benchmark.h>

#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"
#include "view/MelvoraView.h"
#include "view/ScoreDrawing.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

NoteRec* Put(MeasureRec* m, int onset, int staffY, int length) {
    auto* n = new NoteRec{};
    n->onset = onset;
    n->staffY = staffY;
    n->length = length;
    AppendNote(m, n);
    return n;
}

// A second measure of 200 notes (every row of the staff holding sixteenths and eighths, in link
// and glissando chains) after a measure whose 40 notes sound on into it.
struct DenseScore {
    CMelvoraDoc doc;
    CMelvoraView view{&doc, nullptr};

    DenseScore() {
        AppendMeasure(doc.m_song);
        MeasureRec* first = doc.m_song.m_pFirstMeasure;
        MeasureRec* second = first->next;
        for (int i = 0; i < 40; ++i) {
            Put(first, 252, 10 * (i < 20 ? i : i + 10), 72)->linkNo = 1;
        }
        int notes = 0;
        for (int row = 0; row <= 570 && notes < 200; row += 10) {
            if (row == 290) {
                continue;
            }
            for (int onset = 72; onset < 288 && notes < 200; onset += 54, ++notes) {
                NoteRec* n = Put(second, onset, row, notes % 2 ? 18 : 36);
                n->linkNo = static_cast<int8_t>(notes % 3 ? 1 + notes % 50 : 0);
                n->glideNo = static_cast<int8_t>(notes % 4 == 0 ? 1 : 0);
                n->accidental = (notes % 4 == 1) ? 1 : (notes % 4 == 2) ? -1 : 0;
            }
        }
        doc.m_pCurMeasure = second;
        view.resize(1280, 1024);
        view.InvalidateErase();
    }
};

void BM_FullScorePaint(benchmark::State& state) {
    DenseScore score;
    for (auto _ : state) {
        score.view.InvalidateErase();
        benchmark::DoNotOptimize(score.view.Surface().constBits());
    }
}
BENCHMARK(BM_FullScorePaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_ClickToNewBar(benchmark::State& state) {
    DenseScore score;
    // An empty place: a quarter at the start of the measure, low in the lower staff (the
    // measure's own notes start at tick 72, the carried ones stand higher).
    const QPoint pt(g_nScoreLeft + 2, g_nScoreTop + 524);
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, pt, score.view.mapToGlobal(pt), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&score.view, &press);
        benchmark::DoNotOptimize(score.view.Surface().pixel(pt));
        state.PauseTiming();
        NoteRec* pNew = score.doc.m_pCurMeasure->firstNote;
        if (pNew->onset != 0) {
            state.SkipWithError("the click entered no note");
            break;
        }
        DeleteNote(score.doc, pNew);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClickToNewBar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
