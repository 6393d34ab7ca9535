#include "texts/CommandLine.h"

#include <iterator>

namespace {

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

constexpr size_t kHelpColumn = 28;
constexpr size_t kHelpWidth = 79;

// "-h, --help" or "--midi-out PORT".
std::string OptionSyntax(const CommandLineOption& option) {
    std::string strSyntax;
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
    const size_t kWidth = kHelpWidth - kHelpColumn;
    size_t uLineStart = 0;
    while (uLineStart < text.size()) {
        size_t uColumns = 0;
        size_t uEnd = uLineStart;
        size_t uLastSpace = std::string_view::npos;
        while (uEnd < text.size()) {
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
        if (uEnd < text.size() && uLastSpace != std::string_view::npos && text[uEnd] != ' ') {
            uEnd = uLastSpace;
            uNextStart = uLastSpace + 1;
        } else if (uEnd < text.size() && text[uEnd] == ' ') {
            uNextStart = uEnd + 1;
        }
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
    if (strLead.size() + 2 > kHelpColumn) {
        out += strLead + '\n';
        out.append(kHelpColumn, ' ');
    } else {
        strLead.resize(kHelpColumn, ' ');
        out += strLead;
    }
    AppendWrapped(out, TextUtf8(help));
}

} // namespace

std::span<const CommandLineOption> CommandLineOptions() {
    return kOptions;
}

const CommandLineOption* FindCommandLineOption(std::string_view name) {
    for (const CommandLineOption& option : kOptions) {
        if (name == option.pszName) {
            return &option;
        }
    }
    return nullptr;
}

std::string CommandLineHelp(std::string_view programName) {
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
    AppendEntry(out, "FILE", TextId::CliHelpFile);
    return out;
}
