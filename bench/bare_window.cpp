// A bare Qt 6 main window (a menu bar, a tool bar, a status bar and a painted client area), to
// compare Melvora's start-up with: prints the same line as melvora --quit-when-shown once its
// client area has been painted, and quits. Run by bench/startup_time.sh.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

class CClientArea : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        if (m_bSeen)
            return;
        m_bSeen = true;
        QTimer::singleShot(0, this, [] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            const long long nCpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                                     usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
            std::printf("shown %lld cpu %lld rss %ld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                        nCpuUs, usage.ru_maxrss);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool m_bSeen = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
    window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Play"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.setCentralWidget(new CClientArea);
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
