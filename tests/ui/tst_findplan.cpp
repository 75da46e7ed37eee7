/*
 * Checks, without any window, the rules that turn analysed particles into rows to record: the
 * conversion between picture pixels, surface units and true sizes, the test for particles already
 * recorded, the fate given to each particle, the set of found numbers and the memory estimate.
 * Particles are built by hand with simple coordinates, so each expected value can be worked out on
 * paper. The conversion comes first because the plan takes its lines and sizes from it.
 */
#include "core/FoundParticles.h"
#include "ui/FindPlan.h"

#include <QTest>

using analysis::FoundParticle;
using analysis::LeftOut;
using FindPlan::Fate;

namespace {

// An upright square whose size line runs level through the centre from side to side. The line is
// as long as sizePx, so size and line agree.
FoundParticle square(QPointF centre, double side, LeftOut leftOut = LeftOut::No)
{
    FoundParticle p;
    const QPointF half(side / 2, side / 2);
    p.outline = QPolygonF(QRectF(centre - half, centre + half));
    p.centroid = centre;
    p.sizePx = side;
    p.sizeLine = QLineF(centre.x() - side / 2, centre.y(), centre.x() + side / 2, centre.y());
    p.leftOut = leftOut;
    return p;
}

// A C shape open to the right: its centre lies outside it.
FoundParticle crescent()
{
    // The spine covers x 0 to 8 and the bay x 8 to 30 between y 8 and 22. The centroid lies in the
    // bay, so being inside the outline is not enough to recognise this particle.
    FoundParticle p;
    p.outline = QPolygonF({{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 22}, {30, 22}, {30, 30}, {0, 30}});
    p.centroid = {12, 15};
    p.sizePx = 30;
    p.sizeLine = QLineF(15, 0, 15, 30); // middle (15, 15), outside the outline
    return p;
}

} // namespace

// Lets Qt Test keep a particle in a data column and fetch it again. It has to stand outside any
// namespace.
Q_DECLARE_METATYPE(analysis::FoundParticle)

class tst_FindPlan : public QObject {
    Q_OBJECT
  private slots:
    void sizesAsADragRecordsThem_data();
    void sizesAsADragRecordsThem();
    void pixelsAndTrueLengths();
    void alreadyRecorded_data();
    void alreadyRecorded();
    void planCountsEveryFate();
    void foundNumbers();
    void memory_data();
    void memory();
};

// The line from (10, 10) to (13, 14) is 5 pixels long, the 3-4-5 triangle. At 15 units a pixel
// that is 75 units, half of the ruler's 150, so 50 of its 100 um. In the last row 150.004 becomes
// "150.00" and gives exactly 100.
void tst_FindPlan::sizesAsADragRecordsThem_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QLineF>("pixels");
    QTest::addColumn<QLineF>("units");
    QTest::addColumn<float>("size");
    // 200 px wide picture; ruler 150 units = 100 um at zoom 1 (so 10 px = 100 um ... ).
    QTest::newRow("zoom 1") << 1.0 << QLineF(10, 10, 13, 14) << QLineF(150, 150, 195, 210) << 50.0f;
    // At zoom 2 the same line is twice as long in units, and so is the ruler.
    QTest::newRow("zoom 2") << 2.0 << QLineF(10, 10, 13, 14) << QLineF(300, 300, 390, 420) << 50.0f;
    // The size comes from the two-decimal text of the length: 0.004 units are dropped.
    QTest::newRow("rounded length")
        << 1.0 << QLineF(0, 0, 10.0002667, 0) << QLineF(0, 0, 150.004, 0) << 100.0f;
}

void tst_FindPlan::sizesAsADragRecordsThem()
{
    QFETCH(double, zoom);
    QFETCH(QLineF, pixels);
    QFETCH(QLineF, units);
    QFETCH(float, size);
    // The arguments are the picture in pixels, the surface in units, the ruler's true length and
    // its extent in units. Zoom multiplies both the surface and the extent, so it cancels out of
    // the true size.
    const FindPlan::PixelScale scale(QSizeF(200, 100), QSizeF(3000 * zoom, 1500 * zoom), 100.0f,
                                     float(150 * zoom));
    const QLineF got = scale.toSurface(pixels);
    QVERIFY(std::abs(got.x1() - units.x1()) < 1e-3 && std::abs(got.y2() - units.y2()) < 1e-3);
    // Single precision, as a mouse event brings a drag's ends.
    QVERIFY(got.x2() == double(float(got.x2())) && got.y1() == double(float(got.y1())));
    QCOMPARE(scale.trueSize(pixels), size);
    // Going to the surface and back must return the same pixel, as recorded markers are compared
    // with particles in picture pixels.
    QCOMPARE(scale.toPicture(scale.toSurface(QPointF(7, 9))), QPointF(7, 9));
}

void tst_FindPlan::pixelsAndTrueLengths()
{
    const FindPlan::PixelScale scale(QSizeF(200, 100), QSizeF(3000, 1500), 100.0f, 150.0f);
    // 3 pixels are 45 units, and 45 / 150 * 100 is 30; pixelsFor() goes the other way.
    QCOMPARE(scale.trueLength(3), 30.0);
    QCOMPARE(scale.pixelsFor(30), 3.0);
    QCOMPARE(FindPlan::PixelScale().pixelsFor(5), 0.0); // no ruler length: no size at all
}

void tst_FindPlan::alreadyRecorded_data()
{
    QTest::addColumn<FoundParticle>("particle");
    QTest::addColumn<QList<QPointF>>("middles");
    QTest::addColumn<bool>("already");
    // Covers 40 to 60 both ways. The drag's middle (44, 57) is inside, though well off the centre,
    // while (62, 50) is just outside and must not count.
    const FoundParticle p = square({50, 50}, 20);
    QTest::newRow("no markers") << p << QList<QPointF>{} << false;
    QTest::newRow("a drag across it") << p << QList<QPointF>{{44, 57}} << true;
    QTest::newRow("a marker beside it") << p << QList<QPointF>{{62, 50}, {20, 20}} << false;
    QTest::newRow("its own line again") << crescent() << QList<QPointF>{{15.5, 15}} << true;
    QTest::newRow("inside the crescent's bay, off its line")
        << crescent() << QList<QPointF>{{26, 15}} << false;
    QTest::newRow("on the crescent's arm") << crescent() << QList<QPointF>{{2, 15}} << true;
    QTest::newRow("small particle, within 2 px")
        << square({10, 10}, 3) << QList<QPointF>{{11.9, 10}} << true;
}

// A particle counts as recorded when a marker's middle lies in its outline or close to its own
// size line. The crescent needs the second rule: (15.5, 15) is outside the outline but half a
// pixel from the middle of its line, whereas (26, 15) is 11 pixels away.
void tst_FindPlan::alreadyRecorded()
{
    QFETCH(FoundParticle, particle);
    QFETCH(QList<QPointF>, middles);
    QFETCH(bool, already);
    // The middles are handed over in ascending x, so the data rows may list them in any order.
    std::vector<QPointF> sorted(middles.begin(), middles.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    QCOMPARE(FindPlan::alreadyRecorded(particle, sorted), already);
}

void tst_FindPlan::planCountsEveryFate()
{
    analysis::FindResult result;
    result.particles = {square({20, 20}, 10),
                        square({60, 20}, 20),
                        square({20, 60}, 10),
                        square({0, 60}, 10, LeftOut::CutByEdge),
                        square({90, 90}, 2, LeftOut::TooSmall),
                        square({90, 10}, 2, LeftOut::TooSmall),
                        square({50, 95}, 8, LeftOut::InDataBar)};
    // 15 units a pixel and 150 units for a true length of 10 make one pixel one true unit, so the
    // sizes below equal the sides of the squares.
    const FindPlan::PixelScale scale(QSizeF(100, 100), QSizeF(1500, 1500), 10.0f, 150.0f);
    // The recorded middle is given in picture pixels. (21, 61) falls in the third square, which
    // covers 15 to 25 by 55 to 65.
    const FindPlan::Plan plan = FindPlan::make(result, {{21, 61}}, scale);
    // There is one fate for each particle, in the order of the result. The lines and sizes to
    // record hold only those marked Record, so their indexes can differ from the particle's.
    QCOMPARE(plan.fates,
             (std::vector<Fate>{Fate::Record, Fate::Record, Fate::AlreadyRecorded, Fate::LeftOut,
                                Fate::LeftOut, Fate::LeftOut, Fate::LeftOut}));
    QCOMPARE(plan.toRecord.size(), std::size_t(2));
    // The second square spans x 50 to 70 at y 20; times 15 that is 750 to 1050 at 300.
    QCOMPARE(plan.toRecord[1], QLineF(750, 300, 1050, 300));
    QCOMPARE(plan.sizes, (std::vector<float>{10.0f, 20.0f}));
    // The mean of 10 and 20. The particle already recorded, also 10, has no part in it.
    QCOMPARE(plan.meanSize, 15.0);
    QCOMPARE(plan.alreadyRecorded, 1);
    // The counts are indexed by the reason's enum value, and a reason that did not occur stays at
    // 0.
    QCOMPARE(plan.leftOut[std::size_t(LeftOut::CutByEdge)], 1);
    QCOMPARE(plan.leftOut[std::size_t(LeftOut::TooSmall)], 2);
    QCOMPARE(plan.leftOut[std::size_t(LeftOut::InDataBar)], 1);
    QCOMPARE(plan.leftOut[std::size_t(LeftOut::TooLarge)], 0);
}

void tst_FindPlan::foundNumbers()
{
    FoundParticles found;
    QVERIFY(found.empty());
    // Numbers come back sorted and without the repeated 3, whatever order they were given in.
    found.replace({7, 3, 5, 3});
    QCOMPARE(found.numbers(), (std::vector<qint16>{3, 5, 7}));
    found.forget(5);
    found.forget(6); // never found: nothing happens
    QCOMPARE(found.numbers(), (std::vector<qint16>{3, 7}));
    QVERIFY(found.contains(7) && !found.contains(5));
    // The new set takes the place of 3 and 7 instead of joining them. 32767 is the largest value a
    // qint16 can hold.
    found.replace({32767});
    QCOMPARE(found.numbers(), (std::vector<qint16>{32767}));
    found.clear();
    QVERIFY(found.empty());
}

void tst_FindPlan::memory_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("fits");
    // Widened before the shift so that 8 * gib, which is 2 to the power 33, does not overflow 32
    // bits.
    const qint64 gib = qint64(1) << 30;
    // -1 means the free memory is not known, and then the search is allowed even for the largest
    // picture here. Otherwise 16384 squared is 2 to the power 28 pixels: 1 GiB gives each 4 bytes,
    // which is too little, and 8 GiB gives 32, which is enough.
    QTest::newRow("unknown") << QSize(16384, 16384) << qint64(-1) << true;
    QTest::newRow("2048 in 1 GiB") << QSize(2048, 2048) << gib << true;
    QTest::newRow("16384 in 1 GiB") << QSize(16384, 16384) << gib << false;
    QTest::newRow("16384 in 8 GiB") << QSize(16384, 16384) << 8 * gib << true;
}

void tst_FindPlan::memory()
{
    QFETCH(QSize, pixels);
    QFETCH(qint64, available);
    QFETCH(bool, fits);
    QCOMPARE(FindPlan::fitsInMemory(pixels, available), fits);
}

QTEST_MAIN(tst_FindPlan)
#include "tst_findplan.moc"
