// The measure bar: a horizontal scroll bar that chooses the measure shown in the view (and
// appends measures at the end) and a label with the measure number. Laid out like a dialog bar
// in dialog units; it passes every scroll notification of its scroll bar on to the frame.
#pragma once

#include <QWidget>

class QLabel;
class QScrollBar;

// Scroll notification codes, as the frame's scroll handler knows them.
enum ScrollCode {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_LEFT = 6,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

class CMeasureBar : public QWidget {
    Q_OBJECT
public:
    explicit CMeasureBar(QWidget* parent = nullptr);

    QScrollBar* ScrollBar() const { return m_pScroll; }
    QLabel* Label() const { return m_pLabel; }

    int ScrollPos() const;
    // Sets the position (and the thumb) at once.
    void SetScrollPos(int nPos);
    void SetScrollRange(int nMin, int nMax);
    // The label showing a measure number.
    void SetMeasureLabel(int nMeasure);

signals:
    // A scroll notification of the scroll bar: its code and, for the thumb codes, the position.
    void HScroll(int nCode, int nPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnAction(int action);

    QScrollBar* m_pScroll = nullptr;
    QLabel* m_pLabel = nullptr;
};
