// The melvora command. The song tools that need neither a window nor sound (--import,
// --export-midi, --suggest-fingering and whatever else HandleSongCommandLine takes), --help and
// --version run here, in a program made of the core alone: no Qt, synthesizer or MIDI port
// library is loaded for them. Every other command line is handed unchanged to the window program,
// which this process becomes (exec), so that `melvora` stays one command.
#include "document/SongCommands.h"
#include "texts/CommandLine.h"
#include "texts/Texts.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// The window program: beside this one (a build tree), else where the package installs it
// (MELVORA_WINDOW_PROGRAM, relative to the folder of this program).
std::string WindowProgram() {
    char szSelf[PATH_MAX];
    const ssize_t nLength = ::readlink("/proc/self/exe", szSelf, sizeof szSelf - 1);
    if (nLength <= 0) {
        return MELVORA_WINDOW_PROGRAM_NAME;
    }
    std::string strFolder(szSelf, static_cast<size_t>(nLength));
    strFolder.erase(strFolder.rfind('/') + 1);
    const std::string strBeside = strFolder + MELVORA_WINDOW_PROGRAM_NAME;
    if (::access(strBeside.c_str(), X_OK) == 0) {
        return strBeside;
    }
    return strFolder + MELVORA_WINDOW_PROGRAM;
}

} // namespace

int main(int argc, char** argv) {
    // The window program gets the arguments as they were given.
    const std::vector<char*> original(argv, argv + argc + 1);
    // As in the window program: a write beyond the file-size limit fails like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const int nExit = HandleLanguageAndHelp(argc, argv, RememberedLanguage(), MELVORA_VERSION,
                                                std::cout, std::cerr);
        nExit >= 0) {
        return nExit;
    }
    if (const int nExit = HandleSongCommandLine(argc, argv, std::cout, std::cerr); nExit >= 0) {
        return nExit;
    }
    const std::string strWindow = WindowProgram();
    ::execv(strWindow.c_str(), original.data());
    std::cerr << "melvora: "
              << FormatText(TextId::CliWindowProgramFailedFormat, {strWindow, std::strerror(errno)})
              << "\n";
    return 1;
}
