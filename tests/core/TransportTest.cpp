// The transport on the sequencer's external clock: its states, the commands that start and move
// playback, and the end of a song in continuous play reaching the view exactly once.
#include <gtest/gtest.h>

#include "TwoRecorders.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "playback/Transport.h"

#include <mutex>

namespace {

// Counts the notices the transport passes on.
class NoticeCount : public ISequencerNotify {
public:
    void OnSeqMeasure(int32_t) override { ++m_nMeasures; }
    void OnSeqKey(const KeyDisplayRec&) override {}
    void OnSeqEnd() override { ++m_nEnds; }
    std::atomic<int> m_nMeasures{0};
    std::atomic<int> m_nEnds{0};
};

// Two measures of four notes each, 240 stream ticks (250 ms at tempo 120) apart (the song lasts
// 2 s), into a recorder; "Piano" opens a second recorder.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTwoRecorders(m_seq, m_pOld, m_pNew, this);
        m_seq.SetExternalClock(true);
        std::vector<uint8_t> aStream;
        for (uint8_t byMeasure = 1; byMeasure <= 2; ++byMeasure) {
            aStream.insert(aStream.end(), {0x00, 0xFF, 0x06, 0x02, 0xDE, byMeasure}); // marker
            for (uint8_t byKey = 60; byKey < 64; ++byKey) {
                const uint8_t byNote = static_cast<uint8_t>(byKey + 12 * (byMeasure - 1));
                aStream.insert(aStream.end(),
                               {0x00, 0x90, byNote, 0x60, 0x81, 0x70, 0x80, byNote, 0x00});
            }
        }
        aStream.insert(aStream.end(), {0x00, 0xFF, 0x06, 0x02, 0xDE, 0x02}); // the song's end
        aStream.insert(aStream.end(), {0x00, 0xFF, 0x2F, 0x00});
        AddStreamTrack(m_seq, std::move(aStream));
        m_transport.SetListener(&m_notices);
    }
    void Run(int nMs) {
        for (int i = 0; i < nMs && m_seq.IsRunning(); ++i)
            m_seq.RunTimerTick();
    }
    // Note-ons the recorder received, by key.
    static std::vector<int> Struck(const CMidiRecording& rec) {
        std::vector<int> aKeys;
        for (uint32_t uMsg : rec.ShortMessages()) {
            if ((uMsg & 0xF0) == 0x90 && ((uMsg >> 16) & 0xFF) != 0)
                aKeys.push_back(static_cast<int>((uMsg >> 8) & 0xFF));
        }
        return aKeys;
    }

    std::shared_ptr<CMidiRecording> m_pOld = std::make_shared<CMidiRecording>();
    std::shared_ptr<CMidiRecording> m_pNew = std::make_shared<CMidiRecording>();
    CSequencer m_seq;
    CTransport m_transport{m_seq};
    NoticeCount m_notices;
};

MidiOutOptions Piano() {
    MidiOutOptions options;
    options.m_strPort = "Piano";
    return options;
}

} // namespace

TEST_F(TransportTest, StatesFollowTheCommands) {
    EXPECT_EQ(m_transport.State(), TransportState::Stopped);
    ASSERT_EQ(m_transport.PlayRange(2, 2, 0), TransportResult::Started);
    EXPECT_EQ(m_transport.State(), TransportState::Range);
    Run(3000); // rounds of measure 2 only
    EXPECT_EQ(m_transport.State(), TransportState::Range);
    for (int nKey : Struck(*m_pOld))
        EXPECT_GE(nKey, 72);

    // A measure chosen while the range repeats leaves range mode: measure 1 plays on into 2
    // and the song ends instead of jumping back.
    m_pOld->Clear();
    ASSERT_EQ(m_transport.PlayFromMeasure(1, 0), TransportResult::Started);
    EXPECT_EQ(m_transport.State(), TransportState::Playing);
    Run(5000);
    EXPECT_EQ(Struck(*m_pOld), (std::vector<int>{60, 61, 62, 63, 72, 73, 74, 75}));
    EXPECT_EQ(m_transport.State(), TransportState::Stopped);

    // Play after the end starts from the beginning; Stop stops it.
    ASSERT_EQ(m_transport.Play(0), TransportResult::Started);
    EXPECT_EQ(m_transport.Play(0), TransportResult::AlreadyRunning);
    m_transport.Stop();
    EXPECT_EQ(m_transport.State(), TransportState::Stopped);

    // A practised hand makes the run a practice run; the state stays what it is.
    EXPECT_FALSE(m_transport.IsPracticeRun());
    m_seq.SetHandMode(kLeftHand, HandMode::Practise);
    EXPECT_TRUE(m_transport.IsPracticeRun());
}

TEST_F(TransportTest, ALostOutputIsSaidAndNothingPlays) {
    m_seq.m_pMidiOut->Close();
    EXPECT_EQ(m_transport.Play(0), TransportResult::OutputLost);
    EXPECT_EQ(m_transport.PlayFromMeasure(2, 0), TransportResult::OutputLost);
    EXPECT_EQ(m_transport.PlayRange(1, 1, 0), TransportResult::OutputLost);
    EXPECT_FALSE(m_seq.IsRunning());
    EXPECT_TRUE(Struck(*m_pOld).empty());
}

TEST_F(TransportTest, TheEndReachesTheViewOnlyInContinuousPlay) {
    ASSERT_EQ(m_transport.Play(0), TransportResult::Started);
    Run(5000);
    EXPECT_EQ(m_notices.m_nEnds, 0);
    EXPECT_FALSE(m_transport.TakeSongEnd());

    m_transport.AcceptPlaylist({"a.mvr", "b.mvr"}, false);
    ASSERT_TRUE(m_transport.BeginContinuousPlay());
    EXPECT_EQ(m_transport.State(), TransportState::Continuous);
    EXPECT_EQ(m_transport.NextPlaylistSong(), "a.mvr");
    ASSERT_EQ(m_transport.Play(0), TransportResult::Started);
    Run(5000);
    EXPECT_EQ(m_notices.m_nEnds, 1);
    EXPECT_TRUE(m_transport.TakeSongEnd());
    EXPECT_FALSE(m_transport.TakeSongEnd()); // a second look at the same end starts nothing
    EXPECT_EQ(m_transport.NextPlaylistSong(), "b.mvr");
    EXPECT_EQ(m_transport.NextPlaylistSong(), "a.mvr"); // round after round
}

// The song ends while the new output opens (the SoundFont loads) or just after the switch: the
// view hears of the end exactly once and takes it once, so the next song is loaded once and the
// one after it never while the next one sounds.
TEST_F(TransportTest, AnOutputSwitchNearTheEndGivesOneEndNotice) {
    for (const bool bEndsWhileOpening : {true, false}) {
        SCOPED_TRACE(bEndsWhileOpening ? "ends while the output opens" : "ends after the switch");
        m_seq.RewindAll();
        m_transport.AcceptPlaylist({"a.mvr", "b.mvr"}, false);
        ASSERT_TRUE(m_transport.BeginContinuousPlay());
        m_notices.m_nEnds = 0;
        ASSERT_EQ(m_transport.Play(0), TransportResult::Started);
        Run(1900); // the last note of the song sounds
        ASSERT_TRUE(m_seq.IsRunning());
        MidiOutOptions choice = bEndsWhileOpening ? Piano() : MidiOutOptions{};
        const MidiOutOpener opener = [&](IMidiOutBackend& backend, std::string& strWhy) {
            if (bEndsWhileOpening)
                Run(1000); // the song plays to its end meanwhile
            return backend.Open(strWhy);
        };
        std::string strError;
        ASSERT_EQ(m_transport.SwitchOutput(choice, 0, strError, opener), 0) << strError;
        Run(1000);
        EXPECT_FALSE(m_seq.IsRunning());
        EXPECT_EQ(m_notices.m_nEnds, 1);
        EXPECT_TRUE(m_transport.TakeSongEnd());
        EXPECT_FALSE(m_transport.TakeSongEnd());
        m_transport.Stop();
    }
}

// An end notice still on its way when a new run has started (the user played again) is stale:
// taking it would skip the song now playing.
TEST_F(TransportTest, AnEndFromAnEarlierRunIsStale) {
    m_transport.AcceptPlaylist({"a.mvr", "b.mvr"}, false);
    ASSERT_TRUE(m_transport.BeginContinuousPlay());
    ASSERT_EQ(m_transport.Play(0), TransportResult::Started);
    Run(5000);
    ASSERT_EQ(m_notices.m_nEnds, 1);
    ASSERT_EQ(m_transport.Play(0), TransportResult::Started); // before the view took the end
    EXPECT_FALSE(m_transport.TakeSongEnd());
    Run(5000);
    EXPECT_EQ(m_notices.m_nEnds, 2);
    EXPECT_TRUE(m_transport.TakeSongEnd());
}
