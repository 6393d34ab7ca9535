// Keyboard display on the view's surface: placement, key records with hands, fingers and the
// fingers that leave the keyboard, dragging, arrow keys and the double-size keyboard.
#include "view/KeyboardDisplay.h"
#include "KeyboardLook.h"

#include "document/MelvoraDoc.h"
#include "playback/MidiRecorder.h"
#include "playback/Sequencer.h"
#include "view/MelvoraView.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Look = KeyLook;
constexpr Look kPlain = kPlainKey;

// A view of its own on a document whose output is a recorder, showing the keyboard display.
class KeyboardView : public ::testing::Test {
protected:
    void SetUp() override { MakeView(); }

    // A fresh view: its keyboard display starts unplaced, with an empty finger table.
    void MakeView() {
        m_pView.reset();
        m_pDoc->m_pPlayer->m_pMidiOut->m_fnCreateBackend =
            MakeRecorderFactory(std::make_shared<CMidiRecording>());
        m_pView = std::make_unique<CMelvoraView>(m_pDoc.get(), nullptr);
        ASSERT_TRUE(m_pView->Create());
        m_pDoc->m_bKeyboardView = 1;
        m_pView->resize(1000, 600);
        m_pView->show();
        QCoreApplication::processEvents();
        m_pView->InvalidateErase();
    }

    void Key(int black, int down, int index, int hand, int finger) {
        m_pView->OnSeqKey(KeyDisplayRec{static_cast<uint8_t>(black), static_cast<uint8_t>(down),
                                        static_cast<uint8_t>(index), static_cast<uint8_t>(hand),
                                        static_cast<uint8_t>(finger)});
    }

    bool Same(int dx, int dy, int sx, int sy, int w, int h) const {
        return SameAsPicture(*m_pView, dx, dy, sx, sy, w, h);
    }
    Look LookAt(bool black, int index) const { return LookAtKey(*m_pView, black, index); }
    const CKeyboardDisplay& Kb() const { return m_pView->Keyboard(); }

    std::unique_ptr<CMelvoraDoc> m_pDoc = std::make_unique<CMelvoraDoc>();
    std::unique_ptr<CMelvoraView> m_pView;
};

} // namespace

TEST_F(KeyboardView, PlacedInTheMiddleWithMarkerAndHint) {
    const QImage& surface = m_pView->Surface();
    ASSERT_EQ(surface.size(), QSize(1000, 600));
    EXPECT_EQ(Kb().g_nKeyboardLeft, 110);
    EXPECT_EQ(Kb().g_nKeyboardTop, 250);
    // The whole keyboard: left piece, octaves, right piece; the marker below middle C at x 460.
    EXPECT_TRUE(Same(0, 0, 105, 0, 31, 100));
    EXPECT_TRUE(Same(30 + 105 * 6, 0, 0, 0, 106, 100));
    EXPECT_TRUE(Same(765, 0, 135, 0, 16, 100));
    EXPECT_TRUE(Same(350, 107, 181, 0, 7, 8));
    EXPECT_EQ(Kb().g_nKeyboardLeft + 350, 460);
    // The hint image at (10, H - 45), unscaled.
    const QImage hint =
        QImage(QStringLiteral(":/bitmaps/167.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(surface.copy(10, 555, 180, 35), hint);
    // Outside the keyboard: the watermark wall.
    const QImage tile =
        QImage(QStringLiteral(":/bitmaps/141.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(surface.copy(0, 0, 100, 30), tile);
}

TEST_F(KeyboardView, DoubleSizeKeepsMiddleCInTheCentreAndComesBack) {
    m_pView->OnMagnifier();
    EXPECT_EQ(Kb().g_nKeyboardScale, 2);
    EXPECT_EQ(Kb().g_nKeyboardLeft, -210);
    EXPECT_EQ(Kb().g_nKeyboardTop, 200);
    EXPECT_TRUE(Same(350, 107, 181, 0, 7, 8)); // the marker at x 490
    EXPECT_EQ(Kb().g_nKeyboardLeft + 2 * 350, 490);
    Key(0, 1, 23, 0, 1);
    EXPECT_EQ(LookAt(false, 23), (Look{0, 1}));
    Key(1, 1, 14, 1, 3);
    EXPECT_EQ(LookAt(true, 14), (Look{1, 3}));
    m_pView->OnMagnifier();
    EXPECT_EQ(Kb().g_nKeyboardScale, 1);
    EXPECT_EQ(Kb().g_nKeyboardLeft, 110);
    EXPECT_EQ(LookAt(false, 23), kPlain); // a paint shows every key plain
}

TEST_F(KeyboardView, KeyRecordsLightKeysAndMoveFingers) {
    struct Rec {
        int black, down, index, hand, finger;
    };
    struct Expect {
        bool black;
        int index;
        Look look;
    };
    const struct {
        const char* name;
        std::vector<Rec> records;
        std::vector<Expect> expected;
    } cases[] = {
        {"right hand crossing: thumb on C4, finger 2 on B3",
         {{0, 1, 23, 0, 1}, {0, 1, 22, 0, 2}},
         {{false, 23, kPlain}, {false, 22, {0, 2}}}},
        {"left hand, 5 on C3 and 1 on G3: no crossing, within the span",
         {{0, 1, 16, 1, 5}, {0, 1, 20, 1, 1}},
         {{false, 16, {1, 5}}, {false, 20, {1, 1}}}},
        {"right thumb on C4, finger 2 on A5: beyond the span",
         {{0, 1, 23, 0, 1}, {0, 1, 35, 0, 2}},
         {{false, 23, kPlain}, {false, 35, {0, 2}}}},
        {"the same finger on a new key leaves the old one",
         {{0, 1, 23, 0, 3}, {0, 1, 24, 0, 3}},
         {{false, 23, kPlain}, {false, 24, {0, 3}}}},
        {"two fingers on one key: both stay, the later drawn over",
         {{0, 1, 23, 0, 1}, {0, 1, 23, 0, 2}, {0, 1, 25, 0, 3}},
         {{false, 23, {0, 2}}, {false, 25, {0, 3}}}},
        {"finger 0 colours without a digit and displaces nothing",
         {{0, 1, 23, 0, 1}, {0, 1, 10, 0, 0}},
         {{false, 23, {0, 1}}, {false, 10, {0, 0}}}},
        {"a note-off makes the key plain even if the other hand still holds it",
         {{0, 1, 30, 0, 2}, {0, 1, 30, 1, 2}, {0, 0, 30, 0, 2}},
         {{false, 30, kPlain}}},
        {"a note-off takes a finger off the table even when shown elsewhere",
         {{0, 1, 23, 0, 1}, {0, 1, 25, 0, 1}, {0, 0, 23, 0, 1}, {0, 1, 20, 0, 2}},
         {{false, 23, kPlain}, {false, 25, {0, 1}}, {false, 20, {0, 2}}}},
        {"black keys light and carry digits",
         {{1, 1, 14, 0, 2}, {1, 1, 0, 1, 5}, {1, 1, 35, 0, 4}},
         {{true, 14, kPlain}, {true, 0, {1, 5}}, {true, 35, {0, 4}}}},
        {"black key released", {{1, 1, 20, 1, 3}, {1, 0, 20, 1, 3}}, {{true, 20, kPlain}}},
        {"damaged records are ignored",
         {{0, 1, 23, 2, 1},
          {0, 1, 23, 0, 6},
          {0, 1, 52, 0, 1},
          {1, 1, 36, 0, 1},
          {0, 1, 255, 255, 255}},
         {{false, 23, kPlain}, {false, 51, kPlain}, {true, 35, kPlain}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeView(); // a fresh display and finger table for every case
        for (const Rec& r : c.records) {
            Key(r.black, r.down, r.index, r.hand, r.finger);
        }
        for (const Expect& e : c.expected) {
            EXPECT_EQ(LookAt(e.black, e.index), e.look)
                << (e.black ? "black " : "white ") << e.index;
        }
    }
}

TEST_F(KeyboardView, DragAndArrowsMoveWithinTheLimits) {
    auto drag = [&](int from, int to) {
        QTest::mousePress(m_pView.get(), Qt::LeftButton, {}, QPoint(from, 300));
        QTest::mouseRelease(m_pView.get(), Qt::LeftButton, {}, QPoint(to, 320));
    };
    drag(500, 400);
    EXPECT_EQ(Kb().g_nKeyboardLeft, 10);
    EXPECT_TRUE(Same(0, 0, 105, 0, 31, 100)) << "repainted at the new place";
    drag(500, -9500); // by -10000: would leave the window
    EXPECT_EQ(Kb().g_nKeyboardLeft, 10);
    drag(100, 1080); // the keyboard origin at 990: still 5 pixels inside
    EXPECT_EQ(Kb().g_nKeyboardLeft, 990);
    QTest::keyClick(m_pView.get(), Qt::Key_Right); // 1005 is not below 1000 - 5
    EXPECT_EQ(Kb().g_nKeyboardLeft, 990);
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(m_pView.get(), Qt::Key_Left);
    }
    // Steps of 15 while 781 + x stays above 5.
    EXPECT_EQ(Kb().g_nKeyboardLeft, 990 - 15 * 117);
    EXPECT_GT(781 + Kb().g_nKeyboardLeft, 5);
    EXPECT_LE(781 + Kb().g_nKeyboardLeft - 15, 5);
    // A resize centres the keyboard again.
    m_pView->resize(900, 600);
    QCoreApplication::processEvents();
    m_pView->InvalidateErase();
    EXPECT_EQ(Kb().g_nKeyboardLeft, 60);
    // In the score-edit display the arrows do nothing to the keyboard.
    m_pDoc->m_bKeyboardView = 0;
    QTest::keyClick(m_pView.get(), Qt::Key_Left);
    EXPECT_EQ(Kb().g_nKeyboardLeft, 60);
}
