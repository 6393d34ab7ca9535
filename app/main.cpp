// Melvora: piano practice program. The executable only starts the application shell.
#include "playback/MidiOutOptions.h"

#include <QApplication>
#include <QMainWindow>

#include <iostream>

int main(int argc, char** argv) {
    // MIDI output options (--list-midi-outputs, --midi-out, --soundfont, --audio-file).
    if (const int nExit = HandleMidiOutCommandLine(argc, argv, std::cout, std::cerr); nExit >= 0)
        return nExit;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Melvora"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Melvora"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
