// The real playback path on real threads: the sequencer's timer thread posts its notifications
// to the view while the UI thread runs, and the window closes mid-song with notifications still
// queued. This test also runs under ThreadSanitizer (tools/dev.sh test).
#include "ShellTestSupport.h"
#include "document/SampleSong.h"
#include "ui/CommandIds.h"
#include "ui/ThreadHandOff.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts the sequencer's notifications as they reach the view.
class CSeqEventCounter : public QObject {
public:
    int m_nDelivered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The notifications are filled on the timer thread: taken over, as the view does.
        TakeOver(event);
        if (event->type() >= QEvent::User + 1 && event->type() <= QEvent::User + 3) {
            ++m_nDelivered;
        }
        return QObject::eventFilter(watched, event);
    }
};

class PlaybackThreads : public ShellTest {};

} // namespace

TEST_F(PlaybackThreads, SongPlaysOnTheTimerThreadAndTheWindowClosesMidSong) {
    ASSERT_TRUE(Start());
    m_nextAnswers = {QMessageBox::Ok}; // load the sample
    Frame().Action(cmd::ID_SAMPLE)->trigger();
    ASSERT_EQ(CountAllNotes(Doc().m_song), SAMPLE_SONG_NOTE_COUNT);
    CSeqEventCounter counter;
    Frame().View()->installEventFilter(&counter);

    // Play: the timer thread sends notes and posts to the view, which the event loop delivers.
    Frame().Action(cmd::ID_PLAY)->trigger();
    ASSERT_TRUE(Doc().m_pPlayer->IsRunning());
    // (Waited for, not timed: a busy machine or a sanitizer may hold either thread back.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.m_nDelivered > 0; }, 10000));

    // The UI thread is busy for a while: notifications pile up in the queue. Then the window
    // closes and goes away with them still queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Doc().m_pPlayer->IsRunning()); // the minuet lasts about a minute
    const size_t uNotesSent = m_pRecording->Count(RecordedMidiEvent::Kind::Short);
    EXPECT_GT(uNotesSent, 1u);
    Frame().close();
    EXPECT_FALSE(Doc().m_pPlayer->IsRunning());
    Frame().View()->removeEventFilter(&counter);
    m_pApp.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    // Every note stopped, and nothing was sent after the window closed.
    const std::vector<RecordedMidiEvent> events = m_pRecording->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().m_kind, RecordedMidiEvent::Kind::Short);
}
