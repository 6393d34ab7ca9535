// Melvora: piano practice program. The executable only starts the application shell.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Melvora"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Melvora"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
