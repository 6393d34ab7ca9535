// Metronome and count-in: the clicks a compiled song carries, played on the external clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "playback/Transport.h"
#include "song/SongModel.h"

namespace {

constexpr uint32_t kNoteOn = 0x90;
constexpr uint32_t kClickOn = 0x99;
constexpr int kAccent = CSequencer::kClickAccentKey;
constexpr int kBeat = CSequencer::kClickKey;

// A sent message: its millisecond, status and key.
struct Sent {
    int64_t nMs;
    uint32_t uStatus;
    int nKey;
    int nVelocity;
};

// Measures of the given signatures (numerator, denominator), each with one quarter note C4 on
// its second beat, compiled with the clicks into a sequencer that plays into a recorder at
// 125 quarters a minute: one stream tick per millisecond.
struct ClickRig {
    CSong song;
    CSequencer seq;
    CTransport transport{seq};
    std::shared_ptr<CMidiRecording> pRec = std::make_shared<CMidiRecording>();
    int64_t nNow = 0;

    explicit ClickRig(const std::vector<std::pair<int, int>>& aSignatures) {
        pRec->m_fnClock = [this] { return nNow; };
        seq.m_pMidiOut->m_fnCreateBackend = MakeRecorderFactory(pRec);
        seq.m_pMidiOut->m_hOwnerWnd = this;
        EXPECT_EQ(seq.m_pMidiOut->Open(), 0);
        seq.SetExternalClock(true);
        for (const auto& [nCount, nUnit] : aSignatures) {
            AppendMeasure(song);
            MeasureRec* m = song.m_pFirstMeasure;
            while (m->next)
                m = m->next;
            m->beatCount = nCount;
            m->beatUnit = nUnit;
            auto* n = new NoteRec{};
            n->pitch = 60;
            n->onset = TICKS_PER_WHOLE / nUnit;
            n->length = TICKS_PER_WHOLE / 8;
            AppendNote(m, n);
        }
        EXPECT_EQ(Compile(song, seq, true), 0);
        seq.m_nTempo = 125;
    }

    void Run(int nMs) {
        for (int i = 0; i < nMs && seq.IsRunning(); ++i) {
            ++nNow;
            seq.RunTimerTick();
        }
    }

    // The note-ons sent (status 0x9n with a velocity), in order.
    std::vector<Sent> NoteOns() const {
        std::vector<Sent> aOut;
        for (const auto& e : pRec->Events()) {
            const uint32_t uStatus = e.m_uShort & 0xFF;
            const int nVelocity = static_cast<int>((e.m_uShort >> 16) & 0x7F);
            if (e.m_kind == RecordedMidiEvent::Kind::Short && (uStatus & 0xF0) == 0x90 &&
                nVelocity > 0)
                aOut.push_back(
                    {e.m_nTime, uStatus, static_cast<int>((e.m_uShort >> 8) & 0x7F), nVelocity});
        }
        return aOut;
    }
    std::vector<Sent> Clicks() const {
        std::vector<Sent> aOut;
        for (const Sent& s : NoteOns()) {
            if (s.uStatus == kClickOn)
                aOut.push_back(s);
        }
        return aOut;
    }
};

std::vector<int64_t> Times(const std::vector<Sent>& aSent) {
    std::vector<int64_t> aOut;
    for (const Sent& s : aSent)
        aOut.push_back(s.nMs - aSent.front().nMs);
    return aOut;
}
std::vector<int> Keys(const std::vector<Sent>& aSent) {
    std::vector<int> aOut;
    for (const Sent& s : aSent)
        aOut.push_back(s.nKey);
    return aOut;
}

} // namespace

TEST(Metronome, ClicksOnEveryBeatOfEachMeasureWithTheFirstAccented) {
    // A beat is one unit of the signature: a quarter of 3/4 (480 ms here), an eighth of 6/8.
    ClickRig rig({{3, 4}, {6, 8}});
    rig.seq.SetMetronome(true);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(5000);
    EXPECT_FALSE(rig.seq.IsRunning());
    const std::vector<Sent> aClicks = rig.Clicks();
    EXPECT_EQ(Times(aClicks),
              (std::vector<int64_t>{0, 480, 960, 1440, 1680, 1920, 2160, 2400, 2640}));
    EXPECT_EQ(Keys(aClicks), (std::vector<int>{kAccent, kBeat, kBeat, kAccent, kBeat, kBeat, kBeat,
                                               kBeat, kBeat}));
    EXPECT_GT(aClicks[0].nVelocity, aClicks[1].nVelocity);
    // The song's notes play beside them, on their own beats.
    const std::vector<Sent> aAll = rig.NoteOns();
    ASSERT_EQ(aAll.size(), aClicks.size() + 2);
    EXPECT_EQ(aAll[2].uStatus, kNoteOn);
    EXPECT_EQ(aAll[2].nMs, aClicks[1].nMs);
}

TEST(Metronome, OffSendsNoClickAndTheSongStillPlays) {
    ClickRig rig({{3, 4}, {6, 8}});
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(5000);
    EXPECT_TRUE(rig.Clicks().empty());
    EXPECT_EQ(rig.NoteOns().size(), 2u);
}

TEST(Metronome, HalfSpeedDoublesTheTimeBetweenClicksAndTheVolumeScalesThem) {
    ClickRig rig({{3, 4}});
    rig.seq.SetMetronome(true);
    rig.seq.SetSpeed(50);
    rig.seq.SetClickVolume(50);
    rig.transport.m_nOctaveShift = 1; // moves the song, never the percussion instruments
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(5000);
    const std::vector<Sent> aClicks = rig.Clicks();
    EXPECT_EQ(Times(aClicks), (std::vector<int64_t>{0, 960, 1920}));
    EXPECT_EQ(Keys(aClicks), (std::vector<int>{kAccent, kBeat, kBeat}));
    EXPECT_EQ(aClicks[0].nVelocity, CSequencer::kClickAccentVelocity / 2);
}

TEST(Metronome, CountInLeadsTheRunAndEachRoundOfARange) {
    // The count-in takes the first measure's 3/4 even though the range is in 2/4.
    ClickRig rig({{3, 4}, {2, 4}, {2, 4}});
    rig.seq.SetCountIn(true);
    ASSERT_EQ(rig.seq.SetRange(2, 2), 0);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(6000);
    rig.seq.Stop();
    // Metronome off: only the count-in clicks, three before each round's note.
    const std::vector<Sent> aAll = rig.NoteOns();
    ASSERT_GE(aAll.size(), 8u);
    for (size_t i = 0; i < 8; i += 4) {
        EXPECT_EQ(aAll[i].uStatus, kClickOn) << i;
        EXPECT_EQ(aAll[i].nKey, kAccent) << i;
        EXPECT_EQ(aAll[i + 1].nKey, kBeat) << i;
        EXPECT_EQ(aAll[i + 1].nMs - aAll[i].nMs, 480) << i;
        EXPECT_EQ(aAll[i + 2].nKey, kBeat) << i;
        EXPECT_EQ(aAll[i + 3].uStatus, kNoteOn) << i;
        // The measure starts a beat after the last click, and its note falls a beat into it.
        EXPECT_EQ(aAll[i + 3].nMs - aAll[i + 2].nMs, 960) << i;
    }
}

TEST(Metronome, RangeRoundsStartWithTheMeasuresAccentedClick) {
    ClickRig rig({{3, 4}, {2, 4}, {2, 4}});
    rig.seq.SetMetronome(true);
    ASSERT_EQ(rig.seq.SetRange(2, 3), 0);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(8000);
    rig.seq.Stop();
    const std::vector<Sent> aClicks = rig.Clicks();
    ASSERT_GE(aClicks.size(), 8u);
    EXPECT_EQ(Keys(std::vector<Sent>(aClicks.begin(), aClicks.begin() + 8)),
              (std::vector<int>{kAccent, kBeat, kAccent, kBeat, kAccent, kBeat, kAccent, kBeat}));
}
