#include "app/MeasureBar.h"

#include "ui/CommandIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace {

// Template of the measure bar (213 x 14 dialog units).
constexpr int kBarWidthDlu = 213;
constexpr int kBarHeightDlu = 14;
constexpr ControlSpec kMeasureBarTemplate[] = {
    {cmd::IDC_MEASURE_SCROLL, CtlKind::HScrollBar, 52, 2, 157, 11, kStyleTabStop},
    {cmd::IDC_MEASURE_LABEL, CtlKind::StaticRight, 4, 4, 32, 8},
};

} // namespace

CMeasureBar::CMeasureBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(cmd::ID_MEASURE_BAR));
    const QFont font = DialogFont();
    setFont(font);
    setFixedSize(
        DialogUnitsToPixels(QRect(0, 0, kBarWidthDlu, kBarHeightDlu), DialogBaseUnits(font))
            .size());
    const QList<QWidget*> controls = PlaceControls(this, kMeasureBarTemplate, font);
    m_pScroll = qobject_cast<QScrollBar*>(controls[0]);
    m_pLabel = qobject_cast<QLabel*>(controls[1]);
    m_pLabel->setText(Text(TextId::MeasureLabelInitial));
    for (QWidget* w : controls) {
        w->setToolTip(Text(TextId::MeasureBarTip));
    }

    // The frame decides where the scroll bar goes: the value changes only when it is set, and
    // dragging the thumb only reports the tracked position until the thumb is released.
    m_pScroll->setTracking(false);
    m_pScroll->setSingleStep(1);
    m_pScroll->setPageStep(1);
    m_pScroll->setRange(1, 1);
    m_pScroll->setValue(1);
    connect(m_pScroll, &QScrollBar::actionTriggered, this, &CMeasureBar::OnAction);
    m_pScroll->installEventFilter(this);
    // The scroll bar's own context menu would move it ("scroll here") without telling the frame,
    // leaving the bar on another measure than the one shown.
    m_pScroll->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(m_pScroll, &QScrollBar::sliderMoved, this,
            [this](int nPos) { emit HScroll(SB_THUMBTRACK, nPos); });
    connect(m_pScroll, &QScrollBar::sliderReleased, this,
            [this] { emit HScroll(SB_THUMBPOSITION, m_pScroll->sliderPosition()); });
}

void CMeasureBar::OnAction(int action) {
    // Called before the scroll bar takes its new position: value() still holds the old one and
    // the receivers set the position they want with SetScrollPos.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        emit HScroll(SB_LINERIGHT, m_pScroll->value());
        break;
    case QAbstractSlider::SliderSingleStepSub:
        emit HScroll(SB_LINELEFT, m_pScroll->value());
        break;
    case QAbstractSlider::SliderPageStepAdd:
        emit HScroll(SB_PAGERIGHT, m_pScroll->value());
        break;
    case QAbstractSlider::SliderPageStepSub:
        emit HScroll(SB_PAGELEFT, m_pScroll->value());
        break;
    case QAbstractSlider::SliderMove:
        // The thumb was released away from the value; the release was already reported.
        m_pScroll->setSliderPosition(m_pScroll->value());
        break;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // Nothing chooses a measure on these: the bar stays where it was.
        emit HScroll(action == QAbstractSlider::SliderToMinimum ? SB_LEFT : SB_RIGHT,
                     m_pScroll->value());
        m_pScroll->setSliderPosition(m_pScroll->value());
        break;
    default:
        break;
    }
}

bool CMeasureBar::eventFilter(QObject* watched, QEvent* event) {
    // The mouse wheel steps one measure at a time, like the arrows.
    if (watched == m_pScroll && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        const int steps = delta.y() != 0 ? delta.y() : delta.x();
        if (steps != 0) {
            m_pScroll->triggerAction(steps < 0 ? QAbstractSlider::SliderSingleStepAdd
                                               : QAbstractSlider::SliderSingleStepSub);
        }
        return true;
    }
    // A scroll bar whose range holds one measure ignores its arrows, but the arrows must still
    // work there: line right on the only measure appends the next one, and in the keyboard
    // display any arrow restarts playback.
    if (watched == m_pScroll && event->type() == QEvent::MouseButtonPress &&
        m_pScroll->minimum() == m_pScroll->maximum()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        QStyleOptionSlider opt;
        opt.initFrom(m_pScroll);
        opt.subControls = QStyle::SC_All;
        opt.orientation = m_pScroll->orientation();
        if (opt.orientation == Qt::Horizontal) {
            opt.state |= QStyle::State_Horizontal;
        }
        opt.minimum = m_pScroll->minimum();
        opt.maximum = m_pScroll->maximum();
        opt.sliderPosition = m_pScroll->sliderPosition();
        opt.sliderValue = m_pScroll->value();
        opt.singleStep = m_pScroll->singleStep();
        opt.pageStep = m_pScroll->pageStep();
        opt.upsideDown = m_pScroll->invertedAppearance();
        const QStyle::SubControl hit = m_pScroll->style()->hitTestComplexControl(
            QStyle::CC_ScrollBar, &opt, mouse->position().toPoint(), m_pScroll);
        if (hit == QStyle::SC_ScrollBarAddLine) {
            m_pScroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (hit == QStyle::SC_ScrollBarSubLine) {
            m_pScroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int CMeasureBar::ScrollPos() const {
    return m_pScroll->value();
}

void CMeasureBar::SetScrollPos(int nPos) {
    m_pScroll->setSliderPosition(nPos);
    m_pScroll->setValue(nPos);
}

void CMeasureBar::SetScrollRange(int nMin, int nMax) {
    const int pos = m_pScroll->value();
    m_pScroll->setRange(nMin, nMax);
    // Setting a range never moves the position by itself unless it falls outside.
    if (pos >= nMin && pos <= nMax) {
        m_pScroll->setSliderPosition(pos);
    }
}

void CMeasureBar::SetMeasureLabel(int nMeasure) {
    m_pLabel->setText(Text(TextId::MeasureLabelFormat).arg(nMeasure));
}
