// The go-to-measure dialog: the number of the measure to show, 1 to the song's last measure.
#pragma once

#include "ui/DialogTemplate.h"

#include <cstdint>

class CGoToMeasureDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CGoToMeasureDialog(QWidget* parent);

    int32_t m_nMaxMeasure = 1; // the song's last measure: the upper bound of the number
    int32_t m_nMeasure = 1;    // the measure to show

    // Control ids.
    enum : int {
        IDC_MEASURE = 1201,
        IDC_MEASURE_SPIN = 1202,
        IDC_MEASURE_LABEL = 1203,
        IDC_MEASURE_UNIT = 1204,
    };

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};
