// The link dialog: join two notes in a link chain or a glissando chain, or separate them.
#pragma once

#include "ui/DialogTemplate.h"

#include <QPoint>

class CLinkDialog : public CTemplateDialog {
    Q_OBJECT
public:
    // The dialog opens with its top-left corner at ptScreen (screen coordinates).
    CLinkDialog(QWidget* parent, QPoint ptScreen);

    // 0 link chain, 1 glissando chain, 2 separate; -1 while nothing is chosen.
    int32_t m_nChoice = -1;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    QPoint m_ptScreen;
};
