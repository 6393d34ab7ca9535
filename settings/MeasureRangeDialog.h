// The small dialog of the four measure-editing commands: a range of measures (first, last) and
// a target measure before which something goes, with up-down arrows within 1..the number of
// measures. Which fields are in use depends on the mode.
#pragma once

#include "ui/DialogTemplate.h"

#include <cstdint>

// Modes of CMeasureRangeDialog: the command that opened it.
enum : int32_t {
    MEASURE_EDIT_DELETE = 1,
    MEASURE_EDIT_INSERT = 2,
    MEASURE_EDIT_COPY = 3,
    MEASURE_EDIT_MOVE = 4,
};

// Control ids of the dialog.
enum : int {
    IDC_MEASURE_INSTRUCTION = 119,
    IDC_MEASURE_RANGE_GROUP = 120,
    IDC_MEASURE_FIRST = 121,
    IDC_MEASURE_FIRST_SPIN = 122,
    IDC_MEASURE_FIRST_LABEL = 123,
    IDC_MEASURE_LAST = 124,
    IDC_MEASURE_LAST_SPIN = 125,
    IDC_MEASURE_LAST_LABEL = 126,
    IDC_MEASURE_TARGET_LABEL = 127,
    IDC_MEASURE_TARGET = 128,
    IDC_MEASURE_TARGET_SPIN = 129,
    IDC_MEASURE_BEFORE_LABEL = 130,
};

class CMeasureRangeDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CMeasureRangeDialog(QWidget* parent);

    int32_t m_nMaxMeasure = 0; // upper bound of the up-down arrows: the number of measures
    int32_t m_nMode = 0;       // MEASURE_EDIT_...
    int32_t m_nFirst = 0;      // first measure of the range
    int32_t m_nLast = 0;       // last measure of the range
    int32_t m_nTarget = 0;     // the measure before which something is inserted

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};
