// The results panel after a practice run: a bar chart of the accuracy of every measure (the
// weakest ones red), the run's totals, a button that sets the play range to the weakest
// measures, and a small chart of the song's accuracy over its past runs.
#pragma once

#include <QDialog>
#include <utility>
#include <vector>

#include "document/PracticeHistory.h"
#include "playback/PracticeJudge.h"

class CMelvoraView;
class QLabel;
class QPushButton;

// Accuracy per measure as bars, 0-100 % from the foot to the top; the measures of the weakest
// range in red.
class CAccuracyBars : public QWidget {
    Q_OBJECT
public:
    CAccuracyBars(std::vector<JudgeCounts> measures, std::pair<int32_t, int32_t> weakest,
                  QWidget* pParent = nullptr);
    QSize sizeHint() const override { return {460, 150}; }
    // Where the bar of the i-th measure of the list stands (its full height, 100 %).
    QRect BarSlot(size_t i) const;
    static QColor WeakColor() { return QColor(214, 48, 49); }
    static QColor BarColor() { return QColor(52, 120, 198); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRect Plot() const;
    std::vector<JudgeCounts> m_measures;
    std::pair<int32_t, int32_t> m_weakest;
};

// The song's accuracy over its past runs, oldest on the left, the newest marked.
class CHistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit CHistoryChart(std::vector<PracticeRunRecord> runs, QWidget* pParent = nullptr);
    QSize sizeHint() const override { return {460, 90}; }
    // Where the point of the i-th run is drawn.
    QPoint RunPoint(size_t i) const;
    static QColor LineColor() { return QColor(40, 150, 90); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRect Plot() const;
    std::vector<PracticeRunRecord> m_runs;
};

class CPracticeResultsPanel : public QDialog {
    Q_OBJECT
public:
    CPracticeResultsPanel(const JudgeResult& result, std::vector<PracticeRunRecord> history,
                          QWidget* pParent = nullptr);

    CAccuracyBars* Bars() const { return m_pBars; }
    CHistoryChart* History() const { return m_pHistory; }
    QPushButton* PractiseWeakestButton() const { return m_pPractise; }
    QLabel* Totals() const { return m_pTotals; }
    std::pair<int32_t, int32_t> WeakestRange() const { return m_weakest; }

signals:
    // The learner chose to practise measures nFirst..nLast.
    void PractiseRange(int nFirst, int nLast);

private:
    std::pair<int32_t, int32_t> m_weakest;
    CAccuracyBars* m_pBars = nullptr;
    CHistoryChart* m_pHistory = nullptr;
    QPushButton* m_pPractise = nullptr;
    QLabel* m_pTotals = nullptr;
};

// Makes measures nFirst..nLast the play range that Play range offers and repeats, and says so
// in the frame's status bar; playback going on stops. A range outside the song is ignored.
void SetPlayRange(CMelvoraView* pView, int nFirst, int nLast);

// Shows the results of a run of the view's song: keeps the run in the song's history (a
// history that cannot be read or written is told in a message box), then opens the panel beside
// the window (not modal; it goes away when closed). Its button sets the play range (the one
// Play range repeats) to the weakest measures. Returns the panel.
CPracticeResultsPanel* ShowPracticeResults(CMelvoraView* pView, const JudgeResult& result);
