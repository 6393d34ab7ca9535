// The text store's place markers: filled in one pass, in the order of their numbers.
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(Texts, FormatTextUsesTheStoredText) {
    EXPECT_EQ(FormatText(TextId::MidiPortOpenFailedFormat, {"Port %1", "busy"}),
              "MIDI ポート \"Port %1\" を開けません: busy");
    EXPECT_STREQ(TextUtf8(TextId::MeasureLabelFormat), "%1 小節");
}
