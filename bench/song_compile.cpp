// Compile time of songs of 1,000 to 100,000 notes. Target: 100,000 notes in
// 15 ms or less, growing linearly with the number of notes. BM_PlayToFirstNote: from Play on
// a changed song (compile included) to its first note sent to the output, the sequencer
// driven by its external clock. Target: 20 ms or less at 10,000 notes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "document/MelvoraDoc.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/NoteRules.h"
#include "song/SongModel.h"

namespace {

// A two-hand song of eight notes per 4/4 measure: a left-hand half-note pair and
// right-hand quarters, with a link chain, a glissando into the next measure every
// fourth measure, a staccato and a half-speed note.
void FillSong(CMelvoraDoc& doc, int notes) {
    MeasureRec* m = doc.m_song.m_pFirstMeasure;
    for (int i = 0; i < notes; ++i) {
        if (i > 0 && i % 8 == 0) {
            AppendMeasure(doc.m_song);
            m = m->next;
        }
        const int k = i % 8;
        auto* n = new NoteRec{};
        const int32_t measureIndex = m->number;
        if (k < 2) {
            n->onset = k == 0 ? 0 : 144;
            n->length = 144;
            n->pitch = 40 + (measureIndex + k) % 12;
            n->hand = 1;
            n->finger = static_cast<uint8_t>(5 - k);
        } else {
            n->onset = (k - 2) * 48;
            n->length = 48;
            n->pitch = 60 + (measureIndex * 3 + k) % 24;
            n->finger = static_cast<uint8_t>(1 + k % 5);
        }
        if (k == 2 || k == 3)
            n->linkNo = 1;
        if (k == 4)
            n->staccato = 1;
        if (k == 5 && measureIndex % 16 == 0)
            n->halfSpeed = 1;
        if (k == 7 && measureIndex % 4 == 0) {
            n->glideNo = 1;
            n->onset = 240;
        }
        AppendNote(m, n);
    }
    // The note that a glissando of the measure before leads into.
    for (MeasureRec* p = doc.m_song.m_pFirstMeasure->next; p; p = p->next)
        if (p->prev->number % 4 == 0 && p->firstNote)
            p->firstNote->glideNo = -1;
    RenumberNotes(doc.m_song);
}

void BM_Compile(benchmark::State& state) {
    CMelvoraDoc doc;
    FillSong(doc, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Compile(doc);
        benchmark::DoNotOptimize(doc.m_pPlayer->GetTrack(0)->m_uLength);
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = doc.m_pPlayer->GetTrack(0)->m_uLength;
}

// What the play command does once the output is ready: compile the changed song, rewind, the
// program change, start; then the timer's ticks until the first note-on has been sent.
void BM_PlayToFirstNote(benchmark::State& state) {
    CMelvoraDoc doc;
    FillSong(doc, static_cast<int>(state.range(0)));
    auto pRecording = std::make_shared<CMidiRecording>();
    pRecording->Reserve(1 << 16);
    CMidiOutDevice& device = *doc.m_pPlayer->m_pMidiOut;
    device.m_fnCreateBackend = MakeRecorderFactory(pRecording);
    device.m_hOwnerWnd = &doc;
    if (device.Open() != 0) {
        state.SkipWithError("the recorder did not open");
        return;
    }
    CSequencer& player = *doc.m_pPlayer;
    player.SetExternalClock(true);
    auto firstNoteSent = [&] {
        for (uint32_t uMsg : pRecording->ShortMessages())
            if ((uMsg & 0xF0) == 0x90)
                return true;
        return false;
    };
    for (auto _ : state) {
        pRecording->Clear();
        Compile(doc);
        player.RewindAll();
        device.SendShort(0xC0, doc.m_song.m_nProgram, 0);
        player.Start();
        for (int i = 0; i < 1000 && !firstNoteSent(); ++i)
            player.RunTimerTick();
        state.PauseTiming();
        player.Stop();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PlayToFirstNote)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
