// Sequencer timing: plays a dense stream in real time into the recorder and reports how late
// each message left against the millisecond the tick arithmetic gives it, and the CPU time of
// the sequencer thread per second of music.
//
//   sequencer_timing [SECONDS]     (default 70 seconds of music)
//   sequencer_timing --sample      (the built-in sample song, compiled as for playing)
//
// Targets on an idle machine: lateness p99 <= 1 ms, max <= 3 ms; CPU of the sequencer thread
// while it plays the sample song <= 0.3 % of one core (it sleeps until each event is due).
#include "document/SampleSong.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/SongFile.h"
#include "song/SongModel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace {

void PutVarLen(std::vector<uint8_t>& aOut, uint32_t uValue) {
    uint8_t aGroups[5];
    int nCount = 0;
    do {
        aGroups[nCount++] = static_cast<uint8_t>(uValue & 0x7F);
        uValue >>= 7;
    } while (uValue != 0 && nCount < 5);
    while (nCount-- > 0)
        aOut.push_back(static_cast<uint8_t>(aGroups[nCount] | (nCount > 0 ? 0x80 : 0)));
}

// A stream like the compiler's: a marker per measure (4/4), and 16 notes per quarter, each a
// key display record and a note-on, the previous note's record and note-off at the same time.
std::vector<uint8_t> DenseStream(int nSeconds, int nTempo) {
    const int nQuarters = nSeconds * nTempo / 60;
    const int nStep = 480 / 16; // stream ticks between notes
    std::vector<uint8_t> aStream;
    uint32_t uPendingDelta = 0;
    int nPrevKey = -1;
    for (int nQuarter = 0; nQuarter < nQuarters; ++nQuarter) {
        if (nQuarter % 4 == 0) {
            PutVarLen(aStream, uPendingDelta);
            const int nMeasure = nQuarter / 4 + 1;
            std::vector<uint8_t> aValue;
            PutVarLen(aValue, static_cast<uint32_t>(nMeasure));
            aStream.insert(aStream.end(),
                           {0xFF, 0x06, static_cast<uint8_t>(1 + aValue.size()), 0xDE});
            aStream.insert(aStream.end(), aValue.begin(), aValue.end());
            uPendingDelta = 0;
        }
        for (int nNote = 0; nNote < 16; ++nNote) {
            const int nKey = 48 + (nQuarter * 16 + nNote) % 36;
            if (nPrevKey >= 0) {
                PutVarLen(aStream, uPendingDelta);
                aStream.insert(aStream.end(), {0xF0, 0x06, 0xFD, 0, 0, 10, 0, 1});
                aStream.insert(aStream.end(), {0x00, 0x80, static_cast<uint8_t>(nPrevKey), 0x7F});
                uPendingDelta = 0;
            }
            PutVarLen(aStream, uPendingDelta);
            aStream.insert(aStream.end(), {0xF0, 0x06, 0xFD, 0, 1, 10, 0, 1});
            aStream.insert(aStream.end(), {0x00, 0x90, static_cast<uint8_t>(nKey), 0x7F});
            nPrevKey = nKey;
            uPendingDelta = nStep;
        }
    }
    PutVarLen(aStream, uPendingDelta);
    aStream.insert(aStream.end(), {0xF0, 0x06, 0xFD, 0, 0, 10, 0, 1});
    aStream.insert(aStream.end(), {0x00, 0x80, static_cast<uint8_t>(nPrevKey), 0x7F});
    aStream.insert(aStream.end(), {0x7F, 0xFF, 0x2F, 0x00});
    return aStream;
}

// Counts notifications; at the end of the song reads the CPU time of the thread it runs on,
// which is the sequencer's timer thread.
class CountingView : public ISequencerNotify {
public:
    std::atomic<int> m_nMeasures{0};
    std::atomic<int> m_nKeys{0};
    std::atomic<bool> m_bEnded{false};
    double m_dThreadCpuSeconds = 0;

    void OnSeqMeasure(int32_t) override { ++m_nMeasures; }
    void OnSeqKey(const KeyDisplayRec&) override { ++m_nKeys; }
    void OnSeqEnd() override {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        m_dThreadCpuSeconds =
            static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
        m_bEnded = true;
    }
};

struct Played {
    std::vector<int64_t> aTimes; // recorder clock of every short message
    CountingView view;
};

// Plays the stream once. With bVirtual the clock is the tick count (milliseconds) and the
// ticks are driven by hand; otherwise the real timer thread runs and the clock is in ns.
void Play(const std::vector<uint8_t>& aStream, int nTempo, bool bVirtual, Played& played) {
    CSequencer seq;
    seq.SetTempo(nTempo);
    auto pRec = std::make_shared<CMidiRecording>();
    int64_t nNow = 0;
    if (bVirtual)
        pRec->m_fnClock = [&nNow] { return nNow; };
    pRec->Reserve(aStream.size());
    seq.m_pMidiOut->m_fnCreateBackend = MakeRecorderFactory(pRec);
    seq.m_pMidiOut->m_hOwnerWnd = &seq;
    seq.m_pMidiOut->Open();
    seq.m_pView = &played.view;
    seq.SetExternalClock(bVirtual);
    AddStreamTrack(seq, aStream);

    int64_t nStart = 0;
    if (bVirtual) {
        seq.Start();
        while (seq.IsRunning()) {
            ++nNow;
            seq.RunTimerTick();
        }
    } else {
        nStart = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
        seq.Start();
        while (!played.view.m_bEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seq.Stop();
    }
    for (const auto& event : pRec->Events()) {
        if (event.m_kind == RecordedMidiEvent::Kind::Short)
            played.aTimes.push_back(event.m_nTime - nStart);
    }
}

double Percentile(std::vector<double> aValues, double dFraction) {
    std::sort(aValues.begin(), aValues.end());
    const size_t uIndex = std::min(
        aValues.size() - 1, static_cast<size_t>(dFraction * static_cast<double>(aValues.size())));
    return aValues[uIndex];
}

} // namespace

int main(int argc, char** argv) {
    const bool bSample = argc > 1 && std::string(argv[1]) == "--sample";
    const int nSeconds = argc > 1 && !bSample ? std::max(1, std::atoi(argv[1])) : 70;
    int nTempo = 120;
    std::vector<uint8_t> aStream;
    if (bSample) {
        CSong song;
        if (ReadSongFile(SampleSongBytes(), song) != SongReadResult::Ok) {
            std::printf("The sample song cannot be read\n");
            return 1;
        }
        nTempo = song.m_nTempo;
        aStream = CompileStream(song);
    } else {
        aStream = DenseStream(nSeconds, nTempo);
    }

    Played expected;
    Play(aStream, nTempo, true, expected);
    if (bSample)
        std::printf("Stream: the sample song at tempo %d, %zu bytes, %zu messages\n", nTempo,
                    aStream.size(), expected.aTimes.size());
    else
        std::printf("Stream: %d s at tempo %d, 16 notes per quarter, %zu bytes, %zu messages\n",
                    nSeconds, nTempo, aStream.size(), expected.aTimes.size());
    std::printf("Playing in real time...\n");
    std::fflush(stdout);

    Played real;
    const auto wallStart = std::chrono::steady_clock::now();
    Play(aStream, nTempo, false, real);
    const double dWall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (real.aTimes.size() != expected.aTimes.size()) {
        std::printf("Message count differs: %zu played, %zu expected\n", real.aTimes.size(),
                    expected.aTimes.size());
        return 1;
    }

    // Lateness: the real send time against the start plus the message's tick in ms.
    std::vector<double> aLateMs;
    aLateMs.reserve(real.aTimes.size());
    for (size_t i = 0; i < real.aTimes.size(); ++i)
        aLateMs.push_back(static_cast<double>(real.aTimes[i]) / 1e6 -
                          static_cast<double>(expected.aTimes[i]));
    const double dMusicSeconds = static_cast<double>(expected.aTimes.back()) / 1000.0;
    const double dCpuPercent = 100.0 * real.view.m_dThreadCpuSeconds / dMusicSeconds;

    std::printf("Wall time %.2f s for %.2f s of music\n", dWall, dMusicSeconds);
    std::printf("Lateness of %zu sends: p50 %.3f ms, p99 %.3f ms, max %.3f ms (min %.3f ms)\n",
                aLateMs.size(), Percentile(aLateMs, 0.50), Percentile(aLateMs, 0.99),
                *std::max_element(aLateMs.begin(), aLateMs.end()),
                *std::min_element(aLateMs.begin(), aLateMs.end()));
    std::printf("Sequencer thread CPU: %.3f s, %.3f %% of one core per second of music\n",
                real.view.m_dThreadCpuSeconds, dCpuPercent);
    std::printf("Notifications: %d measures, %d keys\n", real.view.m_nMeasures.load(),
                real.view.m_nKeys.load());
    return 0;
}
