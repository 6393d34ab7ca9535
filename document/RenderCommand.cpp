// --render: the song played through the sequencer into the embedded synthesizer, offline.
#include "document/RenderCommand.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <unistd.h>

#include "document/MelvoraDoc.h"
#include "document/SongCommands.h"
#include "playback/FluidSynthBackend.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/FileAccess.h"
#include "texts/Texts.h"

namespace {

void DrawProgress(std::ostream& out, double dFraction) {
    constexpr int kWidth = 40;
    const int nFilled = static_cast<int>(dFraction * kWidth + 0.5);
    out << "\r[" << std::string(static_cast<size_t>(nFilled), '#')
        << std::string(static_cast<size_t>(kWidth - nFilled), ' ') << "] "
        << static_cast<int>(dFraction * 100 + 0.5) << "%" << std::flush;
}

// The file being rendered, removed when SIGINT or SIGTERM ends the program meanwhile. The
// handler uses only what is safe in a signal handler: unlink, the default action, raise.
char g_szRenderPartial[4096];
struct sigaction g_oldSigInt, g_oldSigTerm, g_oldSigHup;

void RemovePartialAndDie(int nSignal) {
    ::unlink(g_szRenderPartial);
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

// Removes the file being rendered on SIGINT, SIGTERM and SIGHUP while it exists.
class CPartialFileGuard {
public:
    explicit CPartialFileGuard(const std::string& strPath) {
        if (strPath.size() >= sizeof g_szRenderPartial)
            return;
        std::memcpy(g_szRenderPartial, strPath.c_str(), strPath.size() + 1);
        struct sigaction action {};
        action.sa_handler = RemovePartialAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &g_oldSigInt);
        ::sigaction(SIGTERM, &action, &g_oldSigTerm);
        ::sigaction(SIGHUP, &action, &g_oldSigHup);
        m_bInstalled = true;
    }
    ~CPartialFileGuard() {
        if (!m_bInstalled)
            return;
        ::sigaction(SIGINT, &g_oldSigInt, nullptr);
        ::sigaction(SIGTERM, &g_oldSigTerm, nullptr);
        ::sigaction(SIGHUP, &g_oldSigHup, nullptr);
    }
    CPartialFileGuard(const CPartialFileGuard&) = delete;
    CPartialFileGuard& operator=(const CPartialFileGuard&) = delete;

private:
    bool m_bInstalled = false;
};

// The longest song the renderer writes: a WAV file holds at most 4 GB of
// samples, 6.7 hours of 16-bit stereo at 44.1 kHz.
constexpr uint64_t kMaxRenderMs = 6ull * 60 * 60 * 1000;

// How many milliseconds the compiled song plays, by the sequencer's own tick on a virtual
// clock with nothing sounding; more than uLimitMs when it plays longer. The sequencer is
// left stopped, rewound and at normal speed.
uint64_t SongPlayMs(CSequencer& seq, uint64_t uLimitMs) {
    const int32_t nTempo = seq.m_nTempo;
    seq.RewindAll();
    uint64_t uMs = 0;
    if (seq.Start() == 0) {
        while (seq.IsRunning() && uMs <= uLimitMs) {
            seq.RunTimerTick();
            ++uMs;
        }
    }
    seq.Stop();
    seq.RewindAll();
    seq.m_nRate = 480;
    seq.m_nTempo = nTempo;
    return uMs;
}
} // namespace

int RenderCommand(const std::string& strSong, const std::string& strOut,
                  const std::string& strSoundFont, std::ostream& err, std::ostream* pProgress,
                  RenderStats* pStats) {
    const auto start = std::chrono::steady_clock::now();
    CMelvoraDoc doc;
    if (!LoadCommandSong(doc, strSong, err)) {
        return 1;
    }
    // The audio goes through the safe writer: a new file of a name no one can predict beside
    // the file the output names (through a link), renamed over it when complete. A folder or a
    // read-only file is refused before anything is rendered.
    // The end signals wait while the file is made and its guard put up, so that no signal
    // between the two leaves the file behind.
    CAtomicFileWriter file;
    std::optional<CPartialFileGuard> guard;
    std::string strWhy;
    sigset_t endSignals, previousMask;
    sigemptyset(&endSignals);
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&endSignals, nSignal);
    }
    ::pthread_sigmask(SIG_BLOCK, &endSignals, &previousMask);
    const int nBegun = file.Begin(strOut, strWhy);
    if (nBegun == 0) {
        guard.emplace(file.TempPath());
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (nBegun != 0) {
        err << "melvora: " << strOut << ": "
            << FormatText(TextId::AudioFileWriteFailedFormat, {strWhy}) << "\n";
        return 1;
    }
    // The song alone: a rendering carries no metronome clicks.
    Compile(doc.m_song, *doc.m_pPlayer);
    CSequencer& seq = *doc.m_pPlayer;
    seq.SetExternalClock(true);
    // The length first, with the device still closed: a song too long is refused before
    // anything is written.
    if (SongPlayMs(seq, kMaxRenderMs) > kMaxRenderMs) {
        err << "melvora: " << strSong << ": " << TextUtf8(TextId::SongTooLongToRender) << "\n";
        return 1;
    }

    FluidSynthConfig config;
    config.m_strSoundFont = strSoundFont;
    config.m_strAudioFile = file.TempPath();
    // The synthesizer's WAV writer closes its own descriptor; the writer keeps its one to
    // sync and rename.
    config.m_nAudioFileFd = ::fcntl(file.Fd(), F_DUPFD_CLOEXEC, 0);
    if (config.m_nAudioFileFd < 0) {
        err << "melvora: " << strOut << ": "
            << FormatText(TextId::AudioFileWriteFailedFormat, {std::strerror(errno)}) << "\n";
        return 1;
    }
    config.m_bOffline = true;
    CFluidSynthBackend* pSynth = nullptr;
    seq.m_pMidiOut->m_fnCreateBackend = [&](uint32_t) {
        auto p = std::make_unique<CFluidSynthBackend>(config);
        pSynth = p.get();
        return std::unique_ptr<IMidiOutBackend>(std::move(p));
    };
    seq.m_pMidiOut->m_hOwnerWnd = &seq;
    if (seq.m_pMidiOut->Open() != 0 || !pSynth) {
        err << "melvora: " << seq.m_pMidiOut->m_strOpenError << "\n";
        return 1;
    }
    auto fail = [&](const std::string& strWhy) {
        seq.Stop();
        seq.m_pMidiOut->Close();
        err << "melvora: " << strOut << ": " << strWhy << "\n";
        return 1;
    };

    // As the play command does: rewind, program change, start.
    seq.RewindAll();
    seq.m_pMidiOut->SendShort(0xC0, doc.m_song.m_nProgram, 0);
    if (seq.Start() != 0) {
        return fail(TextUtf8(TextId::SongPlayFailed));
    }
    const CSequencerTrack* pTrack = seq.GetTrack(0);
    const double dLength = pTrack && pTrack->m_uLength ? pTrack->m_uLength : 1.0;
    uint64_t uMs = 0;
    int nShownPercent = -1;
    while (seq.IsRunning()) {
        if (uMs >= kMaxRenderMs) {
            return fail(TextUtf8(TextId::SongTooLongToRender));
        }
        seq.RunTimerTick();
        ++uMs;
        if (seq.m_pMidiOut->RunLocked([&] { return pSynth->RenderAudio(1); }) != 0) {
            return fail(FormatText(TextId::AudioFileWriteFailedFormat, {pSynth->AudioFileError()}));
        }
        if (pProgress && pTrack && uMs % 100 == 0) {
            const int nPercent = static_cast<int>(100.0 * pTrack->m_uCursor / dLength);
            if (nPercent != nShownPercent) {
                nShownPercent = nPercent;
                DrawProgress(*pProgress, nPercent / 100.0);
            }
        }
    }
    if (seq.m_pMidiOut->RunLocked([&] { return pSynth->RenderAudio(RENDER_TAIL_MS); }) != 0) {
        return fail(FormatText(TextId::AudioFileWriteFailedFormat, {pSynth->AudioFileError()}));
    }
    if (seq.m_pMidiOut->Close() != 0) {
        err << "melvora: " << strOut << ": " << TextUtf8(TextId::AudioFileWriteFailed) << "\n";
        return 1;
    }
    if (std::string strWhy; file.Commit(strWhy) != 0) {
        err << "melvora: " << strOut << ": " << TextUtf8(TextId::AudioFileNotWritten) << " ("
            << strWhy << ")\n";
        return 1;
    }
    if (pProgress) {
        DrawProgress(*pProgress, 1.0);
        *pProgress << "\n";
    }
    if (pStats) {
        pStats->uSongMs = uMs;
        pStats->uAudioMs = uMs + RENDER_TAIL_MS;
        pStats->dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return 0;
}

int HandleRenderCommandLine(int argc, char** argv, const std::string& strSoundFont,
                            std::ostream& out, std::ostream& err) {
    if (argc < 2 || std::string(argv[1]) != "--render") {
        return -1;
    }
    if (argc != 4) {
        err << TextUtf8(TextId::RenderUsage) << "\n";
        return 2;
    }
    RenderStats stats;
    const int nResult =
        RenderCommand(argv[2], argv[3], strSoundFont, err, ::isatty(2) ? &err : nullptr, &stats);
    if (nResult == 0) {
        char szSeconds[32];
        char szSpeed[32];
        std::snprintf(szSeconds, sizeof szSeconds, "%.1f", stats.uAudioMs / 1000.0);
        std::snprintf(szSpeed, sizeof szSpeed, "%.0f",
                      stats.dSeconds > 0 ? stats.uAudioMs / 1000.0 / stats.dSeconds : 0.0);
        out << argv[3] << ": " << FormatText(TextId::RenderFiguresFormat, {szSeconds, szSpeed})
            << "\n";
    }
    return nResult;
}
