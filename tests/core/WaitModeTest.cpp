// Wait mode: the song holds at each onset of the practised hand until the learner has played
// it, on the external clock with scripted input; and the run's record of the learner's notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "playback/MidiInBackends.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/SongCompiler.h"
#include "song/SongModel.h"

namespace {

constexpr int kQuarter = TICKS_PER_WHOLE / 4;

// One 4/4 measure at 125 quarters a minute (a stream tick a millisecond, 480 ms a beat): the
// right hand strikes C4+E4 on beat 1 and C4 again on beat 3, the left hand C3 D3 E3 F3 on the
// four beats. The right hand is practised in wait mode; the learner's notes come from a
// scripted source through the input device, which tells the run before anyone else.
struct WaitRig {
    CSong song;
    CSequencer seq;
    std::shared_ptr<CMidiRecording> pRec = std::make_shared<CMidiRecording>();
    CMidiInDevice input;
    CScriptedMidiIn* pScript = nullptr;
    int64_t nNow = 0;

    WaitRig() {
        pRec->m_fnClock = [this] { return nNow; };
        seq.m_pMidiOut->m_fnCreateBackend = MakeRecorderFactory(pRec);
        seq.m_pMidiOut->m_hOwnerWnd = this;
        EXPECT_EQ(seq.m_pMidiOut->Open(), 0);
        seq.SetExternalClock(true);
        AppendMeasure(song);
        MeasureRec* m = song.m_pFirstMeasure;
        const struct {
            int pitch, onset, hand;
        } notes[] = {
            {60, 0, kRightHand},          {64, 0, kRightHand},       {60, 2 * kQuarter, kRightHand},
            {48, 0, kLeftHand},           {50, kQuarter, kLeftHand}, {52, 2 * kQuarter, kLeftHand},
            {53, 3 * kQuarter, kLeftHand}};
        for (const auto& n : notes) {
            auto* p = new NoteRec{};
            p->pitch = n.pitch;
            p->onset = n.onset;
            p->length = kQuarter;
            p->hand = static_cast<uint8_t>(n.hand);
            AppendNote(m, p);
        }
        EXPECT_EQ(Compile(song, seq), 0);
        seq.m_nTempo = 125;
        seq.SetHandMode(kRightHand, HandMode::Practise);
        seq.SetPracticeMode(PracticeMode::Wait);

        auto pSource = std::make_unique<CScriptedMidiIn>();
        pScript = pSource.get();
        std::string strError;
        EXPECT_EQ(input.Open(std::move(pSource), strError), 0);
        input.SetRunListener(&seq.m_practice);
    }
    ~WaitRig() { input.Close(); }

    // The learner strikes (or lets go of) a key at a time still to come.
    void Key(int64_t nAt, int nKey, bool bDown = true) {
        pScript->Add(nAt, {static_cast<uint8_t>(bDown ? 0x90 : 0x80), static_cast<uint8_t>(nKey),
                           static_cast<uint8_t>(bDown ? 100 : 0)});
    }
    void Run(int nMs) {
        for (int i = 0; i < nMs && seq.IsRunning(); ++i) {
            ++nNow;
            pScript->AdvanceTo(nNow);
            seq.RunTimerTick();
        }
    }
    // When each key sounded from the song (the echo of the learner's notes left out).
    std::vector<std::pair<int, int64_t>> Sounded() const {
        std::vector<std::pair<int, int64_t>> aOut;
        for (const auto& e : pRec->Events()) {
            const uint32_t uStatus = e.m_uShort & 0xFF;
            const int nKey = static_cast<int>((e.m_uShort >> 8) & 0x7F);
            if (e.m_kind == RecordedMidiEvent::Kind::Short && uStatus == 0x90 &&
                ((e.m_uShort >> 16) & 0x7F) != 0 && nKey < 60)
                aOut.emplace_back(nKey, e.m_nTime);
        }
        return aOut;
    }
};

using Sounds = std::vector<std::pair<int, int64_t>>;

} // namespace

TEST(WaitMode, TheAccompanimentHoldsUntilTheChordIsCompleteAndFollowsAtItsOwnPace) {
    WaitRig rig;
    rig.input.SetEcho(false);
    rig.Key(1000, 64);
    rig.Key(1500, 60); // the chord is complete only now, in the other order
    rig.Key(3000, 60); // the third beat's C4, struck long after it was due
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(1499);
    EXPECT_TRUE(rig.Sounded().empty()) << "the left hand waits with the right";
    EXPECT_TRUE(rig.seq.m_practice.IsHolding());
    rig.Run(3000);
    // The left hand's C3 sounds with the chord, D3 a beat later; E3 shares the third beat
    // with the practised C4 and waits for it; F3 follows it by a beat.
    EXPECT_EQ(rig.Sounded(), (Sounds{{48, 1500}, {50, 1980}, {52, 3000}, {53, 3480}}));
    EXPECT_TRUE(rig.seq.m_practice.AwaitedKeys().empty());
}

TEST(WaitMode, AWrongKeyOrAKeyHeldFromBeforeDoesNotAdvance) {
    WaitRig rig;
    rig.input.SetEcho(false);
    rig.Key(0, 60); // held from before the run, never let go
    rig.pScript->AdvanceTo(0);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Key(200, 64);
    rig.Key(300, 62); // a wrong key
    rig.Run(1000);
    EXPECT_TRUE(rig.Sounded().empty());
    EXPECT_EQ(rig.seq.m_practice.AwaitedKeys(), (std::vector<uint8_t>{60, 64}));
    rig.Key(1100, 60, false);
    rig.Key(1200, 60); // struck again: now it counts
    rig.Run(500);
    ASSERT_FALSE(rig.Sounded().empty());
    EXPECT_EQ(rig.Sounded().front(), (std::pair<int, int64_t>{48, 1200}));
    const std::vector<RunNote> aRecord = rig.seq.m_practice.Record();
    ASSERT_EQ(aRecord.size(), 3u) << "the note struck before the run is not part of it";
    EXPECT_EQ(aRecord[1].m_byKey, 62);
    EXPECT_EQ(aRecord[1].m_verdict, RunNote::Verdict::Wrong);
    EXPECT_EQ(aRecord[2].m_verdict, RunNote::Verdict::Correct);
}

TEST(WaitMode, AStrikeCountsForOneOnsetOnly) {
    WaitRig rig;
    rig.input.SetEcho(false);
    rig.Key(100, 60);
    rig.Key(100, 64);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(3000);
    // The C4 struck for the chord does not also pay for the third beat's C4.
    EXPECT_EQ(rig.Sounded(), (Sounds{{48, 100}, {50, 580}}));
    EXPECT_EQ(rig.seq.m_practice.AwaitedKeys(), (std::vector<uint8_t>{60}));
    rig.Key(3010, 60, false);
    rig.Key(3020, 60);
    rig.Run(100);
    EXPECT_EQ(rig.Sounded().back(), (std::pair<int, int64_t>{52, 3020}));
}

TEST(WaitMode, AKeyStruckWhileTheAccompanimentPlaysCountsForTheComingOnset) {
    WaitRig rig;
    rig.input.SetEcho(false);
    rig.Key(100, 60);
    rig.Key(100, 64);
    rig.Key(300, 60, false);
    rig.Key(600, 60); // before the song reaches the third beat at 1060
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(2000);
    EXPECT_EQ(rig.Sounded(), (Sounds{{48, 100}, {50, 580}, {52, 1060}, {53, 1540}}));
}

TEST(WaitMode, TheRunClockStandsStillWhileTheSongHolds) {
    WaitRig rig;
    rig.input.SetEcho(false);
    rig.Key(700, 60);
    rig.Key(900, 64);
    rig.Key(900 + 960 + 400, 60); // the third beat, 400 ms after the song reached it
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(4000);
    const std::vector<RunNote> aRecord = rig.seq.m_practice.Record();
    ASSERT_EQ(aRecord.size(), 3u);
    // The song stood at its first onset (0 ms) and at its third beat (960 ms).
    EXPECT_LE(aRecord[0].m_nRunMs, 1);
    EXPECT_LE(aRecord[1].m_nRunMs, 1);
    EXPECT_NEAR(static_cast<double>(aRecord[2].m_nRunMs), 960.0, 2.0);
    EXPECT_FALSE(rig.seq.IsRunning());
    EXPECT_FALSE(rig.seq.m_practice.IsRecording());
}

TEST(WaitMode, ARangeHoldsAgainAtTheStartOfEveryRound) {
    WaitRig rig;
    rig.input.SetEcho(false);
    ASSERT_EQ(rig.seq.SetRange(1, 1), 0);
    rig.Key(100, 60);
    rig.Key(100, 64);
    rig.Key(1100, 60);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(4000);
    // One round played; the next holds at the chord again, its left hand silent.
    const Sounds aRound = rig.Sounded();
    EXPECT_EQ(std::count_if(aRound.begin(), aRound.end(), [](auto& s) { return s.first == 48; }),
              1);
    EXPECT_TRUE(rig.seq.IsRunning());
    EXPECT_EQ(rig.seq.m_practice.AwaitedKeys(), (std::vector<uint8_t>{60, 64}));
    rig.Key(4200, 60);
    rig.Key(4200, 64);
    rig.Run(300);
    const Sounds aAfter = rig.Sounded();
    EXPECT_EQ(aAfter.back(), (std::pair<int, int64_t>{48, 4200}));
    EXPECT_EQ(rig.seq.m_practice.Record().size(), 5u) << "the record goes on across rounds";
}

TEST(WaitMode, PlainPlayAndAnUnpractisedSongNeverHold) {
    for (PracticeMode mode : {PracticeMode::Plain, PracticeMode::PlayAlong}) {
        WaitRig rig;
        rig.seq.SetPracticeMode(mode);
        ASSERT_EQ(rig.seq.Start(), 0);
        rig.Run(3000);
        EXPECT_EQ(rig.Sounded(), (Sounds{{48, 6}, {50, 486}, {52, 966}, {53, 1446}}));
    }
    WaitRig rig;
    rig.seq.SetHandMode(kRightHand, HandMode::Mute);
    ASSERT_EQ(rig.seq.Start(), 0);
    rig.Run(3000);
    EXPECT_EQ(rig.Sounded().size(), 4u);
}
