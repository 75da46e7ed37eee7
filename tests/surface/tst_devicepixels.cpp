#include "surface/DeviceLines.h"
#include "surface/PointerPosition.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

using surface::DeviceLines;

// Lines on whole device pixels and pointer positions with their fraction, at any scale factor.
class tst_DevicePixels : public QObject {
    Q_OBJECT
  private slots:
    void linesCoverTheSquaresOfTheirEnds_data();
    void linesCoverTheSquaresOfTheirEnds();
    void pointerKeepsItsFraction_data();
    void pointerKeepsItsFraction();
};

namespace {

// The device pixels a drawing changed, as a rectangle.
QRect drawn(const QImage& image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

void tst_DevicePixels::linesCoverTheSquaresOfTheirEnds_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("from"); // device pixels
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("covered");
    // Width: a logical pixel rounded to whole device pixels.
    QTest::newRow("1, across") << 1.0 << QPointF(5, 10) << QPointF(20, 10) << QRect(5, 10, 16, 1);
    QTest::newRow("1, down") << 1.0 << QPointF(10, 5) << QPointF(10, 20) << QRect(10, 5, 1, 16);
    QTest::newRow("1, backwards") << 1.0 << QPointF(20.7, 10.2) << QPointF(5.1, 10.9)
                                  << QRect(5, 10, 16, 1);
    QTest::newRow("1.25") << 1.25 << QPointF(5, 10) << QPointF(20, 10) << QRect(5, 10, 16, 1);
    QTest::newRow("1.5, across") << 1.5 << QPointF(5, 10) << QPointF(20, 10) << QRect(5, 10, 17, 2);
    QTest::newRow("1.5, down") << 1.5 << QPointF(11, 6) << QPointF(11, 21) << QRect(11, 6, 2, 17);
    QTest::newRow("2, across") << 2.0 << QPointF(5, 11) << QPointF(20, 11) << QRect(5, 11, 17, 2);
    QTest::newRow("2, a point") << 2.0 << QPointF(9, 9) << QPointF(9, 9) << QRect(9, 9, 2, 2);
    QTest::newRow("1, a point") << 1.0 << QPointF(9, 9) << QPointF(9.5, 9.5) << QRect(9, 9, 1, 1);
    QTest::newRow("3, down") << 3.0 << QPointF(3, 3) << QPointF(3, 24) << QRect(3, 3, 3, 24);
    // A position a float's rounding short of a pixel's edge counts as on it.
    QTest::newRow("1.5, just short")
        << 1.5 << QPointF(4.9999, 9.9999) << QPointF(19.9999, 9.9999) << QRect(5, 10, 17, 2);
}

void tst_DevicePixels::linesCoverTheSquaresOfTheirEnds()
{
    QFETCH(qreal, ratio);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, covered);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(ratio);
    {
        QPainter p(&image);
        // The drawing's own origin, as a widget's inside a window.
        p.translate(2 / ratio, 0);
        DeviceLines(p).draw(p, Qt::red, (from - QPointF(2, 0)) / ratio,
                            (to - QPointF(2, 0)) / ratio);
    }
    QCOMPARE(drawn(image), covered);
}

void tst_DevicePixels::pointerKeepsItsFraction_data()
{
    QTest::addColumn<QPointF>("given");    // position() of the event
    QTest::addColumn<QPointF>("inWindow"); // scenePosition()
    QTest::addColumn<QPointF>("expected");
    // The receiver stands at (30, 20) in its window.
    QTest::newRow("rounded by Qt, fraction in the window")
        << QPointF(71, 33) << QPointF(100.5, 52.667) << QPointF(70.5, 32.667);
    QTest::newRow("whole pixels") << QPointF(70, 32) << QPointF(100, 52) << QPointF(70, 32);
    QTest::newRow("fraction given")
        << QPointF(70.5, 32.5) << QPointF(70.5, 32.5) << QPointF(70.5, 32.5);
    QTest::newRow("sent to the widget, scene not in the window")
        << QPointF(71, 33) << QPointF(71, 33) << QPointF(71, 33);
}

void tst_DevicePixels::pointerKeepsItsFraction()
{
    QFETCH(QPointF, given);
    QFETCH(QPointF, inWindow);
    QFETCH(QPointF, expected);
    QWidget window;
    QWidget receiver(&window);
    receiver.setGeometry(30, 20, 200, 100);
    const QMouseEvent event(QEvent::MouseMove, given, inWindow, inWindow, Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(surface::exactPosition(receiver, event), expected);
}

QTEST_MAIN(tst_DevicePixels)
#include "tst_devicepixels.moc"
