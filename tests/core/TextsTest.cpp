// The text store: place markers filled in one pass, the English table beside the Japanese, and
// the command line's help made from the option table.
#include "texts/Texts.h"
#include "texts/CommandLine.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

TEST(Texts, FormatFillsPlaceMarkersInOnePass) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%1 から %2 まで", {"1", "99"}, "1 から 99 まで"},
        {"%2, %1, %2", {"a", "b"}, "b, a, b"},
        // An argument that holds a marker is not filled again.
        {"%1 と %2", {"%2", "x"}, "%2 と x"},
        // Markers without an argument, a lone % and %0 stay as they are.
        {"%1 %3 100% %0 %", {"a"}, "a %3 100% %0 %"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatUtf8(c.pattern, c.args), c.expected) << c.pattern;
    }
}

TEST(Texts, LowerAsciiLeavesAllButAsciiLettersAsTheyAre) {
    EXPECT_EQ(LowerAscii("Piano RH.MXL"), "piano rh.mxl");
    EXPECT_EQ(LowerAscii("\xE5\xB7\xA6\xE6\x89\x8B Left"), "\xE5\xB7\xA6\xE6\x89\x8B left"); // 左手
    EXPECT_EQ(LowerAscii(""), "");
}

TEST(Texts, FormatTextUsesTheStoredText) {
    EXPECT_EQ(FormatText(TextId::MidiPortOpenFailedFormat, {"Port %1", "busy"}),
              "MIDI ポート \"Port %1\" を開けません: busy");
    EXPECT_STREQ(TextUtf8(TextId::MeasureLabelFormat), "%1 小節");
}

namespace {

// The place markers of a text (%1..%9), sorted, so that two texts can be compared whatever
// order their language puts the markers in.
std::multiset<char> Markers(std::string_view text) {
    std::multiset<char> markers;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') {
            markers.insert(text[i + 1]);
        }
    }
    return markers;
}

// Restores the default language when a test that changes it ends.
struct LanguageGuard {
    ~LanguageGuard() { SetTextLanguage(Language::Japanese); }
};

} // namespace

// Every Japanese text has its English text, with the same place markers and the same
// accelerator key after a tab. The failure names each id that lacks one, by its number and its
// Japanese text, so that texts added in Japanese are easy to find and translate.
TEST(Texts, EnglishTableIsCompleteWithTheSameMarkers) {
    std::string strMissing;
    std::string strDiffering;
    for (size_t i = 0; i < static_cast<size_t>(TextId::Count_); ++i) {
        const auto id = static_cast<TextId>(i);
        const std::string_view ja = TextUtf8In(Language::Japanese, id);
        const char* pszEnglish = TextUtf8In(Language::English, id);
        if (pszEnglish == nullptr) {
            strMissing += "  TextId " + std::to_string(i) + ": " + std::string(ja) + "\n";
            continue;
        }
        const std::string_view en = pszEnglish;
        const auto accelerator = [](std::string_view text) {
            const size_t uTab = text.find('\t');
            return uTab == std::string_view::npos ? std::string_view() : text.substr(uTab);
        };
        if (Markers(ja) != Markers(en) || accelerator(ja) != accelerator(en)) {
            strDiffering += "  TextId " + std::to_string(i) + ": " + std::string(ja) + " / " +
                            std::string(en) + "\n";
        }
    }
    EXPECT_EQ(strMissing, "") << "texts without English:\n" << strMissing;
    EXPECT_EQ(strDiffering, "") << "English texts whose place markers differ:\n" << strDiffering;
}

TEST(Texts, LanguageChoosesTheTableAndGmNames) {
    LanguageGuard guard;
    EXPECT_EQ(LanguageFromCode("en"), Language::English);
    EXPECT_EQ(LanguageFromCode("ja"), Language::Japanese);
    EXPECT_EQ(LanguageFromCode("EN"), std::nullopt);
    EXPECT_EQ(LanguageFromCode(""), std::nullopt);

    SetTextLanguage(Language::English);
    EXPECT_EQ(FormatText(TextId::MeasureLabelFormat, {"3"}), "Bar 3");
    EXPECT_STREQ(GmProgramNameUtf8(0), "Acoustic Grand Piano");
    EXPECT_STREQ(GmProgramNameUtf8(127), "Gunshot");
    SetTextLanguage(Language::Japanese);
    EXPECT_EQ(FormatText(TextId::MeasureLabelFormat, {"3"}), "3 小節");
    EXPECT_STREQ(GmProgramNameUtf8(0), "アコースティック・グランド・ピアノ");
    EXPECT_STREQ(GmProgramNameUtf8(128), "");
}

// --help lists every option in the current language, each line within a terminal's 79
// columns (a Japanese character taking two), broken between words in English.
TEST(Texts, CommandLineHelpFollowsTheLanguageAndFitsATerminal) {
    LanguageGuard guard;
    for (const Language language : {Language::Japanese, Language::English}) {
        SetTextLanguage(language);
        const std::string strHelp = CommandLineHelp("melvora");
        EXPECT_EQ(strHelp.rfind(FormatText(TextId::CliUsage, {"melvora"}), 0), 0u);
        for (const CommandLineOption& option : CommandLineOptions()) {
            EXPECT_NE(strHelp.find(std::string("--") + option.pszName), std::string::npos)
                << option.pszName;
        }
        std::istringstream lines(strHelp);
        for (std::string strLine; std::getline(lines, strLine);) {
            size_t uColumns = 0;
            for (size_t i = 0; i < strLine.size(); ++i) {
                const auto byte = static_cast<unsigned char>(strLine[i]);
                uColumns += (byte & 0xC0) == 0x80 ? 0 : (byte < 0x80 ? 1 : 2);
            }
            EXPECT_LE(uColumns, 79u) << strLine;
        }
    }
    SetTextLanguage(Language::English);
    const std::string strHelp = CommandLineHelp("melvora");
    EXPECT_NE(strHelp.find("  --lang LANG               The interface language for this run: "
                           "ja (Japanese)\n                            or en (English)."),
              std::string::npos)
        << strHelp;
    EXPECT_EQ(FindCommandLineOption("midi-out")->help, TextId::CliHelpMidiOut);
    EXPECT_EQ(FindCommandLineOption("no-such-option"), nullptr);
}

// The command-line tools read the remembered language from the file the window's settings write,
// without Qt: only the language key of the [view] section counts.
TEST(Texts, RememberedLanguageIsReadFromTheSettingsFile) {
    ScratchDir dir("remembered_language");
    const struct {
        const char* pszFile;
        Language expected;
    } cases[] = {
        {"[view]\nlanguage=en\n", Language::English},
        {"[sound]\nvolume=50\n\n[view]\r\nfingers=true\r\nlanguage=en\r\n", Language::English},
        {"[sound]\nlanguage=en\n[view]\nlanguage=ja\n", Language::Japanese},
        {"[sound]\nlanguage=en\n", Language::Japanese},
        {"[view]\nlanguage=fr\n", Language::Japanese},
        {"", Language::Japanese},
    };
    for (const auto& c : cases) {
        std::ofstream(dir.File("Melvora.conf")) << c.pszFile;
        EXPECT_EQ(RememberedLanguage(dir.File("Melvora.conf")), c.expected) << c.pszFile;
    }
    EXPECT_EQ(RememberedLanguage(dir.File("missing.conf")), Language::Japanese);
}

// --lang wins over the remembered language and leaves the arguments; --help and --version end
// the command line wherever they stand; a language that does not exist is refused.
TEST(Texts, LanguageOptionAndHelpStartTheCommandLine) {
    LanguageGuard guard;
    auto run = [](std::vector<std::string> args, std::string& strOut, std::string& strErr,
                  std::vector<std::string>* pRest = nullptr) {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        std::ostringstream out, err;
        const int nExit =
            HandleLanguageAndHelp(argc, argv.data(), Language::Japanese, "9.9", out, err);
        strOut = out.str();
        strErr = err.str();
        if (pRest) {
            pRest->assign(argv.begin(), argv.begin() + argc);
        }
        return nExit;
    };
    std::string o, e;
    std::vector<std::string> rest;
    EXPECT_EQ(run({"melvora", "--lang", "en", "--import", "a", "b"}, o, e, &rest), -1);
    EXPECT_EQ(rest, (std::vector<std::string>{"melvora", "--import", "a", "b"}));
    EXPECT_EQ(TextUtf8(TextId::CliOneSongOnly), std::string("Only one song file can be opened."));
    EXPECT_EQ(run({"melvora", "song.mvr", "--lang=ja", "--version"}, o, e), 0);
    EXPECT_EQ(o, "melvora 9.9\n");
    EXPECT_EQ(run({"melvora", "--lang=en", "-h"}, o, e), 0);
    EXPECT_EQ(o, CommandLineHelp("melvora"));
    EXPECT_EQ(run({"melvora", "--lang", "fr", "--help"}, o, e), 2);
    EXPECT_TRUE(o.empty());
    EXPECT_NE(e.find("\"fr\""), std::string::npos) << e;
}
