#include "fixtures/DmFiles.h"
#include "fixtures/MrcFiles.h"
#include "fixtures/SerFiles.h"
#include "picture/AvailableMemory.h"
#include "picture/MrcFile.h"
#include "picture/PictureHeader.h"
#include "picture/PictureIntake.h"
#include "picture/SerFile.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace picture;
using Fixtures::MrcSpec;
using Fixtures::SerSpec;

// MRC and TIA series files: detection by content, every sample type in both byte orders, each
// plane of a stack, the pixel size each gives, the .emi beside a series, and hostile files.
class tst_MrcSer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void detectedByContent_data();
    void detectedByContent();
    void showsEveryPlaneOfEveryType_data();
    void showsEveryPlaneOfEveryType();
    void pixelSizeFromTheFile_data();
    void pixelSizeFromTheFile();
    void aPlaneBeyondTheStackIsRefused_data();
    void aPlaneBeyondTheStackIsRefused();
    void refusesHostileFiles_data();
    void refusesHostileFiles();
    void spectraAreNotPictures();
    void anEmiOpensTheOneSeriesBesideIt();
    void saysWhenMemoryIsShort_data();
    void saysWhenMemoryIsShort();

  private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

namespace {

LoadedPicture loadBytes(QByteArray bytes, int plane = 0)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return loadPictureFrom(buffer, plane);
}

QImage grey(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }

} // namespace

QString tst_MrcSer::write(const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(m_dir.path()).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

void tst_MrcSer::detectedByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    const int mrc = int(PictureFormat::Mrc), ser = int(PictureFormat::Ser),
              none = int(PictureFormat::Unknown);
    const QByteArray m = Fixtures::mrcBytes(MrcSpec{});
    QTest::newRow("MRC") << m << mrc;
    MrcSpec big;
    big.littleEndian = false;
    big.stamp = Fixtures::MrcStamp::Zero;
    QTest::newRow("MRC big-endian, no stamp") << Fixtures::mrcBytes(big) << mrc;
    QByteArray noMark = m;
    noMark[208] = 'N';
    QTest::newRow("MRC without MAP") << noMark << none;
    QByteArray zeroWidth = m;
    std::fill_n(zeroWidth.data(), 4, '\0');
    QTest::newRow("MRC of width 0") << zeroWidth << none;
    QTest::newRow("MRC header alone, 1023 bytes") << m.left(1023) << none;
    const QByteArray s = Fixtures::serBytes(SerSpec{});
    QTest::newRow("SER 0x210") << s << ser;
    SerSpec wide;
    wide.version = 0x0220;
    QTest::newRow("SER 0x220") << Fixtures::serBytes(wide) << ser;
    QByteArray v3 = s;
    v3[4] = 0x30;
    QTest::newRow("SER of version 0x230") << v3 << none;
    QTest::newRow("TIFF is still TIFF")
        << QByteArray("II*\0\x08\0\0\0", 8) << int(PictureFormat::Tiff);
    QTest::newRow("an .emi is no picture") << Fixtures::emiBytes() << none;
}

void tst_MrcSer::detectedByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QCOMPARE(int(formatFromContent(bytes.left(kFormatHeadBytes), bytes.size())), format);
}

void tst_MrcSer::showsEveryPlaneOfEveryType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("plane");
    QTest::addColumn<int>("planes");
    QTest::addColumn<QImage>("shown");
    for (const auto& c : Fixtures::mrcAcceptedCases()) {
        for (int z = 0; z < c.spec.depth; ++z)
            QTest::addRow("%s, plane %d", qPrintable(c.file.name), z + 1)
                << c.file.bytes << z << c.spec.depth << Fixtures::mrcShown(c.spec, z);
    }
    for (const auto& c : Fixtures::serAcceptedCases()) {
        for (int z = 0; z < c.spec.elements; ++z)
            QTest::addRow("%s, plane %d", qPrintable(c.file.name), z + 1)
                << c.file.bytes << z << c.spec.elements << Fixtures::serShown(c.spec, z);
    }
}

void tst_MrcSer::showsEveryPlaneOfEveryType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, plane);
    QFETCH(int, planes);
    QFETCH(QImage, shown);
    const LoadedPicture loaded = loadBytes(bytes, plane);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.format(), QImage::Format_Grayscale8);
    QCOMPARE(loaded.planes, planes);
    QCOMPARE(loaded.plane, plane);
    QCOMPARE(grey(loaded.image), shown);
}

void tst_MrcSer::pixelSizeFromTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("pixelNm"); // 0 for none
    for (const auto& c : Fixtures::mrcAcceptedCases())
        QTest::newRow(qPrintable(c.file.name)) << c.file.bytes << c.pixelNm.value_or(0);
    for (const auto& c : Fixtures::serAcceptedCases())
        QTest::newRow(qPrintable(c.file.name)) << c.file.bytes << c.pixelNm.value_or(0);
}

void tst_MrcSer::pixelSizeFromTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, pixelNm);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    if (pixelNm == 0) {
        QVERIFY(!loaded.calibration);
        return;
    }
    QVERIFY2(loaded.calibration, qPrintable(loaded.calibrationProblem));
    QVERIFY(qAbs(loaded.calibration->pixelSizeIn(-9) / pixelNm - 1) < 1e-6);
    QVERIFY(qAbs(loaded.calibration->pixelHeight / loaded.calibration->pixelWidth - 1) < 1e-6);
}

void tst_MrcSer::aPlaneBeyondTheStackIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("plane");
    MrcSpec stack;
    stack.depth = 3;
    SerSpec series;
    series.elements = 3;
    QTest::newRow("MRC plane 4 of 3") << Fixtures::mrcBytes(stack) << 3;
    QTest::newRow("MRC plane 0 of 3") << Fixtures::mrcBytes(stack) << -1;
    QTest::newRow("SER plane 4 of 3") << Fixtures::serBytes(series) << 3;
    QTest::newRow("SER plane 0 of 3") << Fixtures::serBytes(series) << -1;
}

void tst_MrcSer::aPlaneBeyondTheStackIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, plane);
    const LoadedPicture loaded = loadBytes(bytes, plane);
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error.contains(QStringLiteral("no plane")), qPrintable(loaded.error));
}

void tst_MrcSer::refusesHostileFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    for (const auto& f : Fixtures::mrcHostileFiles() + Fixtures::serHostileFiles())
        QTest::newRow(qPrintable(f.name)) << f.bytes << f.reason;
    // Every cut of a small series: truncation anywhere is refused, never read past.
    SerSpec s;
    s.elements = 2;
    const QByteArray whole = Fixtures::serBytes(s);
    for (int cut = 8; cut < whole.size() - 12; cut += 7)
        QTest::addRow("SER cut at %d of %lld", cut, qlonglong(whole.size()))
            << whole.left(cut) << QString();
}

void tst_MrcSer::refusesHostileFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.error.isEmpty());
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
}

void tst_MrcSer::spectraAreNotPictures()
{
    SerSpec spectra;
    spectra.spectra = true;
    spectra.width = 100;
    const LoadedPicture loaded = loadBytes(Fixtures::serBytes(spectra));
    QVERIFY(!loaded.ok());
    QVERIFY(loaded.onlySpectra);
    SerSpec pictures;
    QVERIFY(!loadBytes(Fixtures::serBytes(pictures).left(60)).onlySpectra);
}

void tst_MrcSer::anEmiOpensTheOneSeriesBesideIt()
{
    SerSpec s;
    s.dataType = 2;
    s.deltaX = s.deltaY = 4e-9;
    SerSpec spectra;
    spectra.spectra = true;
    const QString emi = write(QStringLiteral("scan.emi"), Fixtures::emiBytes());
    write(QStringLiteral("scan_1.ser"), Fixtures::serBytes(s));
    write(QStringLiteral("scan_2.ser"), Fixtures::serBytes(spectra)); // spectra: not a picture
    write(QStringLiteral("scanner_1.ser"), Fixtures::serBytes(s));    // another series
    LoadedPicture loaded = loadPicture(emi);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(grey(loaded.image), Fixtures::serShown(s));
    QVERIFY(loaded.calibration);
    QCOMPARE(loaded.calibration->pixelSizeIn(-9), 4.0);

    write(QStringLiteral("scan_3.ser"), Fixtures::serBytes(s));
    loaded = loadPicture(emi);
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error.contains(QStringLiteral("2 series files")), qPrintable(loaded.error));

    // By content, not by name: an .emi renamed keeps its series; a picture named .emi is a
    // picture.
    const QString alone = write(QStringLiteral("alone.emi"), Fixtures::emiBytes());
    loaded = loadPicture(alone);
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error.contains(QStringLiteral("no series file")), qPrintable(loaded.error));
    const QString mrcNamedEmi = write(QStringLiteral("mrc.emi"), Fixtures::mrcBytes(MrcSpec{}));
    QVERIFY(loadPicture(mrcNamedEmi).ok());
}

// DM, MRC and SER files read their plane the same way: where the memory for it is short now,
// the file is refused with that reason, and opens again once there is memory.
void tst_MrcSer::saysWhenMemoryIsShort_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("MRC") << "short.mrc" << Fixtures::mrcBytes(MrcSpec{});
    QTest::newRow("SER") << "short_1.ser" << Fixtures::serBytes(SerSpec{});
    QTest::newRow("DM4") << "short.dm4"
                         << Fixtures::dmBytes({Fixtures::dmPicture(7, 64, 48)}, 4, true);
}

void tst_MrcSer::saysWhenMemoryIsShort()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    const QString file = write(path, bytes);
    {
        const picture::PretendAvailableMemory pretend(0);
        const picture::LoadedPicture loaded = picture::loadPicture(file);
        QVERIFY(!loaded.ok());
        QVERIFY(loaded.lacksMemory);
    }
    const picture::LoadedPicture loaded = picture::loadPicture(file);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QVERIFY(!loaded.lacksMemory);
}

QTEST_MAIN(tst_MrcSer)
#include "tst_mrcser.moc"
