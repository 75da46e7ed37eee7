#include "core/BarScale.h"
#include "core/Zoom.h"

#include <QTest>

#include <cmath>

// The printed length as the scale dialog takes it, and the ruler over a found bar.
class tst_BarScale : public QObject {
    Q_OBJECT
  private slots:
    void dialogLength_data();
    void dialogLength();
    void rulerKeepsTheFractionAtEveryZoom_data();
    void rulerKeepsTheFractionAtEveryZoom();
};

void tst_BarScale::dialogLength_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<QString>("text"); // empty: nothing fits
    QTest::addColumn<QString>("unit");
    QTest::newRow("500 nm") << 500.0 << -9 << "500"
                            << "nm";
    QTest::newRow("0.5 um to nm") << 0.5 << -6 << "500"
                                  << "nm";
    QTest::newRow("0.25 um to nm") << 0.25 << -6 << "250"
                                   << "nm";
    QTest::newRow("2 um") << 2.0 << -6 << "2"
                          << "um";
    QTest::newRow("1.25 um fits") << 1.25 << -6 << "1.25"
                                  << "um";
    QTest::newRow("1 mm") << 1.0 << -3 << "1"
                          << "mm";
    QTest::newRow("0.2 mm to um") << 0.2 << -3 << "200"
                                  << "um";
    QTest::newRow("5 mm") << 5.0 << -3 << "5"
                          << "mm";
    QTest::newRow("0.5 nm stays nm") << 0.5 << -9 << "0.5"
                                     << "nm";
    QTest::newRow("2000 nm fits") << 2000.0 << -9 << "2000"
                                  << "nm";
    QTest::newRow("10000 nm to um") << 10000.0 << -9 << "10"
                                    << "um";
    QTest::newRow("12.5 nm") << 12.5 << -9 << "12.5"
                             << "nm";
    QTest::newRow("500 pm to nm") << 500.0 << -12 << "0.5"
                                  << "nm";
    QTest::newRow("5 Å to nm") << 5.0 << -10 << "0.5"
                               << "nm";
    QTest::newRow("20 Å to nm") << 20.0 << -10 << "2"
                                << "nm";
    QTest::newRow("0.125 um: 125 nm") << 0.125 << -6 << "125"
                                      << "nm";
    QTest::newRow("12.345 nm fits nowhere") << 12.345 << -9 << ""
                                            << "";
    QTest::newRow("zero") << 0.0 << -9 << ""
                          << "";
}

void tst_BarScale::dialogLength()
{
    QFETCH(double, value);
    QFETCH(int, exponent);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    const auto length = BarScale::dialogLength(value, exponent);
    QCOMPARE(length.has_value(), !text.isEmpty());
    if (length) {
        QCOMPARE(length->text, text);
        QCOMPARE(length->unit, unit);
    }
}

void tst_BarScale::rulerKeepsTheFractionAtEveryZoom_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<int>("side");
    QTest::newRow("small picture") << 12.3456 << 100.9876 << 512;
    QTest::newRow("4096 wide") << 3001.371 << 3790.113 << 4096;
    QTest::newRow("8192 wide") << 7000.5 << 8100.26 << 8192;
}

void tst_BarScale::rulerKeepsTheFractionAtEveryZoom()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(int, side);
    const BarScale::Line line = BarScale::lineFor(left, right, 30.5, side);
    const double extent = (double(line.x2) - line.x1) / 15;
    QVERIFY2(std::abs(extent - (right - left)) < 0.01, qPrintable(QString::number(extent)));
    // Every zoom and back: the ends come back exactly, and at each zoom they are the ends at
    // zoom 1 times the factor.
    float x1 = line.x1, x2 = line.x2, zoom = 1;
    for (float to : {3.0f, 0.25f, 2.75f, 0.75f, 1.25f, 2.0f, 0.5f, 1.0f}) {
        x1 = Zoom::rescale(x1, to, zoom);
        x2 = Zoom::rescale(x2, to, zoom);
        zoom = to;
        QCOMPARE(double(x1), double(line.x1) * zoom);
        QCOMPARE(double(x2), double(line.x2) * zoom);
    }
}

QTEST_MAIN(tst_BarScale)
#include "tst_barscale.moc"
