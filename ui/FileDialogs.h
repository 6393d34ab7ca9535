// The song file dialogs: open (existing files only; song files and the scores the program
// imports) and save (with the overwrite question, song files), both with the default extension.
// Tests answer them through a hook.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

enum class FileDialogKind { Open, Save };

// The hook receives the kind and the proposed name; nullopt stands for Cancel.
using FileDialogHook =
    std::function<std::optional<QString>(FileDialogKind kind, const QString& proposed)>;

// The chosen path, or nullopt when cancelled.
std::optional<QString> ChooseSongFile(QWidget* parent, FileDialogKind kind,
                                      const QString& proposed = {});

// Installs a hook that answers the dialogs instead of a person; returns the previous one.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
