// Importing scores of 10,000 notes. Targets: a two-staff MusicXML score in 100 ms or less, a
// MIDI file in 50 ms or less. Both are made here: the MusicXML score in 4/4 with eight
// right-hand eighths (with fingering, some with accidentals) and two left-hand half notes a
// measure, one tie over every fourth bar line; the MIDI file as one track of the same rhythm
// with a played feel (every time a little off the grid), so that quantising and the hand split
// run too.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "import/ScoreImport.h"
#include "playback/SongCompiler.h"

namespace {

// The song is 10,000 notes at 10 per measure, so both generators produce 1,000 measures.
constexpr int kNotes = 10000;
constexpr int kNotesPerMeasure = 10;

std::string MusicXmlScore() {
    static const char* kSteps[] = {"C", "D", "E", "F", "G", "A", "B"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
                      "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
                      "</part-list><part id=\"P1\">";
    // Each note is appended straight onto xml, and its tie and tied elements are written only when
    // tie is non-null, so passing nullptr gives a plain note.
    auto note = [&](int step, int octave, int alter, int duration, int staff, int finger,
                    const char* tie) {
        xml += "<note><pitch><step>";
        xml += kSteps[step];
        xml += "</step>";
        if (alter) {
            xml += "<alter>" + std::to_string(alter) + "</alter>";
        }
        xml += "<octave>" + std::to_string(octave) + "</octave></pitch><duration>" +
               std::to_string(duration) + "</duration>";
        if (tie) {
            xml += std::string("<tie type=\"") + tie + "\"/>";
        }
        xml += "<voice>" + std::to_string(staff) + "</voice><type>eighth</type><staff>" +
               std::to_string(staff) + "</staff><notations>";
        if (tie) {
            xml += std::string("<tied type=\"") + tie + "\"/>";
        }
        if (finger) {
            xml += "<technical><fingering>" + std::to_string(finger) + "</fingering></technical>";
        }
        xml += "</notations></note>";
    };
    // The attributes block appears only in measure 1. Divisions 2 makes duration 1 an eighth and
    // duration 4 a half.
    for (int m = 0; m < kNotes / kNotesPerMeasure; ++m) {
        xml += "<measure number=\"" + std::to_string(m + 1) + "\">";
        if (m == 0) {
            xml += "<attributes><divisions>2</divisions><key><fifths>1</fifths></key><time>"
                   "<beats>4</beats><beat-type>4</beat-type></time><staves>2</staves>"
                   "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\">"
                   "<sign>F</sign><line>4</line></clef></attributes>";
        }
        // Right-hand staff: eight eighths of duration 1 fill the measure's 8 divisions.
        for (int k = 0; k < 8; ++k) {
            // bTieOut is the last eighth of measures 0, 4, 8 and so on. bTieIn is the first eighth
            // of the next measure (1, 5, 9 and so on), so the pair straddles every fourth bar
            // line.
            const bool bTieOut = k == 7 && m % 4 == 0;
            const bool bTieIn = k == 0 && m % 4 == 1;
            // A tie joins a C5 to the C5 that starts the next measure.
            const bool bTie = bTieOut || bTieIn;
            // Tied notes are forced to step 0 at octave 5 so both ends match, and they get no
            // alter. Otherwise step (m + k) % 7 walks the scale, and k == 3 gets alter 1. The
            // finger cycles 1 to 5.
            note(bTie ? 0 : (m + k) % 7, 5, k == 3 && !bTie ? 1 : 0, 1, 1, 1 + k % 5,
                 bTieOut ? "start" : (bTieIn ? "stop" : nullptr));
        }
        // Backs up the full 8 divisions so the two staff-2 half notes start again at the measure's
        // first beat.
        xml += "<backup><duration>8</duration></backup>";
        note(m % 7, 2, 0, 4, 2, 5, nullptr);
        note((m + 4) % 7, 2, 0, 4, 2, 1, nullptr);
        xml += "</measure>";
    }
    xml += "</part></score-partwise>\n";
    return xml;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v, int nBytes) {
    for (int i = nBytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

std::vector<uint8_t> MidiFile() {
    struct Event {
        uint32_t tick;
        uint8_t status, key;
    };
    std::vector<Event> events;
    uint32_t seed = 1;
    // A linear congruential step. Its upper bits modulo 9 give a delay of 0 to 8 ticks.
    auto jitter = [&] {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % 9; // up to 8 of 480 ticks late
    };
    for (int i = 0; i < kNotes; ++i) {
        // The division is 480 ticks per quarter, so a 4/4 measure spans 1920 ticks.
        const uint32_t measure = static_cast<uint32_t>(i / kNotesPerMeasure) * 1920;
        const int k = i % kNotesPerMeasure;
        // For k 0 and 1, left-hand halves start at 0 and 960. For k 2 to 9, right-hand eighths
        // start at 240 * (k - 2), so k = 9 starts at 1680. Each start is then pushed late by one
        // jitter.
        const uint32_t start = measure + (k < 2 ? 960u * k : 240u * (k - 2)) + jitter();
        // A separate jitter draw shortens the note. An eighth lasts 240 - 10 - (0..8), which is
        // 222 to 230 ticks, so its note-off falls before the next note-on.
        const uint32_t length = (k < 2 ? 960u : 240u) - 10 - jitter();
        const uint8_t key = static_cast<uint8_t>(k < 2 ? 43 + i % 7 : 64 + i % 12);
        events.push_back({start, 0x90, key});
        events.push_back({start + length, 0x80, key});
    }
    // Sorting is required because the delta at the next step is an unsigned difference and would
    // wrap if ticks went backwards. Stable sorting keeps equal-tick events in generation order.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    std::vector<uint8_t> track;
    uint32_t last = 0;
    for (const Event& e : events) {
        WriteVarLen(e.tick - last, track);
        last = e.tick;
        // Every event uses velocity 0x50, including the note-offs.
        track.insert(track.end(), {e.status, e.key, 0x50});
    }
    // A zero delta, then the end-of-track meta event.
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    // The header is length 6, format 0, one track, and division 0x01E0 = 480.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                 0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
    PutBigEndian(file, static_cast<uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

void Import(benchmark::State& state, const std::vector<uint8_t>& bytes, ScoreKind kind) {
    for (auto _ : state) {
        CSong song;
        ImportSummary summary;
        const ImportError error = ImportScoreBytes(bytes, kind, song, summary);
        // Import must succeed and keep at least 9,000 of the 10,000 notes, or the run is aborted.
        if (error.nCode != IMPORT_OK || CountAllNotes(song) < kNotes * 9 / 10) {
            state.SkipWithError(("import failed: " + ImportErrorText(error)).c_str());
            return;
        }
        // Prevents the import from being optimised away while each iteration's song is discarded.
        benchmark::DoNotOptimize(song.m_pFirstMeasure);
    }
}

void BM_ImportMusicXml(benchmark::State& state) {
    // The score is built once, before timing starts, so only the import is measured.
    const std::string xml = MusicXmlScore();
    Import(state, std::vector<uint8_t>(xml.begin(), xml.end()), ScoreKind::MusicXml);
}
BENCHMARK(BM_ImportMusicXml)->Unit(benchmark::kMillisecond);

void BM_ImportMidi(benchmark::State& state) {
    Import(state, MidiFile(), ScoreKind::Midi);
}
BENCHMARK(BM_ImportMidi)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
