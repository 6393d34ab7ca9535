// Suggested fingering of a 10,000-note piece: one hand playing runs, leaps, repeated notes and
// three-note chords with held bass notes, the other hand's notes in the same song. Target: the
// whole piece (both hands) in 50 ms or less.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fingering/Fingering.h"

namespace {

// A deterministic pseudo-random piece of `count` notes for one hand.
std::vector<FingerNote> MakeHand(int count, int base, uint32_t seed) {
    std::vector<FingerNote> notes;
    notes.reserve(static_cast<size_t>(count));
    uint32_t r = seed;
    auto next = [&r] {
        r = r * 1664525u + 1013904223u;
        return r >> 16;
    };
    int pitch = base;
    double t = 0;
    while (static_cast<int>(notes.size()) < count) {
        const uint32_t kind = next() % 16;
        if (kind == 0 && count - static_cast<int>(notes.size()) >= 3) {
            // A chord: root, third and fifth, held for a half note.
            for (int step : {0, 4, 7})
                notes.push_back({pitch + step, t, 500.0, 0});
            t += 500;
            continue;
        }
        const int moves[] = {1, 2, -1, -2, 2, 1, 0, 3, -3, 4, -4, 5, -5, 7, -7, 12};
        pitch += moves[next() % 16];
        if (pitch < base - 12 || pitch > base + 19)
            pitch = base;
        notes.push_back({pitch, t, 120.0, 0});
        t += 125;
    }
    return notes;
}

void BM_SuggestFingering(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const std::vector<FingerNote> right = MakeHand(notes / 2, 67, 1);
    const std::vector<FingerNote> left = MakeHand(notes - notes / 2, 48, 2);
    for (auto _ : state) {
        std::vector<FingerNote> r = right;
        std::vector<FingerNote> l = left;
        benchmark::DoNotOptimize(SuggestFingering(r, FINGER_HAND_RIGHT));
        benchmark::DoNotOptimize(SuggestFingering(l, FINGER_HAND_LEFT));
    }
    state.SetItemsProcessed(state.iterations() * notes);
}
BENCHMARK(BM_SuggestFingering)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One hand alone, all 10,000 notes.
void BM_SuggestFingeringOneHand(benchmark::State& state) {
    const std::vector<FingerNote> right = MakeHand(static_cast<int>(state.range(0)), 67, 3);
    for (auto _ : state) {
        std::vector<FingerNote> r = right;
        benchmark::DoNotOptimize(SuggestFingering(r, FINGER_HAND_RIGHT));
    }
}
BENCHMARK(BM_SuggestFingeringOneHand)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
