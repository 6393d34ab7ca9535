#include "app/MelvoraApp.h"

#include "app/MainFrame.h"
#include "document/MelvoraDoc.h"
#include "document/Recovery.h"
#include "document/RenderCommand.h"
#include "document/SongCommands.h"
#include "playback/FluidSynthBackend.h"
#include "playback/MidiOutOptions.h"
#include "settings/LanguageSettings.h"
#include "settings/SoundSettings.h"
#include "texts/CommandLine.h"
#include "ui/DialogTemplate.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/MelvoraView.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGHUP reach the UI thread through a pipe: the handler only writes a byte, which
// is all a signal handler may safely do; the notifier then runs on the event loop.
int g_aEndSignalPipe[2] = {-1, -1};
struct sigaction g_oldSigTerm, g_oldSigHup;

void OnEndSignalHandler(int) {
    const int nSavedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_aEndSignalPipe[1], &byte, 1);
    errno = nSavedErrno;
}

constexpr int kRecoveryIntervalMs = 30000;

} // namespace

CMelvoraApp::CMelvoraApp(QString lockPath, QString recoveryFolder)
    : m_lock(std::move(lockPath)),
      m_pRecovery(std::make_unique<CRecoveryWriter>(
          recoveryFolder.isEmpty() ? RecoveryFolder()
                                   : QFile::encodeName(recoveryFolder).toStdString())) {}

CMelvoraApp::~CMelvoraApp() {
    ExitInstance();
}

bool CMelvoraApp::InitInstance(const QString& strFile, const MidiOutOptions& commandLine) {
    if (!m_lock.Lock(100)) {
        if (m_lock.OpenError() != 0) {
            // No lock file can be made (an unusable runtime folder): say so, rather than
            // claiming that another copy runs.
            ShowMessageBox(
                nullptr,
                Text(TextId::LockFileFailedFormat)
                    .arg(m_lock.Path(), QString::fromLocal8Bit(std::strerror(m_lock.OpenError()))),
                QMessageBox::Warning, QMessageBox::Ok);
            return false;
        }
        // Another copy is running: tell the user and end without a window.
        ShowMessageBox(nullptr, Text(TextId::AlreadyRunning), QMessageBox::NoIcon, QMessageBox::Ok);
        return false;
    }
    m_pDoc = std::make_unique<CMelvoraDoc>();
    // The sound output remembered from the last run, unless the command line names another.
    CMidiOutDevice& midiOut = *m_pDoc->m_pPlayer->m_pMidiOut;
    midiOut.m_commandLineOptions = commandLine;
    midiOut.m_options = StartupMidiOutOptions(commandLine, std::cerr);
    if (m_fnBeforeCreate) {
        m_fnBeforeCreate(*m_pDoc);
    }
    // The synthesizer loads its SoundFont once the window has been painted.
    CMelvoraView::BeginOpeningMidiOut(*m_pDoc, CMidiOutDevice::OpenStart::WhenReleased);
    m_pFrame = std::make_unique<CMainFrame>(m_pDoc.get());
    if (!m_pFrame->Create()) {
        m_pFrame.reset();
        m_pDoc.reset();
        m_lock.Unlock();
        return false;
    }
    // The song of the command line, or a new song. A file that cannot be read has been reported
    // and leaves the new song in place.
    if (strFile.isEmpty()) {
        m_pDoc->OnNewDocument();
    } else {
        m_pDoc->OnNewDocument();
        m_pDoc->OnOpenDocument(QFile::encodeName(strFile).toStdString());
    }
    m_pFrame->View()->ShowKeyboardForInput();
    m_pFrame->show();
    m_pFrame->View()->InvalidateErase();
    OfferRecovery();

    m_pRecoveryTimer = std::make_unique<QTimer>();
    QObject::connect(m_pRecoveryTimer.get(), &QTimer::timeout, [this] { SaveRecovery(); });
    m_pRecoveryTimer->start(kRecoveryIntervalMs);
    if (g_aEndSignalPipe[0] >= 0 || ::pipe2(g_aEndSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_pSignalNotifier =
            std::make_unique<QSocketNotifier>(g_aEndSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_pSignalNotifier.get(), &QSocketNotifier::activated,
                         [this] { OnEndSignal(); });
        struct sigaction action {};
        action.sa_handler = OnEndSignalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &g_oldSigTerm);
        ::sigaction(SIGHUP, &action, &g_oldSigHup);
    }
    return true;
}

void CMelvoraApp::OfferRecovery() {
    std::string strProblem;
    const std::optional<RecoverySnapshot> snapshot =
        FindRecovery(m_pRecovery->Folder(), strProblem);
    if (!strProblem.empty()) {
        // Said once, at the start: the writes that follow fail silently.
        ShowMessageBox(m_pFrame.get(),
                       Text(TextId::RecoveryFolderUnusableFormat)
                           .arg(QFile::decodeName(QByteArray::fromStdString(m_pRecovery->Folder())),
                                QString::fromStdString(strProblem)),
                       QMessageBox::Warning, QMessageBox::Ok);
    }
    if (!snapshot) {
        return;
    }
    const QString strTitle = snapshot->strTitle.empty()
                                 ? Text(TextId::UntitledTitle)
                                 : QString::fromStdString(snapshot->strTitle);
    const QString strWhere =
        snapshot->strPathName.empty()
            ? QString()
            : QFile::decodeName(QByteArray::fromStdString(snapshot->strPathName));
    if (ShowMessageBox(m_pFrame.get(), Text(TextId::RecoveryQuestionFormat).arg(strTitle, strWhere),
                       QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        m_pDoc->RestoreRecovery(*snapshot)) {
        // The restored song goes to this program's own recovery file at once, kept until the
        // song is saved or the program ends cleanly; the earlier run's file is then done with.
        if (m_pRecovery->WriteNow(m_pDoc->MakeRecoverySnapshot()) == 0) {
            m_pRecovery->RemoveFound(*snapshot);
        }
        m_bRecoveryWritten = true;
        return;
    }
    m_pRecovery->RemoveFound(*snapshot);
}

void CMelvoraApp::SetRecoveryIntervalMs(int nMs) {
    if (m_pRecoveryTimer) {
        m_pRecoveryTimer->start(nMs);
    }
}

void CMelvoraApp::SaveRecovery() {
    if (!m_pDoc) {
        return;
    }
    if (m_pDoc->IsModified()) {
        // Taken on the UI thread (a copy of the song in memory), written on the writer's thread.
        m_pRecovery->Submit(m_pDoc->MakeRecoverySnapshot());
        m_bRecoveryWritten = true;
    } else if (m_bRecoveryWritten) {
        m_pRecovery->Remove();
        m_bRecoveryWritten = false;
    }
}

void CMelvoraApp::OnEndSignal() {
    char aBytes[16];
    while (::read(g_aEndSignalPipe[0], aBytes, sizeof aBytes) > 0) {
    }
    // The session ends: no question can be asked. The modified song goes to the recovery file
    // now, and the program ends keeping it.
    if (m_pDoc && m_pDoc->IsModified()) {
        m_pRecovery->WriteNow(m_pDoc->MakeRecoverySnapshot());
        m_bRecoveryWritten = false; // kept: not removed at the exit
    }
    m_bEndRequested = true;
    QCoreApplication::exit(0);
}

int CMelvoraApp::ExitInstance() {
    if (m_pSignalNotifier) {
        ::sigaction(SIGTERM, &g_oldSigTerm, nullptr);
        ::sigaction(SIGHUP, &g_oldSigHup, nullptr);
        m_pSignalNotifier.reset();
    }
    m_pRecoveryTimer.reset();
    // A clean end: the song was saved or its changes were given up.
    if (m_bRecoveryWritten && !m_bEndRequested) {
        m_pRecovery->Remove();
        m_bRecoveryWritten = false;
    }
    m_pFrame.reset();
    m_pDoc.reset();
    m_lock.Unlock();
    return 0;
}

namespace {

// Prints the wall-clock time at which the main window has been shown and its view painted for
// the first time, the processor time and peak memory (kB) until then, and quits. Used by the
// start-up time benchmark (bench/bare_window prints the same for a bare Qt window).
class CFirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_bSeen) {
            m_bSeen = true;
            // Report once the paint has been delivered.
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                // With the processor time and the peak memory the process has taken so far.
                struct rusage usage {};
                ::getrusage(RUSAGE_SELF, &usage);
                const long long nCpuUs =
                    (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                    usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
                std::printf("shown %lld cpu %lld rss %ld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                            nCpuUs, usage.ru_maxrss);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_bSeen = false;
};

void QuitWhenShown(CMainFrame* pFrame) {
    pFrame->View()->installEventFilter(new CFirstPaintProbe(pFrame));
}

// The arguments left for the window: at most one song file, and options the table knows
// (those of the MIDI output were read already; their values are skipped here). False, with the
// message printed, when something is wrong.
bool CheckWindowArguments(const QStringList& args, QString& strFile, bool& bQuitWhenShown) {
    QStringList files;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--")) {
            files += args.mid(i + 1);
            break;
        }
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            files += arg;
            continue;
        }
        const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
        const CommandLineOption* pOption = arg.startsWith(QLatin1String("--"))
                                               ? FindCommandLineOption(name.toStdString())
                                               : nullptr;
        if (!pOption) {
            std::cerr << "melvora: "
                      << FormatText(TextId::CliUnknownOptionFormat, {arg.toStdString()}) << "\n";
            return false;
        }
        if (pOption->pszValueName[0] != '\0' && !arg.contains(QLatin1Char('='))) {
            if (++i >= args.size()) {
                std::cerr << "melvora: "
                          << FormatText(TextId::CliMissingValueFormat, {arg.toStdString()}) << "\n";
                return false;
            }
        }
        if (name == QLatin1String("quit-when-shown")) {
            bQuitWhenShown = true;
        }
    }
    if (files.size() > 1) {
        std::cerr << "melvora: " << TextUtf8(TextId::CliOneSongOnly) << "\n";
        return false;
    }
    strFile = files.isEmpty() ? QString() : files.first();
    return true;
}

} // namespace

int MelvoraMain(int argc, char** argv) {
    // A write beyond the file-size limit (ulimit -f) fails like a full disk, which every writer
    // reports, keeping what was there: by default the signal would end the program at once,
    // with the edits not saved and the recording's header not brought up to date.
    std::signal(SIGXFSZ, SIG_IGN);
    // The per-user settings live under these names (~/.config/Melvora/Melvora.conf).
    QCoreApplication::setOrganizationName(QStringLiteral("Melvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Melvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MELVORA_VERSION));
    // The language of every text, the command line's included: --lang for this run, else the
    // one chosen in the settings (Japanese by default). Help and version need no display: they
    // are answered before anything else is done.
    if (const int nExit = HandleLanguageAndHelp(argc, argv, LoadLanguageSetting(), MELVORA_VERSION,
                                                std::cout, std::cerr);
        nExit >= 0) {
        return nExit;
    }
    // MIDI output options (--list-midi-outputs, --midi-out, --soundfont, --audio-file): they
    // go to the output device for this run.
    MidiOutOptions commandLine;
    if (const int nExit = HandleMidiOutCommandLine(argc, argv, commandLine, std::cout, std::cerr,
                                                   [] { return LoadSoundSettings(); });
        nExit >= 0) {
        return nExit;
    }
    // Song tools without a window (--export-midi, --import, --suggest-fingering, --render).
    if (const int nExit = HandleSongCommandLine(argc, argv, std::cout, std::cerr); nExit >= 0) {
        return nExit;
    }
    if (const int nExit =
            HandleRenderCommandLine(argc, argv, commandLine.m_strSoundFont, std::cout, std::cerr);
        nExit >= 0) {
        return nExit;
    }

    QApplication app(argc, argv);
    InstallQtTexts();
    // IPAGothic throughout the interface.
    QApplication::setFont(DialogFont());
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("melvora"));

    QString strFile;
    bool bQuitWhenShown = false;
    if (!CheckWindowArguments(QApplication::arguments(), strFile, bQuitWhenShown)) {
        return 2;
    }

    CMelvoraApp theApp;
    if (!theApp.InitInstance(strFile, commandLine)) {
        return 1;
    }
    if (bQuitWhenShown) {
        QuitWhenShown(theApp.MainFrame());
    }
    const int nResult = QApplication::exec();
    theApp.ExitInstance();
    // An audio file that could not be written (told when it happened) fails the run.
    return AudioFileWriteFailed() ? 1 : nResult;
}
