// The play-range dialog: the first and the last measure of the range that play range repeats.
#pragma once

#include "ui/DialogTemplate.h"

#include <cstdint>

class CPlayRangeDialog : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CPlayRangeDialog(QWidget* parent);

    int32_t m_nMaxMeasure = 1; // highest measure offered; upper bound of both up-downs
    int32_t m_nFirst = 1;      // first measure of the range (edit 134)
    int32_t m_nLast = 1;       // last measure of the range (edit 138)

    // Control ids.
    enum : int {
        IDC_FIRST = 134,
        IDC_FIRST_SPIN = 135,
        IDC_FIRST_LABEL = 133,
        IDC_FIRST_UNIT = 136,
        IDC_LAST = 138,
        IDC_LAST_SPIN = 139,
        IDC_LAST_LABEL = 137,
        IDC_LAST_UNIT = 140,
    };

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
};
