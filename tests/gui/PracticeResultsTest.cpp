// The results panel after a run, on the real frame: the per-measure bars read back from the
// surface, the history of past runs, and the button that sets the play range.
#include "ShellTestSupport.h"

#include "document/PracticeHistory.h"
#include "document/Recovery.h"
#include "document/SampleSong.h"
#include "view/PracticeResults.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <fstream>

namespace {

class PracticeResultsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        const char* pszOld = std::getenv("XDG_DATA_HOME");
        m_strOldData = pszOld ? pszOld : "";
        m_bHadData = pszOld != nullptr;
        ::setenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8().constData(), 1);
        ASSERT_TRUE(Start());
        Doc().LoadSampleSong(SampleSongBytes(), SAMPLE_SONG_NOTE_COUNT);
        Frame().show();
    }
    void TearDown() override {
        ShellTest::TearDown();
        if (m_bHadData)
            ::setenv("XDG_DATA_HOME", m_strOldData.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Measures 1-8: all right but measure 5 (1 of 4), 6 (2 of 4) and 8 (3 of 4, two wrong keys).
    static JudgeResult MadeUpResult() {
        JudgeResult r;
        const int aCorrect[] = {4, 4, 4, 4, 1, 2, 4, 3};
        for (int m = 1; m <= 8; ++m) {
            JudgeCounts c;
            c.measure = m;
            c.correct = aCorrect[m - 1];
            c.missed = m == 8 ? 0 : 4 - c.correct;
            c.late = m == 8 ? 1 : 0;
            c.wrong = m == 8 ? 2 : 0;
            r.measures.push_back(c);
            r.total.correct += c.correct;
            r.total.missed += c.missed;
            r.total.late += c.late;
            r.total.wrong += c.wrong;
        }
        return r;
    }

    static QColor PixelAt(QWidget* pWidget, QPoint pt) {
        return pWidget->grab().toImage().pixelColor(pt * pWidget->devicePixelRatioF());
    }

    std::string m_strOldData;
    bool m_bHadData = false;
};

TEST_F(PracticeResultsTest, ShowsBarsHistoryAndSetsTheWeakestRange) {
    // A history file that is no history is set aside with a message.
    const CPracticeHistory history(Doc().GetPathName(), SongContentHash(Doc().SerializeSong()));
    ASSERT_EQ(MakeParents(PracticeDataFolder() + "/"), 0);
    std::ofstream(history.FilePath()) << "not a history\n";

    JudgeResult first;
    first.total.correct = 1;
    first.total.missed = 3;
    CPracticeResultsPanel* pFirst = ShowPracticeResults(Frame().View(), first);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral(".damaged")))
        << m_boxes[0].text.toStdString();
    pFirst->close();
    QCoreApplication::processEvents();

    CPracticeResultsPanel* pPanel = ShowPracticeResults(Frame().View(), MadeUpResult());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pPanel));
    EXPECT_EQ(pPanel->WeakestRange(), std::make_pair(5, 6));
    EXPECT_TRUE(pPanel->Totals()->text().contains(QStringLiteral("正確さ 76.5 %")))
        << pPanel->Totals()->text().toStdString();

    // Measure 5 (25 %) is red a little above its foot and white above a quarter; measure 1 is
    // blue to the top; measure 8 (50 %, weak but apart from them) is blue.
    CAccuracyBars* pBars = pPanel->Bars();
    const auto at = [&](size_t i, double dHeight) {
        const QRect slot = pBars->BarSlot(i);
        return PixelAt(pBars, QPoint(slot.center().x(),
                                     slot.bottom() - static_cast<int>(dHeight * slot.height())));
    };
    EXPECT_EQ(at(4, 0.1), CAccuracyBars::WeakColor());
    EXPECT_EQ(at(4, 0.4), QColor(Qt::white));
    EXPECT_EQ(at(5, 0.4), CAccuracyBars::WeakColor());
    EXPECT_EQ(at(0, 0.95), CAccuracyBars::BarColor());
    EXPECT_EQ(at(7, 0.4), CAccuracyBars::BarColor());
    EXPECT_EQ(at(7, 0.6), QColor(Qt::white));

    // Two runs in the history: the first (25 %) and this one (76.5 %), the newest marked.
    CHistoryChart* pChart = pPanel->History();
    EXPECT_EQ(PixelAt(pChart, pChart->RunPoint(1)), CHistoryChart::LineColor());
    EXPECT_LT(pChart->RunPoint(1).y(), pChart->RunPoint(0).y());
    std::string strMessage;
    const auto runs = history.Load(strMessage);
    ASSERT_EQ(runs.size(), 2u) << strMessage;
    EXPECT_DOUBLE_EQ(runs[1].dAccuracy, 76.5);

    // The button sets the play range to measures 5-6 and closes the panel.
    QPushButton* pButton = pPanel->PractiseWeakestButton();
    EXPECT_TRUE(pButton->text().contains(QStringLiteral("5–6")));
    QPointer<CPracticeResultsPanel> watch(pPanel);
    QTest::mouseClick(pButton, Qt::LeftButton, {}, pButton->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(Doc().m_pPlayer->m_nRangeFirst, 5);
    EXPECT_EQ(Doc().m_pPlayer->m_nRangeLast, 6);
    EXPECT_TRUE(Frame().statusBar()->currentMessage().contains(QStringLiteral("5–6")));
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

} // namespace
