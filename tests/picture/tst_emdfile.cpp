#include "fixtures/EmdFiles.h"
#include "picture/AvailableMemory.h"
#include "picture/EmdFile.h"
#include "picture/EmdMetadata.h"
#include "picture/PictureHeader.h"
#include "picture/PictureIntake.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h> // dup, dup2, close: the C runtime's descriptors
#else
#include <unistd.h>
#endif

using namespace picture;
using Fixtures::EmdType;

// EMD files through the HDF5 library: every sample type of both layouts, stacks plane by plane,
// several pictures, the calibrations, the metadata text, and files that must be refused.
class tst_EmdFile : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void detectedByContent_data();
    void detectedByContent();
    void showsThePictureWithItsScale_data();
    void showsThePictureWithItsScale();
    void readsThePlaneAskedFor_data();
    void readsThePlaneAskedFor();
    void refusesBrokenAndHostileFiles_data();
    void refusesBrokenAndHostileFiles();
    void hdf5PrintsNothing();
    void opensOnlyFromAFileOnDisk();
    void opensUnderANameInChinese();
    void followsNoLinkToAnotherFile();
    void saysWhenMemoryIsShort();
    void readsVeloxMetadata_data();
    void readsVeloxMetadata();
    void readsEmdUnits_data();
    void readsEmdUnits();

  private:
    QString write(const Fixtures::PictureFile& file)
    {
        return Fixtures::writePictureFile(m_dir.path(), file);
    }
    QTemporaryDir m_dir;
};

namespace {

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

Fixtures::EmdCase caseNamed(const QString& name)
{
    for (const auto& c : Fixtures::emdAcceptedCases())
        if (c.file.name == name)
            return c;
    return {};
}

} // namespace

void tst_EmdFile::detectedByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("hdf5");
    QTest::newRow("signature") << QByteArray("\x89HDF\r\n\x1a\n\0\0\0\0", 12) << true;
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0", 12) << false;
    QTest::newRow("cut short") << QByteArray("\x89HDF\r\n", 6) << false;
}

void tst_EmdFile::detectedByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, hdf5);
    QCOMPARE(isHdf5Head(head), hdf5);
    QCOMPARE(formatFromContent(head) == PictureFormat::Emd, hdf5);
}

void tst_EmdFile::showsThePictureWithItsScale_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QImage>("shown");
    QTest::addColumn<int>("planes");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<double>("pixelNm"); // 0: no scale
    for (const auto& c : Fixtures::emdAcceptedCases())
        QTest::newRow(qPrintable(c.file.name)) << write(c.file) << c.shown << c.planes << c.pictures
                                               << c.shownName << c.pixelNm.value_or(0);
}

void tst_EmdFile::showsThePictureWithItsScale()
{
    QFETCH(QString, path);
    QFETCH(QImage, shown);
    QFETCH(int, planes);
    QFETCH(int, pictures);
    QFETCH(QString, shownName);
    QFETCH(double, pixelNm);
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.format(), QImage::Format_Grayscale8);
    QCOMPARE(rgb(loaded.image), rgb(shown));
    QCOMPARE(loaded.planes, planes);
    QCOMPARE(loaded.plane, 0);
    QCOMPARE(loaded.pictures, pictures);
    if (pictures > 1)
        QCOMPARE(loaded.shownName, shownName);
    QCOMPARE(loaded.calibration.has_value(), pixelNm > 0);
    if (pixelNm > 0) {
        QVERIFY2(std::abs(loaded.calibration->pixelSizeIn(-9) / pixelNm - 1) < 1e-9,
                 qPrintable(QString::number(loaded.calibration->pixelSizeIn(-9))));
        QVERIFY(loaded.calibrationProblem.isEmpty());
    }
}

void tst_EmdFile::readsThePlaneAskedFor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("Velox, uncompressed")
        << "Velox stack of 5 frames" << int(EmdType::UInt16) << 64 << 48;
    QTest::newRow("Velox, deflated") << "Velox deflated stack" << int(EmdType::UInt16) << 64 << 48;
    QTest::newRow("open EMD") << "open EMD stack of 4" << int(EmdType::Float32) << 40 << 30;
}

void tst_EmdFile::readsThePlaneAskedFor()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    const Fixtures::EmdCase c = caseNamed(name);
    QVERIFY(c.planes > 1);
    const QString path = write(c.file);
    for (int plane = 0; plane < c.planes; ++plane) {
        const LoadedPicture loaded = loadPicture(path, plane);
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.plane, plane);
        QCOMPARE(loaded.planes, c.planes);
        QCOMPARE(rgb(loaded.image),
                 rgb(Fixtures::emdShownPlane(EmdType(type), width, height, plane)));
        if (plane > 0) // the planes differ: the right one was read
            QVERIFY(rgb(loaded.image) != rgb(c.shown));
    }
    const LoadedPicture beyond = loadPicture(path, c.planes);
    QVERIFY(!beyond.ok());
    QVERIFY2(beyond.error.contains("no plane"), qPrintable(beyond.error));
}

void tst_EmdFile::refusesBrokenAndHostileFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    for (const auto& file : Fixtures::emdHostileFiles())
        QTest::newRow(qPrintable(file.name)) << write(file) << file.reason;
}

void tst_EmdFile::refusesBrokenAndHostileFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY(!loaded.ok());
    QVERIFY2(!reason.isEmpty() && loaded.error.contains(reason), qPrintable(loaded.error));
    QVERIFY(!loaded.lacksMemory);
}

void tst_EmdFile::hdf5PrintsNothing()
{
    // Whatever HDF5 would say about broken files goes to the standard error: catch it there.
    const QString caught = m_dir.filePath("stderr.txt");
    std::fflush(stderr);
    const int standardError = fileno(stderr);
    const int saved = dup(standardError);
    FILE* sink = std::fopen(QFile::encodeName(caught).constData(), "w");
    QVERIFY(sink);
    dup2(fileno(sink), standardError);
    int refusedCount = 0;
    for (const auto& file : Fixtures::emdHostileFiles())
        refusedCount += !loadPicture(write(file)).ok();
    std::fflush(stderr);
    dup2(saved, standardError);
    close(saved);
    std::fclose(sink);
    QCOMPARE(refusedCount, int(Fixtures::emdHostileFiles().size()));
    QFile f(caught);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray());
}

void tst_EmdFile::opensOnlyFromAFileOnDisk()
{
    QByteArray bytes = caseNamed("Velox float32").file.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const LoadedPicture fromMemory = loadPictureFrom(buffer);
    QVERIFY(!fromMemory.ok());
    QVERIFY2(fromMemory.error.contains("file on disk"), qPrintable(fromMemory.error));
    QFile file(write(caseNamed("Velox float32").file));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(loadPictureFrom(file).ok());
}

void tst_EmdFile::opensUnderANameInChinese()
{
    Fixtures::PictureFile file = caseNamed("Velox float32").file;
    file.fileName = QStringLiteral("颗粒 图像 µ.emd");
    const LoadedPicture loaded = loadPicture(write(file));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
}

void tst_EmdFile::followsNoLinkToAnotherFile()
{
    // The file its link names is there, and holds a picture.
    Fixtures::PictureFile target = caseNamed("Velox float32").file;
    target.fileName = QStringLiteral("elsewhere.emd");
    QVERIFY(loadPicture(write(target)).ok());
    Fixtures::PictureFile linking;
    for (const auto& file : Fixtures::emdHostileFiles())
        if (file.name == "Velox pictures linked from another file")
            linking = file;
    QVERIFY(!linking.bytes.isEmpty());
    const LoadedPicture loaded = loadPicture(write(linking));
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error.contains("not EMD"), qPrintable(loaded.error));
}

void tst_EmdFile::saysWhenMemoryIsShort()
{
    const QString path = write(caseNamed("Velox float32").file);
    {
        const PretendAvailableMemory pretend(0);
        const LoadedPicture loaded = loadPicture(path);
        QVERIFY(!loaded.ok());
        QVERIFY(loaded.lacksMemory);
    }
    QVERIFY(loadPicture(path).ok());
}

void tst_EmdFile::readsVeloxMetadata_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("pixelNm"); // 0: none
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("detector");
    using Fixtures::veloxMetadataJson;
    QTest::newRow("metres, as Velox writes")
        << veloxMetadataJson("1.234e-10", "1.234e-10") << 0.1234 << ""
        << "HAADF";
    QTest::newRow("zero padding after the text")
        << veloxMetadataJson("5e-10", "5e-10") + QByteArray(100, '\0') << 0.5 << ""
        << "HAADF";
    QTest::newRow("nm") << veloxMetadataJson("0.25", "0.25", "nm") << 0.25 << ""
                        << "HAADF";
    QTest::newRow("numbers, not strings; no unit")
        << QByteArray(R"({"BinaryResult":{"PixelSize":{"width":2e-9,"height":2e-9}}})") << 2.0 << ""
        << "";
    QTest::newRow("a diffraction pattern, 1/m")
        << veloxMetadataJson("1e7", "1e7", "1/m", "BM-Ceta") << 0.0 << "1/m"
        << "BM-Ceta";
    QTest::newRow("not square") << veloxMetadataJson("1e-10", "2e-10") << 0.0 << "not square"
                                << "HAADF";
    QTest::newRow("zero") << veloxMetadataJson("0", "0") << 0.0 << "not a length"
                          << "HAADF";
    QTest::newRow("no pixel size")
        << QByteArray(R"({"BinaryResult":{"Detector":"DF2"}})") << 0.0 << ""
        << "DF2";
    QTest::newRow("a number that is not one") << veloxMetadataJson("abc", "abc") << 0.0 << ""
                                              << "HAADF";
    QTest::newRow("cut short") << veloxMetadataJson("1e-10", "1e-10").left(60) << 0.0 << ""
                               << "";
    QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << 0.0 << ""
                              << "";
    QTest::newRow("an array") << QByteArray("[1,2,3]") << 0.0 << ""
                              << "";
    QTest::newRow("empty") << QByteArray() << 0.0 << ""
                           << "";
}

void tst_EmdFile::readsVeloxMetadata()
{
    QFETCH(QByteArray, text);
    QFETCH(double, pixelNm);
    QFETCH(QString, problem);
    QFETCH(QString, detector);
    const VeloxMetadata m = veloxMetadata(text);
    QCOMPARE(m.calibration.calibration.has_value(), pixelNm > 0);
    if (pixelNm > 0)
        QVERIFY(std::abs(m.calibration.calibration->pixelSizeIn(-9) / pixelNm - 1) < 1e-12);
    if (problem.isEmpty())
        QVERIFY2(m.calibration.problem.isEmpty(), qPrintable(m.calibration.problem));
    else
        QVERIFY2(m.calibration.problem.contains(problem), qPrintable(m.calibration.problem));
    QCOMPARE(m.detector, detector);
}

void tst_EmdFile::readsEmdUnits_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("exponent"); // 1: not a length
    QTest::newRow("n_m") << "n_m" << -9;
    QTest::newRow("[n_m]") << "[n_m]" << -9;
    QTest::newRow("nm") << "nm" << -9;
    QTest::newRow("Å") << QString(QChar(0x00C5)) << -10;
    QTest::newRow("[u_m]") << "[u_m]" << -6;
    QTest::newRow("µm") << QStringLiteral("µm") << -6;
    QTest::newRow("[m]") << "[m]" << 0;
    QTest::newRow("[p_m]") << "[p_m]" << -12;
    QTest::newRow("[n_m^-1]") << "[n_m^-1]" << 1;
    QTest::newRow("pixels") << "pixels" << 1;
    QTest::newRow("empty") << "" << 1;
}

void tst_EmdFile::readsEmdUnits()
{
    QFETCH(QString, units);
    QFETCH(int, exponent);
    const std::optional<int> e = emdUnitExponent(units);
    QCOMPARE(e.has_value(), exponent != 1);
    if (e)
        QCOMPARE(*e, exponent);
}

QTEST_MAIN(tst_EmdFile)
#include "tst_emdfile.moc"
