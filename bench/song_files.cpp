// Loading and saving a song file of 100,000 notes. Target: 50 ms or less for
// each. "Save" is the whole save (serialise, write a temporary file, sync it to
// disk, rename); "Load" is the whole open (read the file, check and build the
// song, replace the document's song).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/MelvoraDoc.h"
#include "song/FileAccess.h"
#include "song/SongFile.h"

namespace {

constexpr int kNotes = 100000;
constexpr int kNotesPerMeasure = 10;

// Ten notes per 4/4 measure: two left-hand half notes and eight right-hand eighths.
void FillSong(CMelvoraDoc& doc, int notes) {
    MeasureRec* m = doc.m_song.m_pFirstMeasure;
    for (int i = 0; i < notes; ++i) {
        const int k = i % kNotesPerMeasure;
        if (i > 0 && k == 0) {
            auto* next = new MeasureRec(*m);
            next->firstNote = next->lastNote = nullptr;
            next->prev = m;
            next->number = m->number + 1;
            m->next = next;
            m = next;
        }
        auto* n = new NoteRec{};
        n->playIndex = i;
        if (k < 2) {
            n->onset = 144 * k;
            n->length = 144;
            n->staffY = 400 + 10 * (i % 7);
            n->pitch = 43 + i % 7;
            n->hand = 1;
            n->finger = static_cast<uint8_t>(5 - k);
        } else {
            n->onset = 36 * (k - 2);
            n->length = 36;
            n->staffY = 150 + 10 * (i % 9);
            n->pitch = 60 + i % 12;
            n->finger = static_cast<uint8_t>(1 + k % 5);
        }
        AppendNote(m, n);
    }
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("melvora-bench-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

void BM_SaveSong(benchmark::State& state) {
    CMelvoraDoc doc;
    FillSong(doc, kNotes);
    const std::string path = TempPath("save.mvr");
    for (auto _ : state) {
        doc.SetModifiedFlag();
        if (!doc.DoSave(path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSong)->Unit(benchmark::kMillisecond);

void BM_SerializeSong(benchmark::State& state) {
    CMelvoraDoc doc;
    FillSong(doc, kNotes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.SerializeSong());
    }
}
BENCHMARK(BM_SerializeSong)->Unit(benchmark::kMillisecond);

void BM_LoadSong(benchmark::State& state) {
    const std::string path = TempPath("load.mvr");
    {
        CMelvoraDoc doc;
        FillSong(doc, kNotes);
        std::string err;
        WriteFileAtomically(path, doc.SerializeSong(), err);
    }
    CMelvoraDoc doc;
    for (auto _ : state) {
        if (!doc.OnOpenDocument(path)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["notes"] = CountAllNotes(doc.m_song);
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadSong)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
