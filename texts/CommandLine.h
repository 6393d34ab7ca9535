// The program's command-line options as --help and the manual page describe them: one table,
// so that the help text and the manual page cannot drift apart.
#pragma once

#include "texts/Texts.h"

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
