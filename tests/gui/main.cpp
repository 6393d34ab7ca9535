// Runs the GUI tests inside a QApplication on Qt's offscreen platform, so they need no display.
#include "ui/DialogTemplate.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's settings names, with the settings files in a private folder: no test reads
    // or writes the user's own settings.
    QApplication::setOrganizationName(QStringLiteral("Melvora"));
    QApplication::setApplicationName(QStringLiteral("Melvora"));
    const QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    // A dialog exchanging a control it does not have fails the test that opened it, in every
    // build type (the program itself asserts only in debug builds).
    CDataExchange::SetMissingControlHandler([](const CTemplateDialog& dialog, int id) {
        ADD_FAILURE() << "data exchange of dialog \"" << dialog.windowTitle().toStdString()
                      << "\" names control " << id << ", which it does not have as that kind";
    });
    return RUN_ALL_TESTS();
}
