#include "common/TestSupport.h"
#include "core/Module1.h"
#include "fixtures/DiscPictures.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/HelpPages.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>

using Fixtures::Disc;
using Fixtures::DiscLook;

// Measuring drags with Snap ends to edges, through the real menu, window and record. The
// ruler is 100 picture pixels set to 100 nm, so a size text reads in picture pixels.
class tst_SnapToEdges : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void commandFollowsThePicture();
    void dragsRecordTheParticlesSize_data();
    void dragsRecordTheParticlesSize();
    void gestureLineShowsTheSnappedEnds();
    void noEdgeInTheWindowKeepsTheDrag();
    void snappingOffRecordsTheDragAsDrawn();
    void rulerIsNeverSnapped();
    void helpPagesDescribeIt();

  private:
    void open(bool bright);
    void calibrate();
    void zoomTo(float zoom);
    // A drag across `disc` through its centre at `degrees`, each end `before` and `after`
    // picture pixels beyond its edge; the size recorded for it.
    double measureAcross(const Disc& disc, double degrees, double before, double after);
    void deleteLast();
    QPoint onScreen(QPointF picturePoint) const;
    surface::PictureSurface* pic() const { return m_frame->picWindow()->pic; }
    platform::ListView* records() const { return m_frame->counting()->lstview; }

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    QTemporaryDir m_dir;
};

namespace {

// Their centres lie on rows of screen pixels at every zoom, so that a drag across can pass
// through the centre: at zoom 0.25 a screen pixel spans 4 picture pixels, and a chord beside
// the centre is shorter whatever its ends do.
const std::vector<Disc> kDiscs = {Disc{QPointF(60.4, 60), 12}, Disc{QPointF(140.2, 72), 30},
                                  Disc{QPointF(250.7, 88), 56}};

} // namespace

void tst_SnapToEdges::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
}

void tst_SnapToEdges::cleanup() { m_run.reset(); }

void tst_SnapToEdges::open(bool bright)
{
    const DiscLook look =
        bright ? DiscLook{35, 185, 1.0, 3.0, 11} : DiscLook{205, 70, 1.0, 3.0, 12};
    const QString file = m_dir.filePath(bright ? "bright.png" : "dark.png");
    QVERIFY(Fixtures::discPicture(QSize(320, 240), kDiscs, look).save(file));
    m_run->seams.openAnswers << file;
    m_frame->menuOpen->trigger();
    QVERIFY(m_frame->picWindow());
    QVERIFY(QTest::qWaitForWindowExposed(pic()));
}

void tst_SnapToEdges::calibrate()
{
    TestSupport::leftDrag(pic(), QPoint(20, 220), QPoint(120, 220));
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtRulerLen"), "100");
        auto* units = dialog->findChild<QComboBox*>("cmbRulerUnit");
        units->setCurrentIndex(units->findText("nm"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
}

void tst_SnapToEdges::zoomTo(float zoom)
{
    while (Module1::sngZoom < zoom)
        m_frame->menuZoomOut->trigger();
    while (Module1::sngZoom > zoom)
        m_frame->menuZoomIn->trigger();
    QCOMPARE(Module1::sngZoom, zoom);
}

QPoint tst_SnapToEdges::onScreen(QPointF picturePoint) const
{
    return (picturePoint * double(Module1::sngZoom)).toPoint();
}

double tst_SnapToEdges::measureAcross(const Disc& disc, double degrees, double before, double after)
{
    const double a = qDegreesToRadians(degrees);
    const QPointF along(std::cos(a), std::sin(a));
    const double r = disc.diameter / 2;
    const int rows = records()->count();
    TestSupport::leftDrag(pic(), onScreen(disc.centre - along * (r + before)),
                          onScreen(disc.centre + along * (r + after)));
    if (records()->count() != rows + 1)
        return -1;
    return records()->subItem(records()->count(), 1).toDouble();
}

// Takes the last particle back with the particle menu's command, so that its label does not
// cover the next drag's start on a small particle.
void tst_SnapToEdges::deleteLast()
{
    Module1::intSelPart = qint16(records()->text(records()->count()).toInt());
    m_frame->menuDel->trigger();
}

void tst_SnapToEdges::commandFollowsThePicture()
{
    QAction* snap = m_frame->menuSnapToEdges;
    QVERIFY(snap->isCheckable());
    QVERIFY(!snap->isChecked());
    QVERIFY(!snap->isEnabled());
    open(false);
    QVERIFY(snap->isEnabled());
    QVERIFY(!snap->isChecked());
    snap->trigger();
    QVERIFY(snap->isChecked());
    m_frame->menuClose->trigger();
    QVERIFY(!snap->isEnabled());
}

void tst_SnapToEdges::dragsRecordTheParticlesSize_data()
{
    QTest::addColumn<bool>("bright");
    QTest::addColumn<float>("zoom");
    for (bool bright : {false, true})
        for (float zoom : {0.25f, 1.0f, 3.0f})
            QTest::addRow("%s, zoom %.2f", bright ? "bright on dark" : "dark on bright", zoom)
                << bright << zoom;
}

// Every disc crossed by drags whose ends fall short of or beyond its edges by up to 3 pixels:
// one size for each, within 0.2 pixel, close to its true diameter.
void tst_SnapToEdges::dragsRecordTheParticlesSize()
{
    QFETCH(bool, bright);
    QFETCH(float, zoom);
    open(bright);
    calibrate();
    m_frame->menuSnapToEdges->trigger();
    zoomTo(zoom);
    const double misses[][2] = {{0, 0}, {-3, -3}, {3, 3}, {-3, 3}, {3, -2}, {1.5, -1}};
    for (const Disc& disc : kDiscs) {
        double least = 1e9, most = -1e9;
        for (const auto& miss : misses) {
            const double size = measureAcross(disc, 0, miss[0], miss[1]);
            QVERIFY2(size > 0, "nothing recorded");
            deleteLast();
            least = std::min(least, size);
            most = std::max(most, size);
        }
        qInfo("zoom %.2f, diameter %.1f: %.2f to %.2f", zoom, disc.diameter, least, most);
        QVERIFY2(most - least <= 0.2, qPrintable(QStringLiteral("%1 to %2").arg(least).arg(most)));
        QVERIFY2(
            std::abs(least - disc.diameter) <= 0.4 && std::abs(most - disc.diameter) <= 0.4,
            qPrintable(QStringLiteral("%1 to %2 for %3").arg(least).arg(most).arg(disc.diameter)));
    }
    // Marker, label and row as for any drag.
    QCOMPARE(records()->count(), 0);
    QVERIFY(measureAcross(kDiscs[2], 0, 2, 2) > 0);
    QCOMPARE(records()->count(), 1);
    QCOMPARE(records()->text(1), QStringLiteral("1"));
    QVERIFY(pic()->line(m_frame->picWindow()->lnePart, 1).visible);
    QVERIFY(pic()->label(m_frame->picWindow()->lblPart, 1).visible);
}

void tst_SnapToEdges::gestureLineShowsTheSnappedEnds()
{
    open(false);
    calibrate();
    m_frame->menuSnapToEdges->trigger();
    const Disc& disc = kDiscs[1];
    const QPoint from = onScreen(disc.centre - QPointF(disc.diameter / 2 - 2, 0));
    const QPoint to = onScreen(disc.centre + QPointF(disc.diameter / 2 + 2, 0));
    QTest::mousePress(pic(), Qt::LeftButton, Qt::NoModifier, from);
    TestSupport::moveHeld(pic(), to, Qt::LeftButton);
    const auto& gesture = pic()->line(m_frame->picWindow()->lneTest, 0);
    QVERIFY(gesture.visible);
    const QPointF start = pic()->toPicture(gesture.x1, gesture.y1);
    const QPointF end = pic()->toPicture(gesture.x2, gesture.y2);
    QVERIFY2(std::abs(start.x() - (disc.centre.x() - disc.diameter / 2)) < 0.3,
             qPrintable(QString::number(start.x())));
    QVERIFY2(std::abs(end.x() - (disc.centre.x() + disc.diameter / 2)) < 0.3,
             qPrintable(QString::number(end.x())));
    QTest::mouseRelease(pic(), Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!pic()->line(m_frame->picWindow()->lneTest, 0).visible);
    const auto& marker = pic()->line(m_frame->picWindow()->lnePart, 1);
    QCOMPARE(marker.x1, gesture.x1);
    QCOMPARE(marker.x2, gesture.x2);
}

// Ends far out in the background: the drag is recorded as drawn, at every zoom.
void tst_SnapToEdges::noEdgeInTheWindowKeepsTheDrag()
{
    open(true);
    calibrate();
    m_frame->menuSnapToEdges->trigger();
    TestSupport::leftDrag(pic(), QPoint(150, 150), QPoint(190, 180));
    QCOMPARE(records()->subItem(1, 1), QStringLiteral("50.00"));
    zoomTo(3);
    TestSupport::leftDrag(pic(), QPoint(450, 450), QPoint(570, 540));
    QCOMPARE(records()->subItem(2, 1), QStringLiteral("50.00"));
}

void tst_SnapToEdges::snappingOffRecordsTheDragAsDrawn()
{
    open(false);
    calibrate();
    const Disc& disc = kDiscs[1];
    TestSupport::leftDrag(pic(), QPoint(126, 71), QPoint(156, 71));
    QCOMPARE(records()->subItem(1, 1), QStringLiteral("30.00"));
    m_frame->menuSnapToEdges->trigger();
    m_frame->menuSnapToEdges->trigger(); // on and off again
    TestSupport::leftDrag(pic(), onScreen(disc.centre - QPointF(13, 0)),
                          onScreen(disc.centre + QPointF(16, 0)));
    QCOMPARE(records()->subItem(2, 1), QStringLiteral("29.00"));
}

void tst_SnapToEdges::rulerIsNeverSnapped()
{
    open(false);
    m_frame->menuSnapToEdges->trigger();
    // Across the middle disc: snapping would pull the ruler's ends onto its edges.
    TestSupport::leftDrag(pic(), QPoint(127, 71), QPoint(153, 71));
    const auto& ruler = pic()->line(m_frame->picWindow()->lneMeasure, 0);
    QCOMPARE(ruler.x1, 127.0f * 15);
    QCOMPARE(ruler.x2, 153.0f * 15);
}

void tst_SnapToEdges::helpPagesDescribeIt()
{
    QVERIFY(HelpPages::howToUseChinese().contains(QStringLiteral("端点吸附到边缘")));
    QVERIFY(HelpPages::howToUseEnglish().contains(QStringLiteral("Snap ends to edges")));
}

QTEST_MAIN(tst_SnapToEdges)
#include "tst_snaptoedges.moc"
