// The sample song played through the real sequencer on its own timer, on the offscreen frame:
// at a few moments the keys lit on the keyboard, their hands and fingers, are those sounding.
#include "KeyboardLook.h"
#include "ShellTestSupport.h"

#include "playback/SongCompiler.h"
#include "ui/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <map>

namespace {

struct Sounding {
    int hand;
    int finger;
};

// The keys sounding after the recorded messages, with the hand and finger of their notes: the
// k-th note-on is the k-th key-down of the song, in play order.
std::map<std::pair<bool, int>, Sounding> SoundingKeys(const std::vector<uint32_t>& messages,
                                                      const std::vector<PlayEvent>& downs,
                                                      int nShift) {
    std::map<int, Sounding> byPitch;
    size_t k = 0;
    for (uint32_t msg : messages) {
        const int status = static_cast<int>(msg & 0xF0);
        const int pitch = static_cast<int>((msg >> 8) & 0x7F) - 12 * nShift;
        const int velocity = static_cast<int>((msg >> 16) & 0x7F);
        if (status == 0x90 && velocity > 0) {
            EXPECT_LT(k, downs.size());
            if (k < downs.size()) {
                EXPECT_EQ(downs[k].pitch, pitch);
                byPitch[pitch] = {downs[k].hand, downs[k].finger};
            }
            ++k;
        } else if (status == 0x80 || status == 0x90) {
            byPitch.erase(pitch);
        }
    }
    std::map<std::pair<bool, int>, Sounding> keys;
    for (const auto& [pitch, s] : byPitch) {
        KeyPos pos;
        if (KeyIndex(pitch, pos)) {
            keys[{pos.black != 0, pos.index}] = s;
        }
    }
    return keys;
}

} // namespace

TEST_F(ShellTest, TheKeyboardFollowsTheSampleSong) {
    ASSERT_TRUE(Start());
    Frame().resize(1000, 700);
    Frame().OnCommand(cmd::ID_SAMPLE);
    ASSERT_GT(CountAllNotes(Doc().m_song), 100);
    Compile(Doc()); // play would compile it; the events tell which note is which
    std::vector<PlayEvent> downs;
    for (const PlayEvent& e : BuildPlayEvents(Doc().m_song)) {
        if (e.kind != PLAY_KEY_UP) {
            downs.push_back(e);
        }
    }
    CSequencer& player = *Doc().m_pPlayer;
    CMelvoraView& view = *Frame().View();
    m_pRecording->Clear();
    Frame().Action(cmd::ID_PLAY)->trigger();
    ASSERT_TRUE(player.IsRunning());

    // The moments follow the music, not the clock: just after the k-th note-on has left the
    // sequencer, however busy the machine is.
    const auto notesStruck = [&] {
        size_t n = 0;
        for (uint32_t msg : m_pRecording->ShortMessages()) {
            n += (msg & 0xF0) == 0x90 && ((msg >> 16) & 0x7F) != 0 ? 1 : 0;
        }
        return n;
    };
    int nLitSeen = 0;
    for (size_t k : {4u, 11u, 19u}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return notesStruck() >= k; }, 30000)) << k;
        // Freeze the moment: stop the music and take every notification it has posted.
        Frame().Action(cmd::ID_STOP)->trigger();
        QCoreApplication::sendPostedEvents(&view);
        const auto sounding =
            SoundingKeys(m_pRecording->ShortMessages(), downs, Doc().m_pTransport->m_nOctaveShift);
        for (int black = 0; black < 2; ++black) {
            for (int i = 0; i < (black ? kBlackKeys : kWhiteKeys); ++i) {
                const KeyLook look = LookAtKey(view, black != 0, i);
                const auto it = sounding.find({black != 0, i});
                if (it == sounding.end()) {
                    EXPECT_EQ(look, kPlainKey) << (black ? "black " : "white ") << i;
                } else {
                    ++nLitSeen;
                    EXPECT_EQ(look, (KeyLook{it->second.hand, it->second.finger}))
                        << (black ? "black " : "white ") << i;
                }
            }
        }
        Frame().Action(cmd::ID_PLAY)->trigger(); // resumes
    }
    EXPECT_GE(nLitSeen, 3);
    Frame().Action(cmd::ID_STOP)->trigger();
}
