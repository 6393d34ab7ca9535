/*
 * Shows the song open and save dialogs, or hands the request to an installed hook that answers in
 * their place. The hook lives in one function-local static shared by ChooseSongFile and
 * SetFileDialogHook.
 */
#include "ui/FileDialogs.h"

#include "song/SongFile.h"
#include "ui/Texts.h"

#include <QFileDialog>

namespace {
FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}
} // namespace

std::optional<QString> ChooseSongFile(QWidget* parent, FileDialogKind kind,
                                      const QString& proposed) {
    // With a hook installed no dialog is built, and its answer, nullopt included, is returned
    // unchanged.
    if (Hook()) {
        return Hook()(kind, proposed);
    }
    const bool bOpen = kind == FileDialogKind::Open;
    QFileDialog dialog(parent, Text(bOpen ? TextId::OpenDialogCaption : TextId::SaveDialogCaption));
    // Open also lists the scores it imports.
    dialog.setNameFilters(
        Text(bOpen ? TextId::OpenFileFilter : TextId::SongFileFilter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(QString::fromUtf8(SONG_FILE_EXT.data(), SONG_FILE_EXT.size()));
    if (bOpen) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Only a non-empty proposal is preselected.
        if (!proposed.isEmpty()) {
            dialog.selectFile(proposed);
        }
    }
    // A dialog accepted with no file selected counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    FileDialogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}
