#include "ShellTestSupport.h"

#include "app/CommandIds.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

TEST_F(ShellTest, ScreenshotForDevelopment) {
    ASSERT_TRUE(Start());
    Frame().grab().save("/tmp/melvora-shot.png");
}
TEST_F(ShellTest, GeometryForDevelopment) {
    ASSERT_TRUE(Start());
    qDebug() << Frame().geometry() << Frame().frameGeometry() << Frame().minimumSizeHint()
             << QGuiApplication::primaryScreen()->geometry();
}
