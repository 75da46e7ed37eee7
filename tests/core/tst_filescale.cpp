#include "core/FileScale.h"
#include "core/Measurement.h"
#include "core/NumberText.h"
#include "core/Zoom.h"

#include <QTest>
#include <cmath>

// The scale an instrument file states, set as a ruler: the unit chosen, and sizes that come out
// as the pixel size times the pixels dragged, at every zoom.
class tst_FileScale : public QObject {
    Q_OBJECT
  private slots:
    void unitFollowsTheFieldOfView_data();
    void unitFollowsTheFieldOfView();
    void dragOfNPixelsGivesNTimesThePixelSize_data();
    void dragOfNPixelsGivesNTimesThePixelSize();
    void rulerStandsAtTheLowerLeftNearARoundLength();
};

void tst_FileScale::unitFollowsTheFieldOfView_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("unit");
    // A TEM picture 2 nm across: nothing below nm is offered.
    QTest::newRow("2 nm field") << 2e-12 << 1024 << "nm";
    QTest::newRow("1 um field, 1 nm pixels") << 1e-9 << 1024 << "nm";
    // A bar of 2 um reads in um, but 10 nm pixels need nm for two decimals to resolve them.
    QTest::newRow("10 um field, 10 nm pixels") << 9.765625e-9 << 1024 << "nm";
    QTest::newRow("100 um field") << 1e-7 << 1000 << "um";
    QTest::newRow("SEM 2.615 nm pixels, 1024 wide") << 2.615e-9 << 1024 << "nm";
    QTest::newRow("1 mm field") << 1e-6 << 1000 << "um";
    QTest::newRow("50 mm field") << 5e-5 << 1000 << "mm";
    QTest::newRow("2 m field") << 2e-3 << 1000 << "mm";
}

void tst_FileScale::unitFollowsTheFieldOfView()
{
    QFETCH(double, metres);
    QFETCH(int, width);
    QFETCH(QString, unit);
    QCOMPARE(FileScale::unitFor(metres, width), unit);
}

void tst_FileScale::dragOfNPixelsGivesNTimesThePixelSize_data()
{
    QTest::addColumn<double>("pixelSize");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("Zeiss 2.615 nm") << 2.615 << -9 << 1024 << 768;
    QTest::newRow("FEI metres") << 4.8828125e-9 << 0 << 1536 << 1103;
    QTest::newRow("DM 0.0123 nm") << 0.0123 << -9 << 4096 << 4096;
    QTest::newRow("angstrom") << 1.7 << -10 << 2048 << 2048;
    QTest::newRow("pm") << 35.5 << -12 << 512 << 512;
    QTest::newRow("ImageJ micron") << 0.0645 << -6 << 68 << 68;
    QTest::newRow("um field") << 0.123456789 << -6 << 3000 << 2000;
    QTest::newRow("mm") << 0.0213 << -3 << 5000 << 3000;
    QTest::newRow("cm") << 0.00071 << -2 << 800 << 600;
}

void tst_FileScale::dragOfNPixelsGivesNTimesThePixelSize()
{
    QFETCH(double, pixelSize);
    QFETCH(int, exponent);
    QFETCH(int, width);
    QFETCH(int, height);
    const FileScale::Setting s = FileScale::settingFor(pixelSize, exponent, width, height);
    const int shift = exponent - (s.unit == "nm" ? -9 : s.unit == "um" ? -6 : -3);
    const double inUnit =
        shift >= 0 ? pixelSize * std::pow(10.0, shift) : pixelSize / std::pow(10.0, -shift);
    QCOMPARE(s.pixelSize, inUnit);
    int wrong = 0;
    for (float zoom : {1.0f, 0.5f, 3.0f, 0.25f, 2.75f}) {
        // The ruler followed the zoom as every line does: step by step from 1.
        float x1 = s.x1, x2 = s.x2;
        float at = 1;
        for (float z = 1; z != zoom; z += zoom > 1 ? 0.25f : -0.25f) {
            const float next = z + (zoom > 1 ? 0.25f : -0.25f);
            x1 = Zoom::rescale(x1, next, z);
            x2 = Zoom::rescale(x2, next, z);
            at = next;
        }
        QCOMPARE(at, zoom);
        const float extent = Measurement::rulerExtent(x1, x2);
        QCOMPARE(double(extent), double(zoom) * (double(s.x2) - double(s.x1)));
        for (int n = 1; n <= width; n += (n < 50 ? 1 : 7)) {
            // A horizontal drag of n pixels at this zoom, in surface units.
            const float length = Measurement::gestureLength(0, 0, float(15.0 * zoom * n), 0);
            const float size =
                Measurement::trueSize(NumberText::fixed2(length), s.rulerLength, extent);
            const QString expected = NumberText::fixed2(float(n * inUnit));
            if (NumberText::fixed2(size) != expected && ++wrong < 5)
                qWarning() << "zoom" << zoom << "n" << n << NumberText::fixed2(size) << expected;
        }
    }
    QCOMPARE(wrong, 0);
}

void tst_FileScale::rulerStandsAtTheLowerLeftNearARoundLength()
{
    const FileScale::Setting s = FileScale::settingFor(2.615, -9, 1024, 768);
    QCOMPARE(s.unit, QStringLiteral("nm"));
    QCOMPARE(s.barLength, 500.0); // a fifth of 2678 nm, rounded down to 1, 2 or 5
    QVERIFY(std::abs(s.rulerLength - 500) < 500 * 0.02);
    QVERIFY(s.x1 > 0 && s.x1 < 1024 * 15 * 0.1);
    QVERIFY(s.y > 768 * 15 * 0.9 && s.y < 768 * 15);
    const double perPixel = double(s.rulerLength) / (double(s.x2) - double(s.x1)) * 15;
    QVERIFY2(std::abs(perPixel - 2.615) < 2.615 * 1e-10,
             qPrintable(QString::number(perPixel, 'g', 17)));
}

QTEST_APPLESS_MAIN(tst_FileScale)
#include "tst_filescale.moc"
