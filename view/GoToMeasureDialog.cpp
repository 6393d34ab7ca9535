/*
 * Shows a dialog, built from a control template, that asks for a measure number: an edit box with
 * an up-down spin, two labels, and OK and Cancel buttons. OnInitDialog sets the texts and gives
 * the spin the range 1 to m_nMaxMeasure. DoDataExchange moves m_nMeasure to and from the edit box
 * within the same bounds, so the caller sets m_nMaxMeasure before the dialog runs.
 */
#include "view/GoToMeasureDialog.h"

#include "ui/Texts.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr ControlSpec kGoToMeasureTemplate[] = {
    {CGoToMeasureDialog::IDC_MEASURE, CtlKind::Edit, 75, 13, 31, 14,
     kStyleCenterText | kStyleTabStop},
    {CGoToMeasureDialog::IDC_MEASURE_SPIN, CtlKind::UpDown, 101, 14, 9, 14, 0},
    {CGoToMeasureDialog::IDC_MEASURE_LABEL, CtlKind::Static, 21, 17, 51, 8},
    {CGoToMeasureDialog::IDC_MEASURE_UNIT, CtlKind::Static, 111, 17, 29, 8},
    {IDOK, CtlKind::DefPushButton, 18, 40, 50, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 76, 40, 50, 14, kStyleTabStop},
};

} // namespace

CGoToMeasureDialog::CGoToMeasureDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::GoToMeasureCaption), 146, 73, kGoToMeasureTemplate) {}

void CGoToMeasureDialog::OnInitDialog() {
    ControlAs<QLabel>(IDC_MEASURE_LABEL)->setText(Text(TextId::GoToMeasureLabel));
    ControlAs<QLabel>(IDC_MEASURE_UNIT)->setText(Text(TextId::PlayRangeUnit));
    ControlAs<QPushButton>(IDOK)->setText(Text(TextId::ButtonOk));
    ControlAs<QPushButton>(IDCANCEL)->setText(Text(TextId::ButtonCancel));
    // The constructor takes no maximum, so the range is set here, after the caller has assigned
    // m_nMaxMeasure.
    ControlAs<CUpDown>(IDC_MEASURE_SPIN)->SetRange(1, m_nMaxMeasure);
}

void CGoToMeasureDialog::DoDataExchange(CDataExchange& dx) {
    dx.Int(IDC_MEASURE, m_nMeasure, 1, m_nMaxMeasure);
}
