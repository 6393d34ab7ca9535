// The note dialog: hand, finger, staccato, half speed and octave up of one note.
#pragma once

#include "ui/DialogTemplate.h"

#include <QPoint>

class CNoteDialog : public CTemplateDialog {
    Q_OBJECT
public:
    // The dialog opens with its top-left corner at ptScreen (screen coordinates).
    CNoteDialog(QWidget* parent, QPoint ptScreen);

    int32_t m_nHand = 0;     // 0 right, 1 left
    int32_t m_nFinger = 0;   // 0 none, 1-5
    int32_t m_bStaccato = 0; // check boxes: 1 checked
    int32_t m_bHalfSpeed = 0;
    int32_t m_bOctaveUp = 0;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    QPoint m_ptScreen;
};
