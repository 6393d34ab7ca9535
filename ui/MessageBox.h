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

// The text as a message box shows it: a word longer than 100 characters (a long path) keeps
// its start and end around an ellipsis, and a text beyond 2000 characters is cut.
QString ElideForMessage(const QString& text);

// Shows a modal message box (or asks the hook) and returns the button chosen. The text is
// shown as ElideForMessage gives it.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                           QMessageBox::Icon icon = QMessageBox::Warning,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Installs a hook that answers every message box instead of a person; an empty hook restores
// the real boxes. Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
