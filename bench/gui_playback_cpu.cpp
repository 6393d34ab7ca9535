// CPU of the whole program while it plays the built-in sample song with the keyboard shown: the
// real frame, view, sequencer timer and embedded synthesizer writing its audio to a file
// (--audio-file), on the display named by DISPLAY (bench/playback_cpu.sh runs it under Xvfb).
// Prints the process's CPU time (user + system) as a share of one core over the playing time,
// and its peak memory. SOUNDFONT, when given and not empty, is the synthesizer's (else the usual
// search); SONG a song file to play instead of the sample song (bench/big_song_memory.sh plays
// one of 100,000 notes), for at most SECONDS when given.
//
// Run: bench/gui_playback_cpu OUT.wav [SOUNDFONT [SONG [SECONDS]]]
#include "app/MainFrame.h"
#include "app/MelvoraApp.h"
#include "document/MelvoraDoc.h"
#include "document/SampleSong.h"
#include "playback/MidiOutOptions.h"
#include "playback/Sequencer.h"
#include "song/FileAccess.h"
#include "ui/CommandIds.h"
#include "view/MelvoraView.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui_playback_cpu OUT.wav [SOUNDFONT [SONG [SECONDS]]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    MidiOutOptions options;
    options.m_strAudioFile = argv[1];
    if (argc > 2 && argv[2][0] != '\0') {
        options.m_strSoundFont = argv[2];
    }
    std::string strSong = QDir(dir.path()).filePath("sample.mvr").toStdString();
    if (argc > 3) {
        strSong = argv[3];
    } else {
        std::string strError;
        WriteFileAtomically(strSong, SampleSongBytes(), strError);
    }
    const double dLimitSeconds = argc > 4 ? std::atof(argv[4]) : 0.0;

    CMelvoraApp melvora(dir.filePath("melvora.lock"), dir.filePath("state"));
    if (!melvora.InitInstance(QString::fromStdString(strSong), options)) {
        return 1;
    }
    CSequencer& player = *melvora.Document()->m_pPlayer;
    // The SoundFont loads behind the shown window; playing waits for it.
    if (!melvora.MainFrame()->View()->WaitForOutput()) {
        return 1;
    }
    QApplication::processEvents();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    const double dCpu0 = CpuSeconds();
    melvora.MainFrame()->OnCommand(cmd::ID_PLAY);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double dPlayed = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!player.IsRunning() || (dLimitSeconds > 0 && dPlayed >= dLimitSeconds)) {
            melvora.MainFrame()->OnCommand(cmd::ID_STOP);
            app.quit();
        }
    });
    poll.start(100);
    app.exec();
    const double dWall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double dCpu = CpuSeconds() - dCpu0;
    std::printf("played %.1f s; CPU %.2f s = %.1f %% of one core (target: <= 5 %%)\n", dWall, dCpu,
                100.0 * dCpu / dWall);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.1f MB (target while playing: <= 80 MB)\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    melvora.ExitInstance();
    return 0;
}
