#include "fixtures/DmFiles.h"
#include "picture/DmFile.h"
#include "picture/PictureHeader.h"
#include "picture/PictureIntake.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace picture;
using Fixtures::DmCalibration;
using Fixtures::DmPicture;

// Digital Micrograph files: every data type in both versions and byte orders, which picture of
// the file is shown, the calibration each unit gives, and hostile trees.
class tst_DmFile : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void detectedByContent_data();
    void detectedByContent();
    void showsEveryDataType_data();
    void showsEveryDataType();
    void showsThePictureAfterTheThumbnail_data();
    void showsThePictureAfterTheThumbnail();
    void nonFiniteSamplesAreShownAsDeepPicturesAre();
    void unknownValueTypesAreSteppedOverInVersion4Only_data();
    void unknownValueTypesAreSteppedOverInVersion4Only();
    void calibrationPerUnit_data();
    void calibrationPerUnit();
    void pictureWithoutCalibrationsHasNone();
    void refusesHostileFiles_data();
    void refusesHostileFiles();
    void loadsFromAFileOnDisk();

  private:
    QTemporaryDir m_dir;
};

namespace {

LoadedPicture loadBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return loadPictureFrom(buffer);
}

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

DmPicture calibrated(double sx, double sy, const QString& ux, const QString& uy)
{
    DmPicture p = Fixtures::dmPicture(10, 8, 6);
    p.calibration = DmCalibration{sx, sy, ux, uy, 12.5};
    return p;
}

} // namespace

void tst_DmFile::initTestCase() { QVERIFY(m_dir.isValid()); }

void tst_DmFile::detectedByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("dm");
    const QByteArray v3 = Fixtures::dmBytes({Fixtures::dmPicture(6, 2, 2)}, 3, true).left(16);
    const QByteArray v4 = Fixtures::dmBytes({Fixtures::dmPicture(6, 2, 2)}, 4, false).left(16);
    QTest::newRow("DM3") << v3 << true;
    QTest::newRow("DM4") << v4 << true;
    QByteArray badOrder = v3;
    badOrder[11] = 2;
    QTest::newRow("DM3 with byte order 2") << badOrder << false;
    QByteArray badFlags = v3;
    badFlags[13] = char(0x80);
    QTest::newRow("DM3 root group flag 0x80") << badFlags << false;
    QByteArray hugeRoot = v4;
    hugeRoot[4] = 1;
    QTest::newRow("DM4 root of 2^56 bytes") << hugeRoot << false;
    QByteArray v5 = v4;
    v5[3] = 5;
    QTest::newRow("version 5") << v5 << false;
    QTest::newRow("DM3 header cut to 12 bytes") << v3.left(12) << false;
    QTest::newRow("zeros") << QByteArray(16, '\0') << false;
}

void tst_DmFile::detectedByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, dm);
    QCOMPARE(isDmHead(head), dm);
    QCOMPARE(formatFromContent(head) == PictureFormat::Dm, dm);
}

void tst_DmFile::showsEveryDataType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("shown");
    QTest::addColumn<int>("planes");
    for (const auto& c : Fixtures::dmAcceptedCases())
        QTest::newRow(qPrintable(c.file.name)) << c.file.bytes << c.shown << c.planes;
}

void tst_DmFile::showsEveryDataType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, shown);
    QFETCH(int, planes);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), shown.size());
    QCOMPARE(rgb(loaded.image), rgb(shown));
    QCOMPARE(loaded.planes, planes);
    // The stretch spans the whole display range: the samples run from darkest to brightest.
    if (shown.format() == QImage::Format_Grayscale8) {
        int low = 255, high = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                low = std::min(low, qGray(loaded.image.pixel(x, y)));
                high = std::max(high, qGray(loaded.image.pixel(x, y)));
            }
        }
        QCOMPARE(low, 0);
        QCOMPARE(high, 255);
    }
}

void tst_DmFile::showsThePictureAfterTheThumbnail_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    const DmPicture thumb = Fixtures::dmThumbnail();
    const DmPicture a = Fixtures::dmPicture(10, 9, 7), b = Fixtures::dmPicture(2, 11, 3);
    QTest::newRow("thumbnail, picture") << Fixtures::dmBytes({thumb, a}, 4, true) << QSize(9, 7);
    QTest::newRow("thumbnail, two pictures")
        << Fixtures::dmBytes({thumb, a, b}, 3, false) << QSize(9, 7);
    QTest::newRow("one picture alone") << Fixtures::dmBytes({b}, 4, false) << QSize(11, 3);
    QTest::newRow("a thumbnail-sized picture alone")
        << Fixtures::dmBytes({thumb}, 3, true) << QSize(4, 3);
}

void tst_DmFile::showsThePictureAfterTheThumbnail()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), size);
}

void tst_DmFile::nonFiniteSamplesAreShownAsDeepPicturesAre()
{
    DmPicture p = Fixtures::dmPicture(2, 4, 1);
    const float samples[] = {std::numeric_limits<float>::quiet_NaN(), 1.0f, 3.0f,
                             std::numeric_limits<float>::infinity()};
    std::memcpy(p.samples.data(), samples, sizeof samples);
    const QByteArray bytes = Fixtures::dmBytes({Fixtures::dmThumbnail(), p}, 4, false);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // NaN black; the finite samples span the range; +inf takes its bright end.
    QCOMPARE(qGray(loaded.image.pixel(0, 0)), 0);
    QCOMPARE(qGray(loaded.image.pixel(1, 0)), 0);
    QCOMPARE(qGray(loaded.image.pixel(2, 0)), 255);
    QCOMPARE(qGray(loaded.image.pixel(3, 0)), 255);
}

void tst_DmFile::unknownValueTypesAreSteppedOverInVersion4Only_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("opens");
    QTest::newRow("DM4") << 4 << true;
    QTest::newRow("DM3") << 3 << false;
}

void tst_DmFile::unknownValueTypesAreSteppedOverInVersion4Only()
{
    QFETCH(int, version);
    QFETCH(bool, opens);
    const DmPicture p = Fixtures::dmPicture(7, 6, 5);
    const LoadedPicture loaded =
        loadBytes(Fixtures::dmBytesWithUnknownTag({Fixtures::dmThumbnail(), p}, version, true));
    QCOMPARE(loaded.ok(), opens);
    if (opens)
        QCOMPARE(rgb(loaded.image), rgb(Fixtures::dmShownPicture(p)));
    else
        QVERIFY2(loaded.error.contains(QLatin1String("type 99")), qPrintable(loaded.error));
}

void tst_DmFile::calibrationPerUnit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("problem");
    const QString micro = QString(QChar(0x00B5)) + QLatin1Char('m');
    const QString angstrom = QString(QChar(0x00C5));
    struct Row {
        const char* name;
        DmPicture picture;
        bool usable;
        int exponent;
        double size;
        QString problem;
    };
    const Row rows[] = {
        {"pm", calibrated(37.5, 37.5, "pm", "pm"), true, -12, 37.5, {}},
        {"angstrom", calibrated(2.5, 2.5, angstrom, angstrom), true, -10, 2.5, {}},
        {"nm", calibrated(0.4375, 0.4375, "nm", "nm"), true, -9, 0.4375, {}},
        {"micro sign m", calibrated(1.25, 1.25, micro, micro), true, -6, 1.25, {}},
        {"um", calibrated(0.125, 0.125, "um", "um"), true, -6, 0.125, {}},
        {"mm", calibrated(0.0625, 0.0625, "mm", "mm"), true, -3, 0.0625, {}},
        {"nm across, um down", calibrated(500, 0.5, "nm", "um"), true, -9, 500, {}},
        {"1/nm", calibrated(0.01, 0.01, "1/nm", "1/nm"), false, 0, 0, "not a length"},
        {"no unit", calibrated(1, 1, "", ""), false, 0, 0, "not a length"},
        {"pixels not square", calibrated(0.5, 0.75, "nm", "nm"), false, 0, 0, "not square"},
        {"zero scale", calibrated(0, 0, "nm", "nm"), false, 0, 0, "not a length"},
        {"negative scale", calibrated(-0.5, -0.5, "nm", "nm"), false, 0, 0, "not a length"},
    };
    for (int version : {3, 4}) {
        for (const Row& r : rows) {
            const bool little = version == 3;
            QTest::addRow("DM%d %s", version, r.name)
                << Fixtures::dmBytes({Fixtures::dmThumbnail(), r.picture}, version, little)
                << r.usable << r.exponent << r.size << r.problem;
        }
    }
}

void tst_DmFile::calibrationPerUnit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QFETCH(int, exponent);
    QFETCH(double, size);
    QFETCH(QString, problem);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.calibration.has_value(), usable);
    if (usable) {
        QVERIFY(loaded.calibrationProblem.isEmpty());
        QCOMPARE(loaded.calibration->exponent, exponent);
        // The file stores single precision; the values above are exact in it.
        QCOMPARE(loaded.calibration->pixelWidth, size);
        QCOMPARE(loaded.calibration->pixelHeight, size);
        QVERIFY(loaded.calibration->source.startsWith(QLatin1String("DM")));
    } else {
        QVERIFY2(loaded.calibrationProblem.contains(problem),
                 qPrintable(loaded.calibrationProblem));
    }
}

void tst_DmFile::pictureWithoutCalibrationsHasNone()
{
    const LoadedPicture loaded =
        loadBytes(Fixtures::dmBytes({Fixtures::dmPicture(6, 5, 5)}, 4, true));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY(!loaded.calibration);
    QVERIFY(loaded.calibrationProblem.isEmpty());
}

void tst_DmFile::refusesHostileFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    for (const auto& f : Fixtures::dmHostileFiles())
        QTest::newRow(qPrintable(f.name)) << f.bytes << f.reason;
    // Every cut of a small file: truncation anywhere is refused, never read past.
    const QByteArray whole =
        Fixtures::dmBytes({Fixtures::dmThumbnail(), Fixtures::dmPicture(1, 5, 4)}, 3, true);
    for (int cut = 16; cut < whole.size() - 8; cut += 23)
        QTest::addRow("DM3 cut at %d of %lld", cut, qlonglong(whole.size()))
            << whole.left(cut) << QString();
}

void tst_DmFile::refusesHostileFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.error.isEmpty());
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
}

void tst_DmFile::loadsFromAFileOnDisk()
{
    const auto cases = Fixtures::dmAcceptedCases();
    const auto& c = cases.back();
    const LoadedPicture loaded = loadPicture(Fixtures::writePictureFile(m_dir.path(), c.file));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(rgb(loaded.image), rgb(c.shown));
}

QTEST_MAIN(tst_DmFile)
#include "tst_dmfile.moc"
