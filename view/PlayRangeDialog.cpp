/*
 * Asks for the first and last measure of a range through two edit boxes, each paired with an
 * up-down control. The caller must set m_nMaxMeasure before the dialog initializes, because
 * OnInitDialog reads it to bound both up-downs. DoDataExchange then moves m_nFirst and m_nLast in
 * and out, limiting each separately to 1 through 20000.
 */
#include "view/PlayRangeDialog.h"

#include "ui/Texts.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Both up-downs use kStyleWrap, and every id except the OK and Cancel buttons comes from the class
// enum.
constexpr ControlSpec kPlayRangeTemplate[] = {
    {CPlayRangeDialog::IDC_FIRST, CtlKind::Edit, 75, 13, 31, 14, kStyleCenterText | kStyleTabStop},
    {CPlayRangeDialog::IDC_FIRST_SPIN, CtlKind::UpDown, 101, 14, 9, 14, kStyleWrap},
    {CPlayRangeDialog::IDC_FIRST_LABEL, CtlKind::Static, 21, 17, 51, 8},
    {CPlayRangeDialog::IDC_FIRST_UNIT, CtlKind::Static, 111, 17, 29, 8},
    {CPlayRangeDialog::IDC_LAST, CtlKind::Edit, 75, 33, 31, 14, kStyleCenterText | kStyleTabStop},
    {CPlayRangeDialog::IDC_LAST_SPIN, CtlKind::UpDown, 102, 33, 9, 14, kStyleWrap},
    {CPlayRangeDialog::IDC_LAST_LABEL, CtlKind::Static, 21, 37, 51, 8},
    {CPlayRangeDialog::IDC_LAST_UNIT, CtlKind::Static, 111, 37, 29, 8},
    {IDOK, CtlKind::DefPushButton, 18, 60, 50, 14, kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 76, 60, 50, 14, kStyleTabStop},
};

} // namespace

CPlayRangeDialog::CPlayRangeDialog(QWidget* parent)
    : CTemplateDialog(parent, Text(TextId::PlayRangeCaption), 146, 93, kPlayRangeTemplate) {
    SetHelpSection(QStringLiteral("playing"));
}

void CPlayRangeDialog::OnInitDialog() {
    ControlAs<QLabel>(IDC_FIRST_LABEL)->setText(Text(TextId::PlayRangeFirstLabel));
    ControlAs<QLabel>(IDC_FIRST_UNIT)->setText(Text(TextId::PlayRangeUnit));
    ControlAs<QLabel>(IDC_LAST_LABEL)->setText(Text(TextId::PlayRangeLastLabel));
    ControlAs<QLabel>(IDC_LAST_UNIT)->setText(Text(TextId::PlayRangeUnit));
    ControlAs<QPushButton>(IDOK)->setText(Text(TextId::ButtonOk));
    ControlAs<QPushButton>(IDCANCEL)->setText(Text(TextId::ButtonCancel));
    // Both up-downs get the same range, 1 to m_nMaxMeasure. With the default of 1 that range holds
    // a single value.
    for (int nId : {IDC_FIRST_SPIN, IDC_LAST_SPIN}) {
        ControlAs<CUpDown>(nId)->SetRange(1, m_nMaxMeasure);
    }
}

void CPlayRangeDialog::DoDataExchange(CDataExchange& dx) {
    // These bounds do not depend on m_nMaxMeasure, so a typed value can go beyond what the
    // up-downs offer.
    dx.Int(IDC_FIRST, m_nFirst, 1, 20000);
    dx.Int(IDC_LAST, m_nLast, 1, 20000);
}
