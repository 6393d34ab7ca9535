// The edit history on a song of 1,000 measures and 100,000 notes. Targets: undo and redo of one
// step within 1 ms each; the steps of 10,000 note entries within 20 MB.
//   UndoRedo/<edit>  one undo followed by one redo of that edit (time per pair)
//   Record10000      10,000 note entries in random measures, each one step; the counter
//                    "history_MB" is the memory the steps hold
#include <benchmark/benchmark.h>

#include <random>

#include "document/MelvoraDoc.h"
#include "song/NoteRules.h"

namespace {

constexpr int kMeasures = 1000;
constexpr int kNotesPerMeasure = 100;

// 100 notes per 4/4 measure spread over the grid and the rows of both staves, fingers differing
// from measure to measure.
void FillSong(CMelvoraDoc& doc) {
    while (CountMeasures(doc.m_song) < kMeasures) {
        AppendMeasure(doc.m_song);
    }
    for (MeasureRec* m = doc.m_song.m_pFirstMeasure; m; m = m->next) {
        for (int i = 0; i < kNotesPerMeasure; ++i) {
            auto* n = new NoteRec{};
            n->onset = 9 * (i % 32);
            n->length = 9;
            n->staffY = 40 + 10 * (i / 32) * 12 + 10 * (i % 7);
            n->hand = i % 2;
            n->finger = static_cast<uint8_t>(1 + (i + m->number) % 5);
            AppendNote(m, n);
        }
        // In the order and with the pitches note entry gives a measure.
        SortNotesByPosition(m);
        DerivePitches(doc.m_song, m);
        SortNotesByPitch(m);
    }
    doc.m_pCurMeasure = FindMeasure(doc.m_song, kMeasures / 2);
}

void UndoRedo(benchmark::State& state, void (*edit)(CMelvoraDoc&)) {
    CMelvoraDoc doc;
    FillSong(doc);
    edit(doc);
    if (!doc.History().CanUndo()) {
        state.SkipWithError("the edit recorded no step");
        return;
    }
    for (auto _ : state) {
        doc.Undo();
        doc.Redo();
    }
}

void EnterNote(CMelvoraDoc& doc) {
    InsertNote(doc, 135, 300, 18);
}

void DeleteMeasures(CMelvoraDoc& doc) {
    doc.DeleteMeasures(400, 409);
}

void MoveMeasure(CMelvoraDoc& doc) {
    doc.MoveMeasuresTo(10, 10, 990);
}

void Fingering(CMelvoraDoc& doc) {
    SuggestDocFingering(doc, true);
}

void Record10000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CMelvoraDoc doc;
        FillSong(doc);
        std::mt19937 rng(1);
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            doc.m_pCurMeasure = FindMeasure(doc.m_song, 1 + static_cast<int>(rng() % kMeasures));
            InsertNote(doc, 9 * static_cast<int>(rng() % 32),
                       40 + 10 * static_cast<int>(rng() % 50), 9);
        }
        state.PauseTiming();
        state.counters["history_MB"] = static_cast<double>(doc.History().MemoryBytes()) / 1e6;
        state.counters["steps"] = static_cast<double>(doc.History().StepCount());
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(UndoRedo, EnterNote, EnterNote)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UndoRedo, DeleteTenMeasures, DeleteMeasures)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UndoRedo, MoveMeasure980Ahead, MoveMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UndoRedo, RefingerSong, Fingering)->Unit(benchmark::kMicrosecond);
BENCHMARK(Record10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
