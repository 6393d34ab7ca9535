/*
 * Builds the --help text from one fixed option table and pre-handles the start of every command
 * line. HandleLanguageAndHelp first applies the remembered language, then lets --lang override it.
 * It removes --lang from argv and answers --help or --version, so the help text comes out in the
 * chosen language. CommandLineHelp lays each option's syntax out in a lead column and wraps its
 * description with AppendWrapped. RememberedLanguage reads the window's settings file with plain
 * line parsing, without Qt.
 */
#include "texts/CommandLine.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

namespace {

// The array order is the --help order. FindCommandLineOption matches only pszName. The short forms
// appear only in the help syntax; HandleLanguageAndHelp tests "-h" and "-v" as literal strings.
constexpr CommandLineOption kOptions[] = {
    {"h", "help", "", TextId::CliHelpHelp},
    {"v", "version", "", TextId::CliHelpVersion},
    {"", "lang", "LANG", TextId::CliHelpLang},
    {"", "list-midi-outputs", "", TextId::CliHelpListMidiOutputs},
    {"", "midi-out", "PORT", TextId::CliHelpMidiOut},
    {"", "soundfont", "PATH", TextId::CliHelpSoundFont},
    {"", "audio-file", "PATH", TextId::CliHelpAudioFile},
    {"", "list-midi-inputs", "", TextId::CliHelpListMidiInputs},
    {"", "midi-in", "PORT", TextId::CliHelpMidiIn},
    {"", "export-midi", "SONG", TextId::CliHelpExportMidi},
    {"", "render", "SONG", TextId::CliHelpRender},
    {"", "import", "SCORE", TextId::CliHelpImport},
    {"", "judge", "PERFORMANCE", TextId::CliHelpJudge},
    {"", "suggest-fingering", "IN", TextId::CliHelpSuggestFingering},
    {"", "quit-when-shown", "", TextId::CliHelpQuitWhenShown},
};

// Each description starts after a 28-character lead and must end by column 79, so wrapped
// description lines are 79 - 28 = 51 columns wide.
constexpr size_t kHelpColumn = 28;
constexpr size_t kHelpWidth = 79;

// "-h, --help" or "--midi-out PORT".
std::string OptionSyntax(const CommandLineOption& option) {
    std::string strSyntax;
    // An empty pszShort means there is no short form, so only the first byte is tested. Example:
    // "help" gives "-h, --help".
    if (option.pszShort[0] != '\0') {
        strSyntax = std::string("-") + option.pszShort + ", ";
    }
    strSyntax += std::string("--") + option.pszName;
    if (option.pszValueName[0] != '\0') {
        strSyntax += std::string(" ") + option.pszValueName;
    }
    return strSyntax;
}

// Whether the UTF-8 text at i starts a character (not a continuation byte).
bool StartsCharacter(std::string_view text, size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

// The description in lines of the help column's width: broken at spaces where there are any
// (English), else between characters (Japanese), never inside a UTF-8 character. A Japanese
// character takes two columns of a terminal.
void AppendWrapped(std::string& out, std::string_view text) {
    // This is 51 columns. Because it is at least 2, every line takes at least one character, which
    // keeps the outer loop moving forward.
    const size_t kWidth = kHelpWidth - kHelpColumn;
    size_t uLineStart = 0;
    while (uLineStart < text.size()) {
        size_t uColumns = 0;
        size_t uEnd = uLineStart;
        size_t uLastSpace = std::string_view::npos;
        while (uEnd < text.size()) {
            // This skips continuation bytes to find where the next character starts. Any
            // multi-byte UTF-8 sequence (a Japanese character, or a symbol such as ♯) then counts
            // as two columns. Example: 25 three-byte characters fill 50 columns, and a 26th would
            // make 52 > 51, so it starts the next line.
            size_t uNext = uEnd + 1;
            while (uNext < text.size() && !StartsCharacter(text, uNext)) {
                ++uNext;
            }
            const size_t uCharColumns = uNext - uEnd > 1 ? 2 : 1;
            if (uColumns + uCharColumns > kWidth) {
                break;
            }
            if (text[uEnd] == ' ') {
                uLastSpace = uEnd;
            }
            uColumns += uCharColumns;
            uEnd = uNext;
        }
        size_t uNextStart = uEnd;
        // When the cut falls inside a word and a space was seen, the line backs up to the last
        // space and that space is dropped. When the cut lands exactly on a space, that space is
        // skipped. Text without spaces is simply broken between characters.
        if (uEnd < text.size() && uLastSpace != std::string_view::npos && text[uEnd] != ' ') {
            uEnd = uLastSpace;
            uNextStart = uLastSpace + 1;
        } else if (uEnd < text.size() && text[uEnd] == ' ') {
            uNextStart = uEnd + 1;
        }
        // Continuation lines are indented to the help column. The first line's lead is written by
        // AppendEntry.
        if (uLineStart != 0) {
            out.append(kHelpColumn, ' ');
        }
        out.append(text.substr(uLineStart, uEnd - uLineStart));
        out += '\n';
        uLineStart = uNextStart;
    }
}

void AppendEntry(std::string& out, const std::string& strSyntax, TextId help) {
    std::string strLead = "  " + strSyntax;
    // A lead that would leave fewer than two spaces before the description column goes on a line
    // of its own. Example: a 27-character lead needs 27 + 2 = 29 > 28 columns, so the description
    // starts on the next line at column 28. Otherwise the lead is padded to 28.
    if (strLead.size() + 2 > kHelpColumn) {
        out += strLead + '\n';
        out.append(kHelpColumn, ' ');
    } else {
        strLead.resize(kHelpColumn, ' ');
        out += strLead;
    }
    AppendWrapped(out, TextUtf8(help));
}

// --lang LANG (or --lang=LANG) taken out of the arguments. False, with the value in strBad, when
// it names no language.
bool TakeLanguageOption(int& argc, char** argv, std::optional<Language>& language,
                        std::string& strBad) {
    // nOut is the write index for compacting argv in place; argv[0] is always kept.
    int nOut = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        std::optional<std::string_view> value;
        if (arg == "--lang") {
            // A trailing "--lang" with nothing after it yields an empty value. LanguageFromCode
            // rejects that, so it is reported as a bad language with an empty name. The ++i
            // consumes the value so it is not copied on.
            value = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
        } else if (arg.starts_with("--lang=")) {
            // This skips the seven characters of "--lang=".
            value = arg.substr(7);
        } else {
            argv[nOut++] = argv[i];
            continue;
        }
        // When --lang is repeated, the last valid one wins. The first bad one returns at once,
        // leaving argv partly compacted and argc unchanged.
        language = LanguageFromCode(*value);
        if (!language) {
            strBad = std::string(*value);
            return false;
        }
    }
    argc = nOut;
    // This keeps argv null-terminated after shrinking. nOut never exceeds the original argc, whose
    // argv slot exists in main's argv.
    argv[argc] = nullptr;
    return true;
}

} // namespace

std::span<const CommandLineOption> CommandLineOptions() {
    return kOptions;
}

const CommandLineOption* FindCommandLineOption(std::string_view name) {
    for (const CommandLineOption& option : kOptions) {
        // Only the long name without dashes matches. "help" finds the entry; "-h" or "h" gives
        // null.
        if (name == option.pszName) {
            return &option;
        }
    }
    return nullptr;
}

std::string CommandLineHelp(std::string_view programName) {
    // The usage text's %1 becomes programName.
    std::string out = FormatText(TextId::CliUsage, {programName});
    out += "\n";
    out += TextUtf8(TextId::CliDescription);
    out += "\n\n";
    out += TextUtf8(TextId::CliOptionsHeading);
    out += "\n";
    for (const CommandLineOption& option : kOptions) {
        AppendEntry(out, OptionSyntax(option), option.help);
    }
    out += "\n";
    out += TextUtf8(TextId::CliArgumentsHeading);
    out += "\n";
    // The song file argument is listed under its own heading after every option.
    AppendEntry(out, "FILE", TextId::CliHelpFile);
    return out;
}

// A missing or unreadable file makes the first getline fail, so the result is Japanese.
Language RememberedLanguage(const std::string& strSettingsFile) {
    // The file is in the INI layout Qt writes: "[view]" then "language=en". Only that key is
    // looked for; anything unreadable leaves the default.
    std::ifstream in(strSettingsFile);
    std::string strLine;
    bool bInView = false;
    while (std::getline(in, strLine)) {
        // This drops a trailing CR so files with CRLF line ends still match.
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        if (strLine.starts_with('[')) {
            // Every section header sets or clears bInView. A language key under any other section
            // is therefore ignored.
            bInView = strLine == "[view]";
        } else if (bInView && strLine.starts_with("language=")) {
            // substr(9) skips "language=". The first such line decides; an unknown code gives
            // Japanese rather than a search for a later key.
            return LanguageFromCode(std::string_view(strLine).substr(9))
                .value_or(Language::Japanese);
        }
    }
    return Language::Japanese;
}

Language RememberedLanguage() {
    std::string strFolder;
    // XDG_CONFIG_HOME is used only when it is an absolute path. A relative or empty value falls
    // back to $HOME/.config, and with neither set the default is returned.
    if (const char* pszConfig = std::getenv("XDG_CONFIG_HOME"); pszConfig && *pszConfig == '/') {
        strFolder = pszConfig;
    } else if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome) {
        strFolder = std::string(pszHome) + "/.config";
    } else {
        return Language::Japanese;
    }
    return RememberedLanguage(strFolder + "/Melvora/Melvora.conf");
}

int HandleLanguageAndHelp(int& argc, char** argv, Language remembered, std::string_view version,
                          std::ostream& out, std::ostream& err) {
    // The remembered language is set first so that a bad --lang is reported in that language.
    SetTextLanguage(remembered);
    std::optional<Language> language;
    std::string strBadLanguage;
    if (!TakeLanguageOption(argc, argv, language, strBadLanguage)) {
        // The message goes to err and the exit code is 2.
        err << "melvora: " << FormatText(TextId::CliBadLanguageFormat, {strBadLanguage}) << "\n";
        return 2;
    }
    if (language) {
        SetTextLanguage(*language);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // These run after --lang is removed, so "--lang en --help" prints English help. Whichever
        // of help or version comes first in argv wins, and "--help-all" counts as help.
        if (arg == "-h" || arg == "--help" || arg == "--help-all") {
            // The program name in the usage line is fixed, whatever argv[0] is.
            out << CommandLineHelp("melvora");
            return 0;
        }
        if (arg == "-v" || arg == "--version") {
            out << "melvora " << version << "\n";
            return 0;
        }
    }
    // -1 tells the caller to go on, with argc and argv now free of any --lang.
    return -1;
}
