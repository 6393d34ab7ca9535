// Writes the manual page melvora(1) in English, from the same option table and texts that
// `melvora --help` prints, so that the two never disagree. Run by the build:
//   melvora_manpage VERSION OUT.1
#include "texts/CommandLine.h"

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Text as roff reads it: backslashes doubled, dashes of options kept as minus signs, and a
// line that would start with a dot or an apostrophe protected.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '\n') {
            out += "\n.br\n";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: melvora_manpage VERSION OUT.1\n";
        return 2;
    }
    SetTextLanguage(Language::English);
    std::ofstream out(argv[2], std::ios::binary);
    out << ".TH MELVORA 1 \"\" \"Melvora " << argv[1] << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << "melvora \\- " << Roff("learn to play a two-hand piano piece") << "\n"
        << ".SH SYNOPSIS\n"
        << ".B melvora\n"
        << "[\\fIOPTION\\fR]... [\\fIFILE\\fR]\n"
        << ".SH DESCRIPTION\n"
        << Roff("Melvora is a desktop program for learning to play a piece on the piano. A "
                "two-hand piece is entered measure by measure, every note with its hand and the "
                "finger to use, and then played: the music sounds through MIDI (an embedded "
                "FluidSynth synthesizer or an external MIDI device) while a keyboard on screen "
                "lights every sounding key with its finger number.")
        << "\n.PP\n"
        << Roff("The interface is Japanese by default; View > Language (or --lang en) "
                "switches it to English. Help > Manual opens the manual inside the program.")
        << "\n.PP\n"
        << Roff("FILE is a song file (.mvr, .mvl) to open.") << "\n"
        << ".SH OPTIONS\n";
    for (const CommandLineOption& option : CommandLineOptions()) {
        out << ".TP\n";
        if (option.pszShort[0] != '\0') {
            out << "\\fB\\-" << option.pszShort << "\\fR, ";
        }
        out << "\\fB\\-\\-" << Roff(option.pszName) << "\\fR";
        if (option.pszValueName[0] != '\0') {
            out << " \\fI" << option.pszValueName << "\\fR";
        }
        out << "\n" << Roff(TextUtf8(option.help)) << "\n";
    }
    out << ".SH FILES\n"
        << ".TP\n"
        << "\\fI~/.config/Melvora/Melvora.conf\\fR\n"
        << Roff("The per-user settings: the sound output, the SoundFont, the volume and the "
                "interface language.")
        << "\n.SH EXIT STATUS\n"
        << Roff("0 on success, 1 when a command fails, 2 for a command line that cannot be used.")
        << "\n";
    out.close();
    if (!out) {
        std::cerr << "melvora_manpage: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
