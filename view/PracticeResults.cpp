/*
 * Shows the results of a finished practice run: a bar per measure with the weakest range in red,
 * the totals, a button to practise that range, and a line chart of accuracy across past runs of
 * the same song. ShowPracticeResults stores the run in the song's history, which is looked up by
 * the document's path and a hash of the serialized song. It then opens the non-modal panel, which
 * deletes itself on close. The panel's PractiseRange signal ends in SetPlayRange, which stops
 * playback and sets the sequencer's measure range.
 */
#include "view/PracticeResults.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "document/MelvoraDoc.h"
#include "playback/Sequencer.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "view/MelvoraView.h"

namespace {

constexpr int kAxisWidth = 34;  // left of the plot: the percent labels
constexpr int kFootHeight = 16; // below the plot: the measure numbers
constexpr int kMargin = 6;

void DrawPercentAxis(QPainter& p, const QRect& plot) {
    p.setPen(QColor(200, 200, 200));
    for (int nPercent : {0, 50, 100}) {
        // 0 % sits on the plot's bottom row and 100 % on its top row. With a plot 101 px high, 50
        // % is drawn 50 px above the bottom.
        const int y = plot.bottom() - (plot.height() - 1) * nPercent / 100;
        p.drawLine(plot.left(), y, plot.right(), y);
        // Labels are drawn in dark grey and the grid in light grey, so the pen is switched back
        // before the next line.
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRect(0, y - 8, kAxisWidth - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(nPercent));
        p.setPen(QColor(200, 200, 200));
    }
}

} // namespace

CAccuracyBars::CAccuracyBars(std::vector<JudgeCounts> measures, std::pair<int32_t, int32_t> weakest,
                             QWidget* pParent)
    : QWidget(pParent), m_measures(std::move(measures)), m_weakest(weakest) {
    setMinimumSize(240, 110);
}

QRect CAccuracyBars::Plot() const {
    // Each size is kept at 1 or more so that a tiny widget still gives a valid rectangle to
    // divide.
    return QRect(kAxisWidth, kMargin, std::max(1, width() - kAxisWidth - kMargin),
                 std::max(1, height() - kMargin - kFootHeight));
}

QRect CAccuracyBars::BarSlot(size_t i) const {
    const QRect plot = Plot();
    const int n = std::max<int>(1, static_cast<int>(m_measures.size()));
    // Edges are computed from the index rather than by adding up widths, so the slots tile the
    // plot exactly. Across 200 px, 3 measures get edges 0, 66, 133 and 200, which gives widths 66,
    // 67 and 67.
    const int x0 = plot.left() + plot.width() * static_cast<int>(i) / n;
    const int x1 = plot.left() + plot.width() * (static_cast<int>(i) + 1) / n;
    // Slots 4 px wide or less get no gap, so they do not vanish.
    const int nGap = x1 - x0 > 4 ? 1 : 0;
    return QRect(x0 + nGap, plot.top(), std::max(1, x1 - x0 - 2 * nGap), plot.height());
}

void CAccuracyBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect plot = Plot();
    DrawPercentAxis(p, plot);
    // Measure numbers under the bars, as many as fit.
    const int nStep =
        std::max<int>(1, static_cast<int>(m_measures.size()) * 28 / std::max(1, plot.width()) + 1);
    for (size_t i = 0; i < m_measures.size(); ++i) {
        const JudgeCounts& c = m_measures[i];
        const QRect slot = BarSlot(i);
        const int nHeight =
            static_cast<int>(std::lround(c.Accuracy() * (slot.height() - 1) / 100.0));
        // A weakest range whose first measure is 0 or less means no range, and then nothing is
        // coloured red.
        const bool bWeak =
            c.measure >= m_weakest.first && c.measure <= m_weakest.second && m_weakest.first > 0;
        if (nHeight > 0)
            p.fillRect(QRect(slot.left(), slot.bottom() - nHeight + 1, slot.width(), nHeight),
                       bWeak ? WeakColor() : BarColor());
        else if (bWeak) // no correct note at all: a red foot shows the measure is there
            p.fillRect(QRect(slot.left(), slot.bottom() - 2, slot.width(), 3), WeakColor());
        if (i % static_cast<size_t>(nStep) == 0) {
            p.setPen(QColor(90, 90, 90));
            p.drawText(QRect(slot.center().x() - 20, plot.bottom() + 1, 40, kFootHeight),
                       Qt::AlignCenter, QString::number(c.measure));
        }
    }
}

CHistoryChart::CHistoryChart(std::vector<PracticeRunRecord> runs, QWidget* pParent)
    : QWidget(pParent), m_runs(std::move(runs)) {
    setMinimumSize(240, 70);
}

QRect CHistoryChart::Plot() const {
    return QRect(kAxisWidth, kMargin, std::max(1, width() - kAxisWidth - 2 * kMargin),
                 std::max(1, height() - 2 * kMargin));
}

QPoint CHistoryChart::RunPoint(size_t i) const {
    const QRect plot = Plot();
    const int n = static_cast<int>(m_runs.size());
    // A single run is centred. Otherwise the first run sits at the left edge and the last at
    // right() - 1; with 5 runs across 201 px they are 50 px apart.
    const int x = n <= 1 ? plot.center().x()
                         : plot.left() + (plot.width() - 1) * static_cast<int>(i) / (n - 1);
    const double dAccuracy = std::clamp(m_runs[i].dAccuracy, 0.0, 100.0);
    return QPoint(x, plot.bottom() -
                         static_cast<int>(std::lround(dAccuracy * (plot.height() - 1) / 100.0)));
}

void CHistoryChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawPercentAxis(p, Plot());
    if (m_runs.empty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path(RunPoint(0));
    for (size_t i = 1; i < m_runs.size(); ++i)
        path.lineTo(RunPoint(i));
    p.setPen(QPen(LineColor(), 2));
    p.drawPath(path);
    p.setBrush(LineColor());
    // The filled dot marks the last run, which ShowPracticeResults appends just before it creates
    // the panel.
    p.drawEllipse(RunPoint(m_runs.size() - 1), 4, 4);
}

CPracticeResultsPanel::CPracticeResultsPanel(const JudgeResult& result,
                                             std::vector<PracticeRunRecord> history,
                                             QWidget* pParent)
    : QDialog(pParent), m_weakest(WeakestMeasureRange(result)) {
    setWindowTitle(Text(TextId::ResultsCaption));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(Text(TextId::ResultsByMeasure), this));
    m_pBars = new CAccuracyBars(result.measures, m_weakest, this);
    // The stretch factors 3 and 2 give the per-measure bars more of the extra height than the
    // history chart.
    pLayout->addWidget(m_pBars, 3);
    const JudgeCounts& t = result.total;
    // Seven values fill the format in order: the five counts, then the mean offset in ms and the
    // accuracy, each with one decimal.
    m_pTotals =
        new QLabel(QString::fromStdString(FormatText(
                       TextId::JudgeTotalFormat,
                       {std::to_string(t.correct), std::to_string(t.early), std::to_string(t.late),
                        std::to_string(t.missed), std::to_string(t.wrong),
                        QString::number(t.MeanOffsetMs(), 'f', 1).toStdString(),
                        QString::number(t.Accuracy(), 'f', 1).toStdString()})),
                   this);
    m_pTotals->setWordWrap(true);
    pLayout->addWidget(m_pTotals);
    m_pPractise = new QPushButton(this);
    if (m_weakest.first > 0) {
        m_pPractise->setText(
            Text(TextId::ResultsPractiseWeakestFormat).arg(m_weakest.first).arg(m_weakest.second));
    } else {
        m_pPractise->setText(Text(TextId::ResultsNothingWeak));
        m_pPractise->setEnabled(false);
    }
    connect(m_pPractise, &QPushButton::clicked, this, [this] {
        emit PractiseRange(m_weakest.first, m_weakest.second);
        close();
    });
    pLayout->addWidget(m_pPractise);
    pLayout->addWidget(new QLabel(Text(TextId::ResultsHistory), this));
    m_pHistory = new CHistoryChart(std::move(history), this);
    pLayout->addWidget(m_pHistory, 2);
    auto* pButtons = new QDialogButtonBox(this);
    pButtons->addButton(Text(TextId::ResultsClose), QDialogButtonBox::RejectRole);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::close);
    pLayout->addWidget(pButtons);
    resize(520, 420);
}

void SetPlayRange(CMelvoraView* pView, int nFirst, int nLast) {
    CMelvoraDoc* pDoc = pView->GetDocument();
    CSequencer* pPlayer = pDoc->m_pPlayer;
    // Out-of-range or reversed measure numbers do nothing; the range must satisfy 1 ≤ first ≤ last
    // ≤ the song's measure count.
    if (!pPlayer || nFirst < 1 || nFirst > nLast || nLast > CountMeasures(pDoc->m_song)) {
        return;
    }
    // The range belongs to the stopped sequencer: a run still going ends first.
    pView->OnStop();
    pPlayer->m_nRangeFirst = nFirst;
    pPlayer->m_nRangeLast = nLast;
    // The confirmation goes to the status bar only when the view sits in a QMainWindow.
    if (auto* pMain = qobject_cast<QMainWindow*>(pView->window())) {
        pMain->statusBar()->showMessage(Text(TextId::ResultsRangeSetFormat).arg(nFirst).arg(nLast));
    }
}

CPracticeResultsPanel* ShowPracticeResults(CMelvoraView* pView, const JudgeResult& result) {
    CMelvoraDoc* pDoc = pView->GetDocument();
    const std::vector<uint8_t> song = pDoc->SerializeSong();
    const CPracticeHistory history(pDoc->GetPathName(), SongContentHash(song));
    PracticeRunRecord run;
    run.nWhen = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    run.correct = result.total.correct;
    run.early = result.total.early;
    run.late = result.total.late;
    run.missed = result.total.missed;
    run.wrong = result.total.wrong;
    // Rounded to one decimal for storage; 87.46 becomes 874.6, rounds to 875, and is stored as
    // 87.5.
    run.dAccuracy = std::round(result.total.Accuracy() * 10) / 10;
    std::string strMessage;
    std::vector<PracticeRunRecord> runs = history.Load(strMessage);
    // A failed load or append is reported, but the panel still opens and shows the current run.
    if (!strMessage.empty())
        ShowMessageBox(pView, QString::fromStdString(strMessage), QMessageBox::Warning);
    runs.push_back(run);
    if (history.Append(run, strMessage) != 0)
        ShowMessageBox(pView, QString::fromStdString(strMessage), QMessageBox::Warning);
    // Only the newest kMaxHistoryRuns are shown, because the oldest are erased from the front.
    if (runs.size() > kMaxHistoryRuns)
        runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(kMaxHistoryRuns));

    auto* pPanel = new CPracticeResultsPanel(result, std::move(runs), pView);
    pPanel->setAttribute(Qt::WA_DeleteOnClose);
    // With pView as the context object, the connection is dropped if the view is destroyed before
    // the panel.
    QObject::connect(pPanel, &CPracticeResultsPanel::PractiseRange, pView,
                     [pView](int nFirst, int nLast) { SetPlayRange(pView, nFirst, nLast); });
    pPanel->show();
    return pPanel;
}
