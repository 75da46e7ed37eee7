#include "common/TestSupport.h"
#include "surface/PictureSurface.h"

#include <QSignalSpy>
#include <QTest>

using surface::LabelControl;
using surface::LineControl;
using surface::PictureSurface;

namespace {

// 200 x 200 pixels with a scale in twips, shown so that it takes the mouse.
void showInTwips(PictureSurface& s)
{
    s.setSizeTwips(3000, 3000);
    s.setScale(0, 0, 3000, 3000);
    s.show();
}

} // namespace

class tst_Surface : public QObject {
    Q_OBJECT
  private slots:
    void upwardScaleAndSignedTextExtents();
    void mouseEventsInScaleUnits();
    void labelsTakeTheMouseOverTheirArea();
    void pressCapturesUntilRelease();
    void controlArrays();
    void persistentDrawingAndPrint();
    void stretchedPictureFromTheLoadedPicture();
};

void tst_Surface::upwardScaleAndSignedTextExtents()
{
    PictureSurface s;
    s.setSizeTwips(3975, 3735);
    QCOMPARE(s.size(), QSize(265, 249));
    s.setScale(0.5f, 110, 8, -20);
    QCOMPARE(s.toPixels(0.5f, 110), QPointF(0, 0));
    QCOMPARE(s.toPixels(8, -20), QPointF(265, 249));
    QVERIFY(s.toPixels(1, 100).y() < s.toPixels(1, 0).y()); // y grows upwards
    QVERIFY(s.textWidth(QStringLiteral("100% ")) > 0);
    QVERIFY(s.textHeight(QStringLiteral("X")) < 0);
    QVERIFY(s.textWidth(QStringLiteral("100% ")) > s.textWidth(QStringLiteral("0% ")));

    s.setScale(0, 0, 3975, 3735); // twips: positive both ways
    QVERIFY(s.textHeight(QStringLiteral("X")) > 0);
    QCOMPARE(s.toScale(QPointF(10, 20)), QPointF(150, 300));
}

void tst_Surface::mouseEventsInScaleUnits()
{
    PictureSurface s;
    showInTwips(s);
    QSignalSpy down(&s, &PictureSurface::mouseDown);
    QSignalSpy move(&s, &PictureSurface::mouseMove);
    QSignalSpy up(&s, &PictureSurface::mouseUp);
    TestSupport::leftDrag(&s, QPoint(10, 20), QPoint(30, 40), 2);
    QCOMPARE(down.size(), 1);
    QCOMPARE(down[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(down[0][2].toFloat(), 150.0f);
    QCOMPARE(down[0][3].toFloat(), 300.0f);
    QCOMPARE(move.size(), 2);
    QCOMPARE(move.last()[0].value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(move.last()[2].toFloat(), 450.0f);
    QCOMPARE(up.size(), 1);
    QCOMPARE(up[0][3].toFloat(), 600.0f);
}

void tst_Surface::labelsTakeTheMouseOverTheirArea()
{
    PictureSurface s;
    showInTwips(s);
    const int labels = s.addLabelArray(LabelControl{});
    s.createLabel(labels, 7);
    LabelControl l = s.label(labels, 7);
    l.caption = QStringLiteral("7");
    l.left = 600; // pixel 40
    l.top = 600;
    l.visible = true;
    s.setLabel(labels, 7, l);
    QVERIFY(s.labelSize(labels, 7).width() > 0);

    QSignalSpy down(&s, &PictureSurface::mouseDown);
    QSignalSpy labelDown(&s, &PictureSurface::labelMouseDown);
    QTest::mouseClick(&s, Qt::RightButton, Qt::NoModifier, QPoint(42, 43));
    QCOMPARE(labelDown.size(), 1);
    QCOMPARE(labelDown[0][1].toInt(), 7);
    QCOMPARE(labelDown[0][2].value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(down.size(), 0);

    // The label follows a new position and a new scale (a zoom).
    s.setLabelPosition(labels, 7, 1500, 1500); // pixel 100
    QTest::mouseClick(&s, Qt::RightButton, Qt::NoModifier, QPoint(42, 43));
    QCOMPARE(labelDown.size(), 1);
    QCOMPARE(down.size(), 1);
    s.setSizeTwips(6000, 6000);
    s.setScale(0, 0, 3000, 3000); // two pixels a former pixel: the label is now at 200
    QTest::mouseClick(&s, Qt::RightButton, Qt::NoModifier, QPoint(202, 203));
    QCOMPARE(labelDown.size(), 2);
    QTest::mouseClick(&s, Qt::RightButton, Qt::NoModifier, QPoint(102, 103));
    QCOMPARE(down.size(), 2);

    // A hidden label takes nothing.
    l.visible = false;
    s.setLabel(labels, 7, l);
    QTest::mouseClick(&s, Qt::LeftButton, Qt::NoModifier, QPoint(202, 203));
    QCOMPARE(down.size(), 3);
    QCOMPARE(labelDown.size(), 2);
}

void tst_Surface::pressCapturesUntilRelease()
{
    PictureSurface s;
    showInTwips(s);
    const int labels = s.addLabelArray(LabelControl{});
    s.createLabel(labels, 1);
    s.setLabel(labels, 1, LabelControl{600, 600, QStringLiteral("1"), 0, true, {}});
    QSignalSpy move(&s, &PictureSurface::mouseMove);
    QSignalSpy labelMove(&s, &PictureSurface::labelMouseMove);
    // A drag that starts on the surface stays with the surface over a label.
    TestSupport::leftDrag(&s, QPoint(5, 5), QPoint(42, 43), 3);
    QCOMPARE(labelMove.size(), 0);
    QCOMPARE(move.size(), 3);
    // Hovering a label goes to the label.
    TestSupport::moveHeld(&s, QPoint(42, 43), Qt::NoButton);
    QCOMPARE(labelMove.size(), 1);
}

void tst_Surface::controlArrays()
{
    PictureSurface s;
    const int lines = s.addLineArray(LineControl{1, 2, 3, 4, 0xFF0000, false});
    QCOMPARE(s.highestLineIndex(lines), 0);
    s.createLine(lines, 3);
    QCOMPARE(s.line(lines, 3).borderColor, 0xFF0000);
    QVERIFY(!s.line(lines, 3).visible);
    QCOMPARE(s.line(lines, 3).x2, 3.0f);
    QCOMPARE(s.highestLineIndex(lines), 3);
    QVERIFY(!s.hasLine(lines, 2));
    QVERIFY_THROWS_EXCEPTION(surface::MissingControl, s.line(lines, 2));
    QVERIFY_THROWS_EXCEPTION(surface::MissingControl, s.setLineEnds(lines, 2, 0, 0, 1, 1));
    s.createLine(lines, 5);
    s.destroyLine(lines, 5);
    QCOMPARE(s.highestLineIndex(lines), 3);
    s.destroyLine(lines, 3);
    QCOMPARE(s.highestLineIndex(lines), 0);
    QCOMPARE(s.lineCount(lines), 1);
}

void tst_Surface::persistentDrawingAndPrint()
{
    PictureSurface s;
    s.setBackgroundRole(QPalette::Base);
    s.setSizeTwips(1500, 1500); // 100 x 100 pixels
    s.setScale(0, 100, 100, 0);
    s.setForeColor(0x0000FF);
    s.drawLine(10, 50, 90, 50);
    const QImage image = s.image();
    QCOMPARE(image.size(), QSize(100, 100));
    QCOMPARE(image.pixelColor(50, 50), QColor(Qt::red));
    QCOMPARE(image.pixelColor(50, 20), s.palette().color(QPalette::Base));

    s.setCurrentX(10);
    s.setCurrentY(90);
    s.setForeColor(0);
    s.printNumber(2.5f);
    // The position moves to the next line: down on the screen, so lower on an upward scale.
    QCOMPARE(s.currentX(), 0.0f);
    QVERIFY(s.currentY() < 90);
    bool inked = false;
    const QImage printed = s.image();
    for (int x = 10; x < 40 && !inked; ++x)
        for (int y = 10; y < 25 && !inked; ++y)
            inked = printed.pixelColor(x, y) == QColor(Qt::black);
    QVERIFY(inked);
}

void tst_Surface::stretchedPictureFromTheLoadedPicture()
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixelColor(3, 1, Qt::blue);
    PictureSurface s;
    s.setSizeTwips(2 * 4 * 15, 2 * 2 * 15);
    s.setScale(0, 0, s.widthTwips(), s.heightTwips());
    s.paintPicture(picture, 0, 0, s.widthTwips(), s.heightTwips(), 0, 0, 60, 30);
    const QImage shown = s.image();
    QCOMPARE(shown.size(), QSize(8, 4));
    QCOMPARE(shown.pixelColor(7, 3), QColor(Qt::blue));
    QCOMPARE(shown.pixelColor(6, 2), QColor(Qt::blue));
    QCOMPARE(shown.pixelColor(5, 3), QColor(Qt::white));
}

QTEST_MAIN(tst_Surface)
#include "tst_surface.moc"
