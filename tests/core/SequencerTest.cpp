// Sequencer: tick arithmetic, event playback, ranges, damaged streams and the timer thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using Bytes = std::vector<uint8_t>;

// Records the notifications with the test clock's millisecond.
class NotifyLog : public ISequencerNotify {
public:
    struct Entry {
        int nKind; // WM_SEQ_MEASURE, WM_SEQ_KEY or WM_SEQ_END
        int32_t nValue;
        KeyDisplayRec rec;
        int64_t nTime;
    };
    std::function<int64_t()> m_fnClock = [] { return int64_t{0}; };

    void OnSeqMeasure(int32_t nMeasure) override { Add({WM_SEQ_MEASURE, nMeasure, {}, 0}); }
    void OnSeqKey(const KeyDisplayRec& rec) override { Add({WM_SEQ_KEY, 0, rec, 0}); }
    void OnSeqEnd() override { Add({WM_SEQ_END, 0, {}, 0}); }

    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_aEntries;
    }
    std::vector<int32_t> Measures() const {
        std::vector<int32_t> aValues;
        for (const auto& entry : Entries()) {
            if (entry.nKind == WM_SEQ_MEASURE)
                aValues.push_back(entry.nValue);
        }
        return aValues;
    }
    int Ends() const {
        int nEnds = 0;
        for (const auto& entry : Entries())
            nEnds += entry.nKind == WM_SEQ_END ? 1 : 0;
        return nEnds;
    }

private:
    void Add(Entry entry) {
        entry.nTime = m_fnClock();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aEntries.push_back(entry);
    }
    mutable std::mutex m_mutex;
    std::vector<Entry> m_aEntries;
};

// A sequencer playing into a recorder, driven by hand one millisecond at a time.
struct Rig {
    CSequencer seq;
    CTransport transport{seq}; // the octave shift and continuous play; passes on the notices
    std::shared_ptr<CMidiRecording> pRec = std::make_shared<CMidiRecording>();
    NotifyLog log;
    int64_t nNow = 0; // milliseconds driven so far

    explicit Rig(bool bExternalClock = true) {
        if (bExternalClock) {
            pRec->m_fnClock = [this] { return nNow; };
            log.m_fnClock = [this] { return nNow; };
        }
        seq.m_pMidiOut->m_fnCreateBackend = MakeRecorderFactory(pRec);
        seq.m_pMidiOut->m_hOwnerWnd = this;
        EXPECT_EQ(seq.m_pMidiOut->Open(), 0);
        transport.SetListener(&log);
        seq.SetExternalClock(bExternalClock);
    }

    CSequencerTrack* AddStream(const Bytes& aStream) { return AddStreamTrack(seq, aStream); }

    // Runs up to nMs timer ticks while the sequencer runs.
    void Run(int nMs) {
        for (int i = 0; i < nMs && seq.IsRunning(); ++i) {
            ++nNow;
            seq.RunTimerTick();
        }
    }

    // Runs up to nMs timer ticks the way the timer thread does: it sleeps until the tick on
    // which the next event falls due and runs the ticks that passed as one step.
    void RunInSteps(int nMs) {
        const int64_t nEnd = nNow + nMs;
        while (nNow < nEnd && seq.IsRunning()) {
            const int64_t nStep = std::min<int64_t>(seq.PeriodsUntilDue(), nEnd - nNow);
            nNow += nStep;
            seq.RunTimerTicks(nStep);
        }
    }

    // (millisecond, packed message) of every short message sent.
    std::vector<std::pair<int64_t, uint32_t>> Sends() const {
        std::vector<std::pair<int64_t, uint32_t>> aSends;
        for (const auto& event : pRec->Events()) {
            if (event.m_kind == RecordedMidiEvent::Kind::Short)
                aSends.emplace_back(event.m_nTime, event.m_uShort);
        }
        return aSends;
    }
    std::vector<int64_t> SendTimes() const {
        std::vector<int64_t> aTimes;
        for (const auto& send : Sends())
            aTimes.push_back(send.first);
        return aTimes;
    }
};

// A measure marker with a one-byte delta: delta FF 06 len DE value.
Bytes Marker(uint8_t byDelta, uint32_t uMeasure) {
    Bytes aValue;
    if (uMeasure >= 128)
        aValue.push_back(static_cast<uint8_t>(0x80 | (uMeasure >> 7)));
    aValue.push_back(static_cast<uint8_t>(uMeasure & 0x7F));
    Bytes aOut = {byDelta, 0xFF, 0x06, static_cast<uint8_t>(1 + aValue.size()), 0xDE};
    aOut.insert(aOut.end(), aValue.begin(), aValue.end());
    return aOut;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes aOut;
    for (const auto& part : parts)
        aOut.insert(aOut.end(), part.begin(), part.end());
    return aOut;
}

const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

} // namespace

// --- Tick arithmetic -------------------------------------------------------------------------

struct TickCase {
    int nTempo;
    int nRate;
    int nMs;
    int nTicks; // stream ticks received after nMs timer ticks
};

// Test names and failure messages show the case, not its bytes.
std::string TickCaseName(const TickCase& c) {
    return "Tempo" + std::to_string(c.nTempo) + "Rate" + std::to_string(c.nRate) + "After" +
           std::to_string(c.nMs) + "ms";
}
void PrintTo(const TickCase& c, std::ostream* os) {
    *os << TickCaseName(c) << " gives " << c.nTicks << " ticks";
}

class SequencerTickArithmetic : public ::testing::TestWithParam<TickCase> {};

TEST_P(SequencerTickArithmetic, TurnsMillisecondsIntoStreamTicks) {
    const TickCase c = GetParam();
    Rig rig;
    // An event at offset 0 (due at the first stream tick), then one that never comes due:
    // m_nElapsed then holds every tick received.
    CSequencerTrack* pTrack =
        rig.AddStream(Cat({{0x00, 0xFF, 0x01, 0x00}, {0x8F, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00}}));
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.seq.m_nTempo = c.nTempo;
    rig.seq.m_nRate = c.nRate;
    rig.Run(c.nMs);
    EXPECT_EQ(pTrack->m_nElapsed, c.nTicks);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, SequencerTickArithmetic,
    ::testing::Values(TickCase{120, 480, 1, 0},        // the first tick adds 480 < q = 500
                      TickCase{120, 480, 2, 1},        // the remainder carries over
                      TickCase{120, 480, 1000, 960},   // 1000 timer ticks give 960 stream ticks
                      TickCase{110, 480, 10000, 8807}, // q = 545, not 545.45: a little fast
                      TickCase{120, 240, 1000, 480},   // half speed
                      TickCase{60000, 480, 3, 1440}),  // q = 1: every millisecond 480 ticks
    [](const auto& info) { return TickCaseName(info.param); });

// --- Event timing ----------------------------------------------------------------------------

struct TimingCase {
    const char* pszName;
    Bytes aStream;
    std::vector<int64_t> aSendMs; // the millisecond of every short message
};
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.pszName;
}

class SequencerEventTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(SequencerEventTiming, PlaysEachEventOnItsMillisecond) {
    Rig rig;
    rig.AddStream(GetParam().aStream);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(5000);
    EXPECT_EQ(rig.SendTimes(), GetParam().aSendMs);
}

TEST_P(SequencerEventTiming, SleepingUntilTheNextEventKeepsEveryMillisecond) {
    Rig rig;
    rig.AddStream(GetParam().aStream);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.RunInSteps(5000);
    EXPECT_EQ(rig.SendTimes(), GetParam().aSendMs);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, SequencerEventTiming,
    ::testing::Values(
        // Tempo 120: stream ticks after k ms = floor(0.96 k). The event at offset 0 fires on
        // the first tick that brings a stream tick (ms 2); a delta of 200 is reached at ms 209.
        TimingCase{
            "DeltaOf200", Cat({{0x00, 0x90, 60, 0x7F}, {0x81, 0x48, 0x80, 60, 0x7F}}), {2, 209}},
        // The first delta (100) is ignored for the first event but still owed: the second
        // event (delta 100) comes at 200 ticks, ms 209, not at 100 ticks after the first.
        TimingCase{"FirstEventAtOffsetZero",
                   Cat({{0x64, 0x90, 60, 0x7F}, {0x64, 0x80, 60, 0x7F}}),
                   {2, 209}},
        // Half speed from ms 2: the 479 ticks still owed take 996 ms instead of 498.
        TimingCase{"HalfSpeed",
                   Cat({{0x00, 0x90, 60, 0x7F},
                        {0x00, 0xFF, 0x07, 0x01, 0xA1},
                        {0x83, 0x60, 0x80, 60, 0x7F}}),
                   {2, 998}},
        TimingCase{"HalfSpeedEndedByCueA0",
                   Cat({{0x00, 0x90, 60, 0x7F},
                        {0x00, 0xFF, 0x07, 0x01, 0xA1},
                        {0x00, 0xFF, 0x07, 0x01, 0xA0},
                        {0x83, 0x60, 0x80, 60, 0x7F}}),
                   {2, 500}},
        // Set tempo 600000 us per quarter = tempo 100, q = 600: 480 ticks need 600 ms.
        TimingCase{"SetTempo",
                   Cat({{0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0},
                        {0x00, 0x90, 60, 0x7F},
                        {0x83, 0x60, 0x80, 60, 0x7F}}),
                   {2, 600}}),
    [](const auto& info) { return std::string(info.param.pszName); });

// --- Messages --------------------------------------------------------------------------------

struct MessageCase {
    const char* pszName;
    int nOctaveShift;
    Bytes aStream;
    std::vector<uint32_t> aMessages;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.pszName;
}

class SequencerMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SequencerMessages, SendsWhatTheStreamSays) {
    Rig rig;
    rig.transport.m_nOctaveShift = GetParam().nOctaveShift;
    rig.AddStream(Cat({GetParam().aStream, kEndOfTrack}));
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(100);
    EXPECT_EQ(rig.pRec->ShortMessages(), GetParam().aMessages);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, SequencerMessages,
    ::testing::Values(
        MessageCase{
            "NoteOnAndOff", 0, {0x00, 0x90, 60, 0x7F, 0x00, 0x80, 60, 0x7F}, {0x7F3C90, 0x7F3C80}},
        MessageCase{"OctaveUpShiftsKey", 1, {0x00, 0x90, 60, 0x7F}, {0x7F4890}},
        MessageCase{"OctaveDownShiftsKey", -1, {0x00, 0x90, 60, 0x50}, {0x503090}},
        // Program change and channel pressure carry one data byte; the note after them is
        // read from the right place.
        MessageCase{"ProgramChangeAdvancesOneByte",
                    1,
                    {0x00, 0xC0, 0x05, 0x00, 0xD0, 0x40, 0x00, 0x90, 60, 0x7F},
                    {0x05C0, 0x40D0, 0x7F4890}},
        MessageCase{
            "RunningStatus", 0, {0x00, 0x90, 60, 0x7F, 0x00, 64, 0x50}, {0x7F3C90, 0x504090}}),
    [](const auto& info) { return std::string(info.param.pszName); });

// A key display record of a hand, then its note message: as the compiler writes them.
Bytes HandNote(uint8_t byDelta, uint8_t byHand, uint8_t byStatus, uint8_t byKey) {
    return {byDelta, 0xF0,   0x06, 0xFD, 0x00,     static_cast<uint8_t>(byStatus == 0x90 ? 1 : 0),
            10,      byHand, 1,    0x00, byStatus, byKey,
            0x40};
}

TEST(SequencerHands, SilentHandLightsItsKeysButStrikesNoNote) {
    Rig rig;
    // Right hand (0) key 60 and left hand (1) key 48 together, then both released; then the
    // right hand again after the left was silenced while its note sounded.
    rig.AddStream(Cat({HandNote(0, 0, 0x90, 60), HandNote(0, 1, 0x90, 48),
                       HandNote(100, 0, 0x80, 60), HandNote(0, 1, 0x80, 48),
                       HandNote(0, 1, 0x90, 50), HandNote(100, 1, 0x80, 50), kEndOfTrack}));
    rig.seq.SetHandMode(kRightHand, HandMode::Practise);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(150);
    rig.seq.SetHandMode(kRightHand, HandMode::Play);
    rig.seq.SetHandMode(kLeftHand, HandMode::Mute); // with its key 50 sounding
    rig.Run(1000);
    // Right note-on withheld, its note-off harmless; the left note-off after silencing still
    // goes out so that nothing hangs.
    EXPECT_EQ(rig.pRec->ShortMessages(),
              (std::vector<uint32_t>{0x403090, 0x403C80, 0x403080, 0x403290, 0x403280}));
    int nKeys = 0;
    for (const auto& entry : rig.log.Entries())
        nKeys += entry.nKind == WM_SEQ_KEY ? 1 : 0;
    EXPECT_EQ(nKeys, 6); // every key still lights and goes out
    EXPECT_EQ(NextHandMode(HandMode::Play), HandMode::Mute);
    EXPECT_EQ(NextHandMode(HandMode::Mute), HandMode::Practise);
    EXPECT_EQ(NextHandMode(HandMode::Practise), HandMode::Play);
}

TEST(SequencerEvents, MarkersKeyRecordsAndSysEx) {
    Rig rig;
    rig.AddStream(Cat({Marker(0, 5),
                       Marker(0, 200),
                       {0x00, 0xF0, 0x06, 0xFD, 0x01, 0x01, 0x10, 0x00, 0x03},
                       {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},
                       kEndOfTrack}));
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(100);
    EXPECT_THAT(rig.log.Measures(), ElementsAre(5, 200)); // 200 needs two bytes
    const auto aEntries = rig.log.Entries();
    ASSERT_EQ(aEntries.size(), 3u);
    EXPECT_EQ(aEntries[2].nKind, WM_SEQ_KEY);
    EXPECT_THAT(aEntries[2].rec, ElementsAre(0x01, 0x01, 0x10, 0x00, 0x03));
    // A system-exclusive event that is not a key record goes out with its 0xF0.
    const auto aEvents = rig.pRec->Events();
    std::vector<Bytes> aLongs;
    for (const auto& event : aEvents) {
        if (event.m_kind == RecordedMidiEvent::Kind::Long)
            aLongs.push_back(event.m_aLong);
    }
    EXPECT_THAT(aLongs, ElementsAre(Bytes{0xF0, 0x7E, 0x7F, 0xF7}));
}

// --- Start, stop and the end of a song -------------------------------------------------------

TEST(SequencerStart, ResultsAndEndOfSong) {
    Rig rig;
    EXPECT_EQ(rig.seq.Start(), 2); // no tracks
    rig.AddStream(Cat({{0x00, 0x90, 60, 0x7F}, {0x0A, 0x80, 60, 0x7F}, kEndOfTrack}));
    EXPECT_EQ(rig.seq.Start(), 0);
    EXPECT_EQ(rig.seq.Start(), 1); // already running
    rig.Run(100);
    // End of track: stopped itself and reset the device; no end notice without continuous play.
    EXPECT_FALSE(rig.seq.IsRunning());
    EXPECT_TRUE(rig.seq.GetTrack(0)->m_bFinished);
    EXPECT_EQ(rig.pRec->Count(RecordedMidiEvent::Kind::Reset), 1u);
    EXPECT_EQ(rig.log.Ends(), 0);
    EXPECT_TRUE(rig.seq.AnyTrackAtEnd());

    // Start without rewinding: nothing to play. No end notice, also with continuous playback
    // on: only the timer thread reports an end (a second one would skip a song of the list).
    rig.transport.m_bContinuousPlay = 1;
    EXPECT_EQ(rig.seq.Start(), 2);
    EXPECT_FALSE(rig.seq.IsRunning());
    EXPECT_EQ(rig.log.Ends(), 0);

    rig.seq.RewindAll();
    EXPECT_FALSE(rig.seq.AnyTrackAtEnd());
    EXPECT_EQ(rig.seq.Start(), 0);
    rig.Run(100);
    EXPECT_EQ(rig.log.Ends(), 1);
}

TEST(SequencerStart, StreamWithoutEndOfTrackEndsAtItsLastByte) {
    Rig rig;
    rig.transport.m_bContinuousPlay = 1;
    rig.AddStream({0x00, 0x90, 60, 0x7F, 0x05, 0x80, 60, 0x7F});
    rig.AddStream(Cat({{0x00, 0x90, 64, 0x7F}, {0x20, 0x80, 64, 0x7F}, kEndOfTrack}));
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(1000);
    EXPECT_FALSE(rig.seq.IsRunning());
    EXPECT_EQ(rig.pRec->ShortMessages().size(), 4u);
    EXPECT_EQ(rig.log.Ends(), 1); // reported once, when the second track ended
}

TEST(SequencerStart, TempoOutOfRangeStopsTheTick) {
    Rig rig;
    rig.AddStream(Cat({{0x00, 0x90, 60, 0x7F}, {0x60, 0x80, 60, 0x7F}, kEndOfTrack}));
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.seq.m_nTempo = 0;
    rig.Run(1);
    EXPECT_FALSE(rig.seq.IsRunning());
    rig.seq.m_nTempo = 60001; // the quarter note would last 0 ms
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(1);
    EXPECT_FALSE(rig.seq.IsRunning());
}

// --- Measure table, seeking and ranges -------------------------------------------------------

// The compiled stream of a one-measure song of three notes (the compiler's worked example).
const Bytes kOneMeasureSong = {
    0x06, 0xFF, 0x06, 0x02, 0xDE, 0x01, // marker, measure 1
    0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x10, 0x01, 0x05, 0x00, 0x90, 0x30, 0x7F, // C3 down
    0x00, 0xF0, 0x06, 0xFD, 0x00, 0x01, 0x17, 0x00, 0x01, 0x00, 0x90, 0x3C, 0x7F, // C4 down
    0x83, 0x60, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x17, 0x00, 0x01, 0x00, 0x80, 0x3C, 0x7F, 0x00, 0xF0,
    0x06, 0xFD, 0x00, 0x01, 0x19, 0x00, 0x03, 0x00, 0x90, 0x40, 0x7F, 0x83, 0x60, 0xF0, 0x06, 0xFD,
    0x00, 0x00, 0x10, 0x01, 0x05, 0x00, 0x80, 0x30, 0x7F, 0x00, 0xF0, 0x06, 0xFD, 0x00, 0x00, 0x19,
    0x00, 0x03, 0x00, 0x80, 0x40, 0x7F, 0x01, 0xFF, 0x06, 0x02, 0xDE, 0x01, // final marker
    0x7F, 0xFF, 0x2F, 0x00};

TEST(SequencerMeasureTable, CompiledSongAndStreamWithoutMarkers) {
    Rig rig;
    ASSERT_EQ(kOneMeasureSong.size(), 96u);
    CSequencerTrack* pSong = rig.AddStream(kOneMeasureSong);
    EXPECT_THAT(pSong->m_aMeasureOffsets, ElementsAre(0u, 86u));
    EXPECT_EQ(pSong->m_nMarkerCount, 2);

    // A marker without the DE tag is no measure marker; no marker at all gives two zeros.
    CSequencerTrack* pPlain =
        rig.AddStream(Cat({{0x00, 0xFF, 0x06, 0x02, 0x00, 0x01}, {0x00, 0x90, 60, 0x7F}}));
    EXPECT_THAT(pPlain->m_aMeasureOffsets, ElementsAre(0u, 0u));
    EXPECT_EQ(pPlain->m_nMarkerCount, 0);
}

TEST(SequencerMeasureTable, WorkedExamplePlaysInOrderWithKeyRecords) {
    Rig rig;
    rig.AddStream(kOneMeasureSong);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(3000);
    EXPECT_FALSE(rig.seq.IsRunning());
    // The marker at offset 0 plays at ms 2, and its delta of 6 ticks is owed: the notes start
    // at 6 ticks (ms 7); 480 ticks later is ms 507.
    EXPECT_THAT(rig.Sends(), ElementsAre(std::pair<int64_t, uint32_t>{7, 0x7F3090},
                                         std::pair<int64_t, uint32_t>{7, 0x7F3C90},
                                         std::pair<int64_t, uint32_t>{507, 0x7F3C80},
                                         std::pair<int64_t, uint32_t>{507, 0x7F4090},
                                         std::pair<int64_t, uint32_t>{1007, 0x7F3080},
                                         std::pair<int64_t, uint32_t>{1007, 0x7F4080}));
    EXPECT_THAT(rig.log.Measures(), ElementsAre(1, 1));
    int nKeys = 0;
    for (const auto& entry : rig.log.Entries())
        nKeys += entry.nKind == WM_SEQ_KEY ? 1 : 0;
    EXPECT_EQ(nKeys, 6);
}

// Five measures, each a marker then one note of 240 ticks; a final marker and end of track.
Bytes FiveMeasureSong() {
    Bytes aStream;
    for (uint32_t uMeasure = 1; uMeasure <= 5; ++uMeasure) {
        aStream = Cat({aStream,
                       Marker(uMeasure == 1 ? 6 : 0, uMeasure),
                       {0x00, 0x90, static_cast<uint8_t>(59 + uMeasure), 0x7F},
                       {0x81, 0x70, 0x80, static_cast<uint8_t>(59 + uMeasure), 0x7F}});
    }
    return Cat({aStream, Marker(1, 5), {0x7F, 0xFF, 0x2F, 0x00}});
}

TEST(SequencerRange, RepeatsMeasuresTwoToThreeUntilStopped) {
    Rig rig;
    CSequencerTrack* pTrack = rig.AddStream(FiveMeasureSong());
    ASSERT_EQ(pTrack->m_aMeasureOffsets.size(), 6u);
    ASSERT_EQ(rig.seq.SetRange(2, 3), 0);
    EXPECT_EQ(pTrack->m_uCursor, pTrack->m_aMeasureOffsets[1]);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(1400); // two passes of about 500 ms each
    EXPECT_TRUE(rig.seq.IsRunning());
    EXPECT_THAT(rig.log.Measures(), ElementsAre(2, 3, 2, 3, 2, 3));
    // Notes of measures 2 and 3 only, and the device reset at every turn.
    for (uint32_t uMsg : rig.pRec->ShortMessages())
        EXPECT_TRUE(((uMsg >> 8) & 0xFF) == 61 || ((uMsg >> 8) & 0xFF) == 62) << std::hex << uMsg;
    EXPECT_EQ(rig.pRec->Count(RecordedMidiEvent::Kind::Reset), 2u);
    rig.seq.Stop();
    EXPECT_FALSE(rig.seq.IsRunning());
}

TEST(SequencerRange, RepeatsOnTheSameTicksWhenSleepingBetweenEvents) {
    Rig perTick;
    Rig steps;
    for (Rig* pRig : {&perTick, &steps}) {
        pRig->AddStream(FiveMeasureSong());
        pRig->AddStream(FiveMeasureSong());
        pRig->seq.SetSpeed(70);
        ASSERT_EQ(pRig->seq.SetRange(2, 3), 0);
        ASSERT_EQ(pRig->seq.Start(), 0);
    }
    perTick.Run(2500);
    steps.RunInSteps(2500);
    EXPECT_EQ(steps.Sends(), perTick.Sends());
    EXPECT_EQ(steps.log.Measures(), perTick.log.Measures());
    EXPECT_EQ(steps.pRec->Count(RecordedMidiEvent::Kind::Reset),
              perTick.pRec->Count(RecordedMidiEvent::Kind::Reset));
}

// --- Practice speed --------------------------------------------------------------------------

struct SpeedCase {
    int nPercent;      // asked for
    int nSpeed;        // in effect (25-150)
    int64_t nSecondMs; // when the second message goes out
};
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.nPercent << " %";
}

class SequencerSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SequencerSpeed, ScalesTheTimeBetweenEvents) {
    // Tempo 125: q = 480 ms, one stream tick per millisecond at 100 %. The note-off 480 ticks
    // from the start.
    for (const bool bSteps : {false, true}) {
        Rig rig;
        rig.AddStream(Cat({{0x00, 0x90, 60, 0x7F}, {0x83, 0x60, 0x80, 60, 0x7F}, kEndOfTrack}));
        rig.seq.SetTempo(125);
        rig.seq.SetSpeed(GetParam().nPercent);
        EXPECT_EQ(rig.seq.m_nSpeed.load(), GetParam().nSpeed);
        ASSERT_EQ(rig.seq.Start(), 0);
        bSteps ? rig.RunInSteps(5000) : rig.Run(5000);
        const auto aTimes = rig.SendTimes();
        ASSERT_EQ(aTimes.size(), 2u);
        EXPECT_EQ(aTimes[1], GetParam().nSecondMs) << (bSteps ? "steps" : "ticks");
        EXPECT_EQ(rig.seq.m_nTempo.load(), 125); // the tempo itself is untouched
    }
}

INSTANTIATE_TEST_SUITE_P(Sequencer, SequencerSpeed,
                         ::testing::Values(SpeedCase{100, 100, 480}, SpeedCase{50, 50, 960},
                                           SpeedCase{25, 25, 1920}, SpeedCase{150, 150, 320},
                                           SpeedCase{10, 25, 1920}, SpeedCase{400, 150, 320}),
                         [](const auto& info) { return std::to_string(info.param.nPercent); });

TEST(SequencerSpeed, ChangeDuringPlaybackActsFromThatMillisecond) {
    Rig rig;
    // Tempo 125 (1 stream tick per ms): notes at ticks 0, 480 and 960.
    rig.AddStream(Cat({{0x00, 0x90, 60, 0x7F},
                       {0x83, 0x60, 0x80, 60, 0x7F},
                       {0x83, 0x60, 0x90, 62, 0x7F},
                       kEndOfTrack}));
    rig.seq.SetTempo(125);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.RunInSteps(240); // half way to the second event, at full speed
    rig.seq.SetSpeed(50);
    rig.RunInSteps(5000);
    const auto aTimes = rig.SendTimes();
    ASSERT_EQ(aTimes.size(), 3u);
    // The 240 ticks left before the second event take 480 ms, the next 480 take 960 ms.
    EXPECT_EQ(aTimes[1] - aTimes[0], 240 + 480 - 1);
    EXPECT_EQ(aTimes[2] - aTimes[1], 960);
}

TEST(SequencerRange, SetRangeRefusesWhatTheTableCannotMap) {
    Rig rig;
    rig.AddStream(FiveMeasureSong()); // table of 6 entries
    EXPECT_EQ(rig.seq.SetRange(1, 5), 0);
    EXPECT_EQ(rig.seq.SetRange(1, 6), 1); // last equal to the table size
    EXPECT_EQ(rig.seq.SetRange(7, 7), 1);
    EXPECT_EQ(rig.seq.SetRange(0, 2), 1); // would index before the table
    EXPECT_EQ(rig.seq.m_bRangeMode.load(), 1);
    EXPECT_EQ(rig.seq.m_nRangeFirst, 0);
}

struct RateResetCase {
    const char* pszName;
    void (*pfnReposition)(CSequencer&);
    int nRateAfter;
};
void PrintTo(const RateResetCase& c, std::ostream* os) {
    *os << c.pszName;
}

class SequencerRateReset : public ::testing::TestWithParam<RateResetCase> {};

TEST_P(SequencerRateReset, RangeRewindAndSeekLeaveHalfSpeed) {
    Rig rig;
    rig.AddStream(Cat({Marker(0, 1),
                       {0x00, 0xFF, 0x07, 0x01, 0xA1},
                       {0x60, 0x90, 60, 0x7F},
                       Marker(0, 2),
                       {0x60, 0x80, 60, 0x7F},
                       Marker(1, 2),
                       kEndOfTrack}));
    ASSERT_EQ(rig.seq.SetRange(1, 1), 0);
    rig.seq.m_bRangeMode = 0;
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(5);
    ASSERT_EQ(rig.seq.m_nRate.load(), 240);
    rig.seq.Stop();
    GetParam().pfnReposition(rig.seq);
    EXPECT_EQ(rig.seq.m_nRate.load(), GetParam().nRateAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, SequencerRateReset,
    ::testing::Values(
        RateResetCase{"RewindToRange", [](CSequencer& s) { s.RewindAllToRange(); }, 480},
        RateResetCase{"SeekToMeasure", [](CSequencer& s) { s.SeekAllToMeasure(1); }, 480},
        RateResetCase{"RewindKeepsRate", [](CSequencer& s) { s.RewindAll(); }, 240}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(SequencerSeek, StartsAtTheMarkerOfTheMeasure) {
    Rig rig;
    CSequencerTrack* pTrack = rig.AddStream(FiveMeasureSong());
    rig.seq.SeekAllToMeasure(4);
    EXPECT_EQ(pTrack->m_uCursor, pTrack->m_aMeasureOffsets[3]);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(3000);
    EXPECT_THAT(rig.log.Measures(), ElementsAre(4, 5, 5));
    // Out of the table: measure 1.
    rig.seq.SeekAllToMeasure(0);
    EXPECT_EQ(pTrack->m_uCursor, pTrack->m_aMeasureOffsets[0]);
    rig.seq.SeekAllToMeasure(7);
    EXPECT_EQ(pTrack->m_uCursor, pTrack->m_aMeasureOffsets[0]);
}

// Measures 1, 3 and 4 hold a note; measure 2 is empty and has no marker.
Bytes SongWithEmptySecondMeasure() {
    Bytes aStream;
    for (uint32_t uMeasure : {1u, 3u, 4u}) {
        aStream = Cat({aStream,
                       Marker(0, uMeasure),
                       {0x00, 0x90, static_cast<uint8_t>(59 + uMeasure), 0x7F},
                       {0x81, 0x70, 0x80, static_cast<uint8_t>(59 + uMeasure), 0x7F}});
    }
    return Cat({aStream, Marker(1, 4), {0x7F, 0xFF, 0x2F, 0x00}});
}

TEST(SequencerSeek, FindsMeasuresByTheNumberTheirMarkersCarry) {
    Rig rig;
    CSequencerTrack* pTrack = rig.AddStream(SongWithEmptySecondMeasure());
    ASSERT_THAT(pTrack->m_aMarkerMeasures, ElementsAre(1, 3, 4, 4));
    // The empty measure 2 seeks to measure 3; measure 4 is found although it is the third marker.
    rig.seq.SeekAllToMeasure(2);
    EXPECT_EQ(pTrack->m_uCursor, pTrack->m_aMeasureOffsets[1]);
    rig.seq.SeekAllToMeasure(4);
    EXPECT_EQ(pTrack->m_uCursor, pTrack->m_aMeasureOffsets[2]);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(2000);
    EXPECT_THAT(rig.log.Measures(), ElementsAre(4, 4));
    EXPECT_EQ(rig.pRec->ShortMessages().front(), 0x7F3F90u) << "the note of measure 4";

    // Ranges by number: 2..2 holds no note and is refused; 2..3 plays measure 3 only.
    const struct {
        int nFirst, nLast, nResult, nStart, nEnd;
    } ranges[] = {{2, 2, 1, 0, 0}, {2, 3, 0, 1, 2}, {1, 2, 0, 0, 1},
                  {1, 4, 0, 0, 3}, {4, 5, 1, 0, 0}, {3, 2, 1, 0, 0}};
    for (const auto& r : ranges) {
        uint32_t uStart = 0;
        uint32_t uEnd = 0;
        EXPECT_EQ(pTrack->FindRangePositions(r.nFirst, r.nLast, uStart, uEnd), r.nResult)
            << r.nFirst << ".." << r.nLast;
        if (r.nResult == 0) {
            EXPECT_EQ(uStart, pTrack->m_aMeasureOffsets[static_cast<size_t>(r.nStart)]);
            EXPECT_EQ(uEnd, pTrack->m_aMeasureOffsets[static_cast<size_t>(r.nEnd)]);
        }
    }
}

// --- Variable-length quantities and damaged streams ------------------------------------------

TEST(SequencerReadVarLen, DecodesQuantitiesAndRefusesOneWithoutEnd) {
    const std::vector<std::pair<Bytes, uint32_t>> aCases = {{{0x00}, 0},
                                                            {{0x7F}, 127},
                                                            {{0x81, 0x00}, 128},
                                                            {{0x83, 0x60}, 480},
                                                            {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF}};
    CSequencerTrack track(nullptr);
    for (const auto& [aBytes, uExpected] : aCases) {
        track.m_aEvents = aBytes;
        track.m_uLength = static_cast<uint32_t>(aBytes.size());
        uint32_t uPos = 0, uValue = 0;
        ASSERT_TRUE(track.ReadVarLen(uPos, uValue));
        EXPECT_EQ(uValue, uExpected);
        EXPECT_EQ(uPos, aBytes.size());
    }
    track.m_aEvents = {0x81, 0x80};
    track.m_uLength = 2;
    uint32_t uPos = 0, uValue = 0;
    EXPECT_FALSE(track.ReadVarLen(uPos, uValue));
    EXPECT_EQ(uPos, 0u);
}

struct DamagedCase {
    const char* pszName;
    Bytes aStream;
    uint32_t uLengthExtra; // m_uLength claims this many bytes more than the buffer holds
    size_t uShortsBeforeDamage;
};
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.pszName;
}

class SequencerDamagedStream : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(SequencerDamagedStream, StopsTheTrackCleanly) {
    Rig rig;
    rig.transport.m_bContinuousPlay = 1;
    CSequencerTrack* pTrack = rig.AddStream(GetParam().aStream);
    pTrack->m_uLength += GetParam().uLengthExtra;
    pTrack->m_aEvents.shrink_to_fit(); // no slack for a stray read to land in
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(2000);
    EXPECT_FALSE(rig.seq.IsRunning());
    EXPECT_TRUE(pTrack->m_bFinished);
    EXPECT_EQ(rig.pRec->ShortMessages().size(), GetParam().uShortsBeforeDamage);
    EXPECT_EQ(rig.log.Ends(), 1);
    // The stopped track counts as played through: a start without rewinding has nothing to
    // play instead of running silently for ever, and reports no second end.
    EXPECT_TRUE(rig.seq.AnyTrackAtEnd());
    EXPECT_EQ(rig.seq.Start(), 2);
    EXPECT_EQ(rig.log.Ends(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sequencer, SequencerDamagedStream,
    ::testing::Values(
        DamagedCase{"SysExLengthPastEnd", {0x00, 0x90, 60, 0x7F, 0x00, 0xF0, 0x10, 0x01}, 0, 1},
        DamagedCase{"MetaLengthPastEnd", {0x00, 0x90, 60, 0x7F, 0x00, 0xFF, 0x01, 0x7F}, 0, 1},
        DamagedCase{"DeltaWithoutEnd", {0x00, 0x90, 60, 0x7F, 0x81, 0x80, 0x80}, 0, 1},
        DamagedCase{"LengthWithoutEnd", {0x00, 0x90, 60, 0x7F, 0x00, 0xF0, 0x83}, 0, 1},
        DamagedCase{"MarkerValueWithoutEnd", {0x00, 0xFF, 0x06, 0x02, 0xDE, 0x81}, 0, 0},
        DamagedCase{"TruncatedNote", {0x00, 0x90, 60, 0x7F, 0x00, 0x90, 60}, 0, 1},
        DamagedCase{"DeltaWithoutEvent", {0x00, 0x90, 60, 0x7F, 0x05}, 0, 1},
        DamagedCase{"LengthBeyondBuffer", {0x00, 0x90, 60, 0x7F}, 100, 1},
        DamagedCase{
            "ZeroTempo", {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 60, 1}, 0, 0}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(SequencerDamagedStream, RandomBytesStayInsideTheBuffer) {
    // Streams of random bytes, biased towards the bytes that start events and lengths: under
    // AddressSanitizer any read past the buffer fails; every track ends or waits, never hangs.
    std::mt19937 random(20240601);
    const uint8_t aCommon[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF, 0xF0, 0x90,
                               0xC0, 0x06, 0x07, 0x2F, 0x51, 0xDE, 0xFD, 0xA1};
    for (int nRound = 0; nRound < 3000; ++nRound) {
        Rig rig;
        Bytes aStream(random() % 48);
        for (uint8_t& byByte : aStream)
            byByte =
                random() % 2 ? aCommon[random() % sizeof aCommon] : static_cast<uint8_t>(random());
        CSequencerTrack* pTrack = rig.AddStream(aStream);
        pTrack->m_aEvents.shrink_to_fit();
        if (nRound % 3 == 0)
            rig.seq.SetRange(1, 1); // and a range that repeats
        if (rig.seq.Start() != 0)
            continue;
        rig.seq.m_nTempo = 60000; // 480 stream ticks per millisecond
        rig.Run(200);
        rig.seq.Stop();
        ASSERT_LE(pTrack->m_uCursor, aStream.size());
    }
}

TEST(SequencerMeasureTable, DamagedStreamKeepsTheMarkersBeforeTheDamage) {
    Rig rig;
    CSequencerTrack* pTrack =
        rig.AddStream(Cat({Marker(0, 1), Marker(0, 2), {0x00, 0xF0, 0x40, 0x00}}));
    EXPECT_THAT(pTrack->m_aMeasureOffsets, ElementsAre(0u, 6u));
}

// --- The real timer thread -------------------------------------------------------------------

TEST(SequencerRealTime, SleepsUntilEachEventAndSendsOnItsTick) {
    // Tempo 120: 480 ticks = 500 ms; two quarter notes. The first sound comes on tick 2, the
    // last note-off on tick 1000 (960 stream ticks), counted from Start.
    const Bytes aStream = Cat({{0x00, 0x90, 60, 0x7F},
                               {0x83, 0x60, 0x80, 60, 0x7F},
                               {0x00, 0x90, 62, 0x7F},
                               {0x83, 0x60, 0x80, 62, 0x7F},
                               kEndOfTrack});
    Rig expected;
    expected.AddStream(aStream);
    ASSERT_EQ(expected.seq.Start(), 0);
    expected.Run(2000);

    Rig rig(false);
    rig.AddStream(aStream);
    rig.transport.m_bContinuousPlay = 1;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(rig.seq.Start(), 0);
    while (rig.log.Ends() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto aSends = rig.Sends();
    const auto aExpected = expected.Sends();
    ASSERT_EQ(aSends.size(), aExpected.size());
    const int64_t nStartNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    for (size_t i = 0; i < aSends.size(); ++i) {
        EXPECT_EQ(aSends[i].second, aExpected[i].second);
        // Never before the tick the external clock gives it (deadlines count from Start).
        EXPECT_GE(static_cast<double>(aSends[i].first - nStartNs) / 1e6,
                  static_cast<double>(aExpected[i].first));
    }
    EXPECT_EQ(rig.log.Ends(), 1);
    EXPECT_FALSE(rig.seq.IsRunning());
    // A thread woken every millisecond would have woken about a thousand times; sleeping
    // until each event (and at most kMaxSleepPeriods) it wakes a few dozen times at most.
    EXPECT_LT(rig.seq.WakeCount(), 60);
}

TEST(SequencerRealTime, StopFromTheUiWhileTheTickRestartsItself) {
    Rig rig(false);
    // A range of one short measure repeats every few milliseconds: the tick stops and starts
    // the sequencer itself while the UI thread stops it.
    rig.AddStream(Cat(
        {Marker(0, 1), {0x00, 0x90, 60, 0x7F}, {0x08, 0x80, 60, 0x7F}, Marker(0, 2), kEndOfTrack}));
    for (int nRound = 0; nRound < 20; ++nRound) {
        ASSERT_EQ(rig.seq.SetRange(1, 1), 0);
        ASSERT_EQ(rig.seq.Start(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(nRound % 7));
        rig.seq.Stop();
        EXPECT_FALSE(rig.seq.IsRunning());
        rig.seq.RewindAll();
        rig.seq.m_nTempo = 120 + nRound; // written by the UI thread between runs
    }
    rig.seq.m_bRangeMode = 0;
    rig.seq.SeekAllToMeasure(1);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.seq.m_nTempo = 240; // while playing
    rig.transport.m_nOctaveShift = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    rig.seq.DeleteTracks(); // the caller forgot to stop: the sequencer stops first
    EXPECT_FALSE(rig.seq.IsRunning());
    EXPECT_EQ(rig.seq.GetTrackCount(), 0);
    EXPECT_EQ(rig.pRec->Events().back().m_kind, RecordedMidiEvent::Kind::Reset);
}

// --- The song's position and the keys a stream lights ------------------------------------------

TEST(SequencerPosition, FollowsTheStreamThroughSeeksTicksAndRewinds) {
    Rig rig;
    rig.AddStream(FiveMeasureSong()); // measure k starts at stream tick 6 + 240 (k - 1)
    EXPECT_EQ(rig.seq.PlayPosition(), 0.0);
    rig.seq.SeekAllToMeasure(4);
    EXPECT_EQ(rig.seq.PlayPosition(), 726.0);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(100); // 96 stream ticks at 120 a minute
    EXPECT_EQ(rig.seq.PlayPosition(), 822.0);
    rig.seq.Stop();
    EXPECT_EQ(rig.seq.PlayPosition(), 822.0) << "stands still while stopped";
    ASSERT_EQ(rig.seq.SetRange(2, 3), 0);
    rig.seq.RewindAllToRange();
    EXPECT_EQ(rig.seq.PlayPosition(), 246.0);
    rig.seq.RewindAll();
    EXPECT_EQ(rig.seq.PlayPosition(), 0.0);
}

TEST(SequencerTrackNotes, PairsEachKeyDownWithTheKeyUpOfItsHand) {
    Rig rig;
    // The same key in both hands: right 0-30, left from 10, right again from 35; the last two
    // are never released and end with the stream.
    const CSequencerTrack* pTrack = rig.AddStream(Cat({HandNote(0, 0, 0x90, 60),
                                                       HandNote(10, 1, 0x90, 48),
                                                       HandNote(20, 0, 0x80, 60),
                                                       HandNote(5, 0, 0x90, 60),
                                                       {0x07, 0xF0, 0x02, 0xFD, 0x00},
                                                       kEndOfTrack}));
    const std::vector<StreamNote> notes = pTrack->ListNotes();
    ASSERT_EQ(notes.size(), 3u);
    const std::pair<int64_t, int64_t> expected[] = {{0, 30}, {10, 42}, {35, 42}};
    const int hands[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::make_pair(notes[i].nStart, notes[i].nEnd), expected[i]) << i;
        EXPECT_EQ(notes[i].byHand, hands[i]) << i;
        EXPECT_EQ(notes[i].byIndex, 10) << i;
        EXPECT_EQ(notes[i].byFinger, 1) << i;
    }
}
