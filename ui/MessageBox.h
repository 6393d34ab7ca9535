// Message boxes of the program: one common caption, the given icon and buttons. Tests replace
// the box with an answering function so that no person is needed.
#pragma once

#include <QMessageBox>
#include <functional>

struct MessageBoxRequest {
    QWidget* parent;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

using MessageBoxHook = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// Shows a modal message box (or asks the hook) and returns the button chosen.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                           QMessageBox::Icon icon = QMessageBox::Warning,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Installs a hook that answers every message box instead of a person; an empty hook restores
// the real boxes. Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
