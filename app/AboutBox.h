// The About box: the program icon, the program name with its version, one line about the
// program and an OK button.
#pragma once

#include "ui/DialogTemplate.h"

class CAboutBox : public CTemplateDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent);

protected:
    void OnInitDialog() override;
};
