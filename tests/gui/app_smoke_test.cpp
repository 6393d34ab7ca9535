#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Paints itself in one colour.
class FilledWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

} // namespace

// What every GUI test relies on: windows are shown on the offscreen platform, without a display,
// and what they paint can be read back as pixels.
TEST(GuiBuild, ShowsWindowsOffscreenAndReadsTheirPixelsBack) {
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    FilledWidget widget;
    widget.resize(40, 30);
    widget.show();
    QApplication::processEvents();
    EXPECT_TRUE(widget.isVisible());
    const QImage image = widget.grab().toImage();
    ASSERT_EQ(image.size(), QSize(40, 30) * widget.devicePixelRatio());
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::red));
}
