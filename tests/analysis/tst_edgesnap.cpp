#include "analysis/EdgeSnap.h"
#include "fixtures/DiscPictures.h"

#include <QTest>
#include <QtMath>
#include <algorithm>
#include <cmath>

using analysis::EdgeSearch;
using analysis::snapEnds;
using Fixtures::Disc;
using Fixtures::DiscLook;

// Lines drawn across discs whose edges are known to a fraction of a pixel.
class tst_EdgeSnap : public QObject {
    Q_OBJECT
  private slots:
    void endsLandOnTheEdgesWhereverTheHandPutThem_data();
    void endsLandOnTheEdgesWhereverTheHandPutThem();
    void endsMoveOnlyAlongTheLine();
    void noClearEdgeLeavesTheEnd_data();
    void noClearEdgeLeavesTheEnd();
    void searchNeverPassesTheMiddle();
    void aStrayStepAtOneEndDoesNotTurnTheOther();
};

namespace {

// A line through the disc's centre at `degrees`, its ends `before` and `after` pixels beyond
// the edge (negative: short of it).
QLineF across(const Disc& d, double degrees, double before, double after)
{
    const QPointF along(std::cos(qDegreesToRadians(degrees)), std::sin(qDegreesToRadians(degrees)));
    const double r = d.diameter / 2;
    return {d.centre - along * (r + before), d.centre + along * (r + after)};
}

} // namespace

void tst_EdgeSnap::endsLandOnTheEdgesWhereverTheHandPutThem_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("particle");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("noise");
    QTest::addColumn<double>("degrees");
    // Of the size, in pixels. The steepest step of a blurred disc lies inside its rim, by
    // about blur^2 / radius on the diameter.
    QTest::addColumn<double>("accuracy");

    QTest::newRow("dark 12, sharp") << 12.0 << 200 << 60 << 0.0 << 0.0 << 0.0 << 0.15;
    QTest::newRow("dark 12.6, sharp, slanted") << 12.6 << 200 << 60 << 0.0 << 0.0 << 33.0 << 0.15;
    QTest::newRow("bright 12, sharp") << 12.0 << 40 << 190 << 0.0 << 0.0 << 90.0 << 0.15;
    QTest::newRow("dark 20.3, blur 1.5") << 20.3 << 210 << 70 << 1.5 << 0.0 << 0.0 << 0.4;
    QTest::newRow("bright 30, blur 1") << 30.0 << 30 << 170 << 1.0 << 0.0 << 45.0 << 0.2;
    QTest::newRow("dark 30, blur 1, noise 6") << 30.0 << 190 << 70 << 1.0 << 6.0 << 10.0 << 0.25;
    QTest::newRow("bright 80, blur 2, noise 8") << 80.0 << 50 << 200 << 2.0 << 8.0 << 0.0 << 0.4;
    QTest::newRow("dark 80, faint, noise 3") << 80.0 << 140 << 110 << 1.0 << 3.0 << 60.0 << 0.3;
}

// Each end anywhere within 3 pixels of its edge, short of it or beyond: the same size, close
// to the disc's own diameter.
void tst_EdgeSnap::endsLandOnTheEdgesWhereverTheHandPutThem()
{
    QFETCH(double, diameter);
    QFETCH(int, background);
    QFETCH(int, particle);
    QFETCH(double, blur);
    QFETCH(double, noise);
    QFETCH(double, degrees);
    QFETCH(double, accuracy);
    const Disc disc{QPointF(100.37, 90.81), diameter};
    const QImage picture = Fixtures::discPicture(QSize(200, 180), {disc},
                                                 DiscLook{background, particle, blur, noise, 7});

    double least = 1e9, most = -1e9;
    const double offsets[] = {-3, -1.8, -0.6, 0, 0.7, 1.9, 3};
    for (double before : offsets)
        for (double after : offsets) {
            const QLineF drawn = across(disc, degrees, before, after);
            const auto snapped = snapEnds(picture, drawn);
            QVERIFY2(
                snapped.first && snapped.second,
                qPrintable(QStringLiteral("ends %1, %2 found no edge").arg(before).arg(after)));
            const double size = QLineF(*snapped.first, *snapped.second).length();
            least = std::min(least, size);
            most = std::max(most, size);
        }
    qInfo("diameter %.2f: sizes %.3f to %.3f", diameter, least, most);
    QVERIFY2(most - least <= 0.2, qPrintable(QStringLiteral("spread %1").arg(most - least)));
    QVERIFY2(std::abs(least - diameter) <= accuracy && std::abs(most - diameter) <= accuracy,
             qPrintable(QStringLiteral("%1 to %2 for %3").arg(least).arg(most).arg(diameter)));
}

void tst_EdgeSnap::endsMoveOnlyAlongTheLine()
{
    const Disc disc{QPointF(60.2, 50.6), 24};
    const QImage picture = Fixtures::discPicture(QSize(120, 100), {disc}, DiscLook{});
    const QLineF drawn = across(disc, 20, 2.5, -2);
    const auto snapped = snapEnds(picture, drawn);
    QVERIFY(snapped.first && snapped.second);
    for (QPointF end : {*snapped.first, *snapped.second}) {
        // Distance from the drawn line's own straight line.
        const QPointF d = drawn.p2() - drawn.p1(), e = end - drawn.p1();
        QVERIFY(std::abs(d.x() * e.y() - d.y() * e.x()) / drawn.length() < 1e-9);
    }
}

void tst_EdgeSnap::noClearEdgeLeavesTheEnd_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QLineF>("drawn");
    QTest::addColumn<bool>("firstSnaps");
    QTest::addColumn<bool>("secondSnaps");

    const Disc disc{QPointF(60, 50), 20};
    QTest::newRow("flat picture") << Fixtures::discPicture(QSize(120, 100), {}, DiscLook{})
                                  << QLineF(30, 50, 90, 50) << false << false;
    QTest::newRow("flat picture with noise")
        << Fixtures::discPicture(QSize(120, 100), {}, DiscLook{180, 60, 0, 10, 3})
        << QLineF(30, 50, 90, 50) << false << false;
    QTest::newRow("even shading") <<
        [] {
            QImage p(120, 100, QImage::Format_Grayscale8);
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    p.scanLine(y)[x] = uchar(80 + x / 2);
            return p;
        }() << QLineF(30, 50, 90, 50)
                                  << false << false;
    const QImage one = Fixtures::discPicture(QSize(120, 100), {disc}, DiscLook{});
    QTest::newRow("both ends far outside") << one << QLineF(35, 50, 85, 50) << false << false;
    QTest::newRow("one end far outside") << one << QLineF(48, 50, 90, 50) << true << false;
    QTest::newRow("both ends deep inside, short")
        << Fixtures::discPicture(QSize(120, 100), {Disc{QPointF(60, 50), 60}}, DiscLook{})
        << QLineF(50, 50, 70, 50) << false << false;
    QTest::newRow("a step too faint for the noise")
        << Fixtures::discPicture(QSize(120, 100), {disc}, DiscLook{180, 174, 1, 6, 5})
        << QLineF(49, 50, 71, 50) << false << false;
    QTest::newRow("a click") << one << QLineF(50, 50, 50, 50) << false << false;
}

void tst_EdgeSnap::noClearEdgeLeavesTheEnd()
{
    QFETCH(QImage, picture);
    QFETCH(QLineF, drawn);
    QFETCH(bool, firstSnaps);
    QFETCH(bool, secondSnaps);
    const auto snapped = snapEnds(picture, drawn);
    QCOMPARE(snapped.first.has_value(), firstSnaps);
    QCOMPARE(snapped.second.has_value(), secondSnaps);
}

// A short line ending just short of the far edge of a bright band: the edge is within the
// window of both ends, but past the middle for the first, so only the second end takes it.
void tst_EdgeSnap::searchNeverPassesTheMiddle()
{
    QImage picture(100, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = x < 45 ? 200 : 50;
    const auto snapped = snapEnds(picture, QLineF(40, 20, 48, 20), EdgeSearch{6, 1});
    QVERIFY(!snapped.first);
    QVERIFY(snapped.second);
    QVERIFY2(std::abs(snapped.second->x() - 45) < 0.1,
             qPrintable(QString::number(snapped.second->x())));
    // With a longer line the same edge is before the middle for the first end.
    const auto longer = snapEnds(picture, QLineF(40, 20, 60, 20), EdgeSearch{6, 1});
    QVERIFY(longer.first);
    QVERIFY(std::abs(longer.first->x() - 45) < 0.1);
}

// A neighbour's stronger step of the other kind next to one end: that end finds no edge of its
// particle's kind, and the other end still finds its own.
void tst_EdgeSnap::aStrayStepAtOneEndDoesNotTurnTheOther()
{
    const Disc disc{QPointF(60, 50), 20};
    QImage picture = Fixtures::discPicture(QSize(120, 100), {disc}, DiscLook{180, 60, 0.8});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 44; ++x)
            picture.scanLine(y)[x] = 0; // a black neighbour ending 4 pixels left of the particle
    const auto snapped = snapEnds(picture, QLineF(48, 50, 72, 50));
    QVERIFY(snapped.first && snapped.second);
    QVERIFY(std::abs(snapped.first->x() - 50) < 0.15);
    QVERIFY(std::abs(snapped.second->x() - 70) < 0.15);
}

QTEST_GUILESS_MAIN(tst_EdgeSnap)
#include "tst_edgesnap.moc"
