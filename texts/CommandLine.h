// The program's command-line options as --help and the manual page describe them: one table,
// so that the help text and the manual page cannot drift apart.
#pragma once

#include "texts/Texts.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

struct CommandLineOption {
    const char* pszShort;     // "h", or "" when the option has no short form
    const char* pszName;      // "help" (without the dashes)
    const char* pszValueName; // "PORT", or "" when the option takes no value
    TextId help;              // what the option does
};

// Every option, in the order --help lists them.
std::span<const CommandLineOption> CommandLineOptions();

// The option of that long name (without the dashes); null when there is none.
const CommandLineOption* FindCommandLineOption(std::string_view name);

// The --help text in the current language: usage, description, the song file argument and
// every option, each description wrapped to the width of a terminal.
std::string CommandLineHelp(std::string_view programName);

// The start of every command line: sets the language of every text (--lang LANG or --lang=LANG,
// taken out of the arguments so that no later handler sees it; else `remembered`), then answers
// --help and --version, which need nothing more. Returns -1 when the program goes on, else the
// exit code (2 when --lang names no language).
int HandleLanguageAndHelp(int& argc, char** argv, Language remembered, std::string_view version,
                          std::ostream& out, std::ostream& err);

// The language remembered in the settings file (the [view] language key of
// $XDG_CONFIG_HOME/Melvora/Melvora.conf, ~/.config when that is not set), read without Qt for the
// command-line tools; Japanese when there is none. The window reads the same key through Qt.
Language RememberedLanguage();
// The same from a given settings file.
Language RememberedLanguage(const std::string& strSettingsFile);
