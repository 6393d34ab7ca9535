#include <QApplication>
#include <gtest/gtest.h>

TEST(GuiBuild, RunsOffscreen) { EXPECT_EQ(QGuiApplication::platformName(), "offscreen"); }
