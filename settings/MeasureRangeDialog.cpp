/*
 * Builds the measure-editing dialog from a fixed control template. When the dialog is shown,
 * OnInitDialog takes its caption and instruction from m_nMode, sets the label and button texts,
 * limits the three up-down arrows to 1..m_nMaxMeasure and greys the range or target fields that
 * the mode leaves unused. DoDataExchange ties the three edit fields to m_nFirst, m_nLast and
 * m_nTarget.
 */
#include "settings/MeasureRangeDialog.h"

#include "ui/Texts.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Each row gives a control's id, its kind, four numbers placing and sizing it in the 145 x 131
// dialog, and its style flags.
constexpr ControlSpec kMeasureRangeTemplate[] = {
    {IDC_MEASURE_FIRST, CtlKind::Edit, 26, 38, 33, 14, kStyleTabStop | kStyleCenterText},
    {IDC_MEASURE_FIRST_SPIN, CtlKind::UpDown, 55, 38, 9, 14, kStyleWrap},
    {IDC_MEASURE_LAST, CtlKind::Edit, 26, 59, 33, 14, kStyleTabStop | kStyleCenterText},
    {IDC_MEASURE_LAST_SPIN, CtlKind::UpDown, 55, 60, 9, 14, kStyleWrap},
    {IDC_MEASURE_FIRST_LABEL, CtlKind::Static, 63, 42, 52, 8, kStyleGroup},
    {IDC_MEASURE_LAST_LABEL, CtlKind::Static, 63, 62, 52, 8, kStyleGroup},
    {IDC_MEASURE_RANGE_GROUP, CtlKind::GroupBox, 6, 24, 131, 58, kStyleGroup},
    {IDC_MEASURE_TARGET, CtlKind::Edit, 26, 99, 33, 14, kStyleTabStop | kStyleCenterText},
    {IDC_MEASURE_TARGET_SPIN, CtlKind::UpDown, 55, 99, 9, 14, kStyleWrap},
    {IDC_MEASURE_TARGET_LABEL, CtlKind::Static, 10, 88, 57, 8, kStyleGroup},
    {IDC_MEASURE_BEFORE_LABEL, CtlKind::Static, 63, 102, 37, 8, kStyleGroup},
    {IDOK, CtlKind::DefPushButton, 104, 91, 33, 14, kStyleGroup | kStyleTabStop},
    {IDCANCEL, CtlKind::PushButton, 104, 107, 33, 14, kStyleTabStop},
    {IDC_MEASURE_INSTRUCTION, CtlKind::Static, 5, 7, 139, 8},
};

// Largest measure number the fields take before the song is looked at.
constexpr int32_t kMaxMeasureNumber = 20000;

} // namespace

// The caption is left empty here; OnInitDialog sets it, but only for modes 1 to 4.
CMeasureRangeDialog::CMeasureRangeDialog(QWidget* parent)
    : CTemplateDialog(parent, QString(), 145, 131, kMeasureRangeTemplate) {
    SetHelpSection(QStringLiteral("measures"));
}

void CMeasureRangeDialog::OnInitDialog() {
    struct ModeTexts {
        TextId caption, instruction;
    };
    static constexpr ModeTexts kModes[] = {
        {TextId::MeasureDeleteCaption, TextId::MeasureDeleteInstruction},
        {TextId::MeasureInsertCaption, TextId::MeasureInsertInstruction},
        {TextId::MeasureCopyCaption, TextId::MeasureCopyInstruction},
        {TextId::MeasureMoveCaption, TextId::MeasureMoveInstruction},
    };
    // Modes outside 1..4 keep the empty caption and an unset instruction. Worked case:
    // MEASURE_EDIT_COPY (3) minus MEASURE_EDIT_DELETE (1) gives row 2, the copy texts.
    if (m_nMode >= MEASURE_EDIT_DELETE && m_nMode <= MEASURE_EDIT_MOVE) {
        const ModeTexts& texts = kModes[m_nMode - MEASURE_EDIT_DELETE];
        setWindowTitle(Text(texts.caption));
        ControlAs<QLabel>(IDC_MEASURE_INSTRUCTION)->setText(Text(texts.instruction));
    }
    ControlAs<QGroupBox>(IDC_MEASURE_RANGE_GROUP)->setTitle(Text(TextId::MeasureRangeGroup));
    ControlAs<QLabel>(IDC_MEASURE_FIRST_LABEL)->setText(Text(TextId::MeasureFromLabel));
    ControlAs<QLabel>(IDC_MEASURE_LAST_LABEL)->setText(Text(TextId::MeasureToLabel));
    ControlAs<QLabel>(IDC_MEASURE_TARGET_LABEL)->setText(Text(TextId::MeasureTargetLabel));
    ControlAs<QLabel>(IDC_MEASURE_BEFORE_LABEL)->setText(Text(TextId::MeasureBeforeLabel));
    ControlAs<QPushButton>(IDOK)->setText(Text(TextId::ButtonOk));
    ControlAs<QPushButton>(IDCANCEL)->setText(Text(TextId::ButtonCancel));

    for (int id : {IDC_MEASURE_FIRST_SPIN, IDC_MEASURE_LAST_SPIN, IDC_MEASURE_TARGET_SPIN}) {
        // The arrows stop at the song's measure count, while the fields themselves are bound with
        // the fixed limits in DoDataExchange.
        ControlAs<CUpDown>(id)->SetRange(1, m_nMaxMeasure);
    }
    // The part a mode does not use is greyed; the up-down arrows never are.
    const bool bRange = m_nMode != MEASURE_EDIT_INSERT;
    const bool bTarget = m_nMode != MEASURE_EDIT_DELETE;
    for (int id : {IDC_MEASURE_RANGE_GROUP, IDC_MEASURE_FIRST, IDC_MEASURE_FIRST_LABEL,
                   IDC_MEASURE_LAST, IDC_MEASURE_LAST_LABEL}) {
        Control(id)->setEnabled(bRange);
    }
    for (int id : {IDC_MEASURE_TARGET_LABEL, IDC_MEASURE_TARGET, IDC_MEASURE_BEFORE_LABEL}) {
        Control(id)->setEnabled(bTarget);
    }
}

void CMeasureRangeDialog::DoDataExchange(CDataExchange& dx) {
    // Each field is bound to its member with the same limits, 1..kMaxMeasureNumber, whatever
    // m_nMaxMeasure is.
    dx.Int(IDC_MEASURE_FIRST, m_nFirst, 1, kMaxMeasureNumber);
    dx.Int(IDC_MEASURE_LAST, m_nLast, 1, kMaxMeasureNumber);
    dx.Int(IDC_MEASURE_TARGET, m_nTarget, 1, kMaxMeasureNumber);
}
