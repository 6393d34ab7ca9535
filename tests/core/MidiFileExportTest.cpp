// Standard MIDI File export: the file parsed back as another MIDI tool would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/MidiFileExport.h"
#include "playback/SongCompiler.h"
#include "song/SongModel.h"

namespace {

struct MidiEvent {
    uint32_t tick;
    std::string what; // "on 60 127", "off 60 127", "tempo 500000", "program 5", "marker Measure 1"
    bool operator==(const MidiEvent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MidiEvent& e) {
    return os << e.tick << ":" << e.what;
}

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t pos, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = (v << 8) | b.at(pos + i);
    }
    return v;
}

// A strict reader of one-track format-0 files; fails the test on anything malformed.
std::vector<MidiEvent> ParseMidiFile(const std::vector<uint8_t>& f) {
    std::vector<MidiEvent> events;
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "MThd");
    EXPECT_EQ(BigEndian(f, 4, 4), 6u);
    EXPECT_EQ(BigEndian(f, 8, 2), 0u);    // format 0
    EXPECT_EQ(BigEndian(f, 10, 2), 1u);   // one track
    EXPECT_EQ(BigEndian(f, 12, 2), 480u); // ticks per quarter
    EXPECT_EQ(std::string(f.begin() + 14, f.begin() + 18), "MTrk");
    const size_t end = 22 + BigEndian(f, 18, 4);
    EXPECT_EQ(end, f.size());
    size_t p = 22;
    uint32_t tick = 0;
    auto varLen = [&] {
        uint32_t v = 0;
        uint8_t b;
        do {
            b = f.at(p++);
            v = (v << 7) | (b & 0x7F);
        } while (b & 0x80);
        return v;
    };
    // Channel 1 unmarked, others as " chN".
    auto channel = [](uint8_t status) {
        return (status & 0x0F) == 0 ? std::string() : " ch" + std::to_string((status & 0x0F) + 1);
    };
    bool ended = false;
    while (p < end) {
        EXPECT_FALSE(ended) << "events after the end of track";
        tick += varLen();
        const uint8_t status = f.at(p++);
        EXPECT_TRUE(status & 0x80) << "running status or data where a status belongs";
        if (status == 0xFF) {
            const uint8_t type = f.at(p++);
            const uint32_t len = varLen();
            const std::vector<uint8_t> data(f.begin() + p, f.begin() + p + len);
            p += len;
            if (type == 0x51) {
                events.push_back({tick, "tempo " + std::to_string(BigEndian(data, 0, 3))});
            } else if (type == 0x06) {
                events.push_back({tick, "marker " + std::string(data.begin(), data.end())});
            } else if (type == 0x04) {
                events.push_back({tick, "name " + std::string(data.begin(), data.end())});
            } else if (type == 0x2F) {
                events.push_back({tick, "end"});
                ended = true;
            }
        } else if ((status & 0xF0) == 0xC0) {
            events.push_back({tick, "program " + std::to_string(f.at(p++)) + channel(status)});
        } else {
            EXPECT_NE(status, 0xF0) << "key display records are left out";
            const int key = f.at(p++), vel = f.at(p++);
            EXPECT_LT(key, 128);
            EXPECT_LT(vel, 128);
            const char* kind = (status & 0xF0) == 0x90 ? "on " : "off ";
            events.push_back(
                {tick, kind + std::to_string(key) + " " + std::to_string(vel) + channel(status)});
        }
    }
    EXPECT_TRUE(ended);
    return events;
}

NoteRec* Note(MeasureRec* m, int pitch, int onset, int length, int hand = 0) {
    auto* n = new NoteRec{};
    n->pitch = pitch;
    n->onset = onset;
    n->length = length;
    n->hand = static_cast<uint8_t>(hand);
    n->finger = 1;
    AppendNote(m, n);
    return n;
}

} // namespace

TEST(MidiFileExport, NotesAndMarkersAtTheirCompiledTimesWithOctaveShift) {
    CSong song;
    AppendMeasure(song);
    Note(song.m_pFirstMeasure, 48, 0, 144, 1);
    Note(song.m_pFirstMeasure, 60, 0, 72);
    Note(song.m_pFirstMeasure, 64, 72, 72);
    const std::vector<uint8_t> file = BuildStandardMidiFile(CompileStream(song), 120, 5, 1);
    // The left hand's C3 (raised to C4) on channel 2, the right hand's notes on channel 1.
    const std::vector<MidiEvent> expected = {
        {0, "tempo 500000"},       {0, "program 5"},        {0, "name Right hand"},
        {0, "program 5 ch2"},      {0, "name Left hand"},   {6, "marker Measure 1"},
        {6, "on 60 127 ch2"},      {6, "on 72 127"},        {486, "off 72 127"},
        {486, "on 76 127"},        {966, "off 60 127 ch2"}, {966, "off 76 127"},
        {967, "marker Measure 1"}, {1094, "end"},
    };
    EXPECT_EQ(ParseMidiFile(file), expected);
}

TEST(MidiFileExport, HalfSpeedSectionsBecomeTempoChangesAndSoftStrikesStay) {
    CSong song;
    AppendMeasure(song);
    MeasureRec* m = song.m_pFirstMeasure;
    Note(m, 60, 0, 144)->glideNo = 1;
    Note(m, 64, 144, 72)->glideNo = 1;
    NoteRec* g = Note(m, 67, 216, 72);
    g->staccato = 1;
    g->halfSpeed = 1;
    // Tempo 110: the quarter note lasts 545 whole milliseconds, as in playback.
    const std::vector<MidiEvent> events =
        ParseMidiFile(BuildStandardMidiFile(CompileStream(song), 110, 0, 0));
    auto has = [&](const MidiEvent& e) {
        return std::find(events.begin(), events.end(), e) != events.end();
    };
    EXPECT_EQ(events.front(), (MidiEvent{0, "tempo 545000"}));
    // C4's glissando run: soft 61, 62, 63 from model tick 138 (each delta truncated
    // on its own, as compiled), then E4 struck softly.
    EXPECT_TRUE(has({926, "off 60 127"}));
    EXPECT_TRUE(has({926, "on 61 80"}));
    EXPECT_TRUE(has({965, "on 64 80"}));
    // G4 from 216 to 264 model ticks, the half-speed section around it.
    EXPECT_TRUE(has({1445, "on 67 127"}));
    EXPECT_TRUE(has({1445, "tempo 1090000"}));
    EXPECT_TRUE(has({1765, "off 67 127"}));
    EXPECT_TRUE(has({1765, "tempo 545000"}));
}

TEST(MidiFileExport, TempoTooSlowForTheFileIsHeldAtTheSlowestItCanCarry) {
    CSong song;
    AppendMeasure(song);
    NoteRec* n = Note(song.m_pFirstMeasure, 60, 0, 72);
    n->halfSpeed = 1;
    // Tempo 5: 12 s to the quarter note, 24 s at half speed; the 24-bit field
    // would wrap to a fast tempo.
    const std::vector<MidiEvent> events =
        ParseMidiFile(BuildStandardMidiFile(CompileStream(song), 5, 0, 0));
    std::vector<std::string> tempos;
    for (const MidiEvent& e : events) {
        if (e.what.rfind("tempo ", 0) == 0) {
            tempos.push_back(e.what);
        }
    }
    const std::vector<std::string> expected = {"tempo 12000000", "tempo 16777215",
                                               "tempo 12000000"};
    EXPECT_EQ(tempos, expected);
}
