#include "common/TestSupport.h"
#include "picture/PictureFile.h"
#include "platform/PictureExport.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace picture;
using namespace platform;

class tst_PictureFile : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void loadsPictures_data();
    void loadsPictures();
    void opensLargeMicrograph();
    void savesTheFormatTheNameSays_data();
    void savesTheFormatTheNameSays();
    void failedSaveKeepsTheOldFile();

  private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

void tst_PictureFile::initTestCase() { QVERIFY(m_dir.isValid()); }

void tst_PictureFile::refusesBadFiles_data()
{
    QTest::addColumn<QString>("file");
    for (const auto& [name, file] : Fixtures::writeBadPictures(m_dir.path()))
        QTest::newRow(qPrintable(name)) << file;
}

void tst_PictureFile::refusesBadFiles()
{
    QFETCH(QString, file);
    const LoadedPicture loaded = loadPicture(file);
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.error.isEmpty());
}

void tst_PictureFile::loadsPictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format");
    const QImage sample = Fixtures::sampleImage(64, 48);
    sample.save(path("sample.jpg"), "JPEG");
    sample.save(path("sample.bmp"), "BMP");
    sample.save(path("sample.png"), "PNG");
    QTest::newRow("JPEG") << path("sample.jpg") << QSize(64, 48) << int(QImage::Format_RGB32);
    QTest::newRow("BMP") << path("sample.bmp") << QSize(64, 48) << int(QImage::Format_RGB32);
    QTest::newRow("PNG") << path("sample.png") << QSize(64, 48) << int(QImage::Format_RGB32);
    const QString odd = path("Probe 1 – 颗粒 ä.bmp");
    sample.save(odd, "BMP");
    QTest::newRow("blanks and non-ASCII in the path")
        << odd << QSize(64, 48) << int(QImage::Format_RGB32);
    if (QImageReader::supportedImageFormats().contains("tiff")) {
        QImage grey16(40, 30, QImage::Format_Grayscale16);
        grey16.fill(QColor(90, 90, 90));
        grey16.save(path("grey16.tif"), "TIFF");
        QTest::newRow("16-bit grey TIFF")
            << path("grey16.tif") << QSize(40, 30) << int(QImage::Format_Grayscale8);
    }
}

void tst_PictureFile::loadsPictures()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, format);
    const LoadedPicture loaded = loadPicture(file);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), size);
    QCOMPARE(int(loaded.image.format()), format);
}

void tst_PictureFile::opensLargeMicrograph()
{
    // Above Qt's default allocation limit of about 5800 x 5800.
    QImage big(8192, 8192, QImage::Format_Grayscale8);
    big.fill(128);
    QVERIFY(big.save(path("big.png"), "PNG", 100));
    const LoadedPicture loaded = loadPicture(path("big.png"));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(8192, 8192));
}

void tst_PictureFile::savesTheFormatTheNameSays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow(".bmp") << "histogram.bmp" << QByteArray("bmp");
    QTest::newRow(".jpg") << "histogram.jpg" << QByteArray("jpeg");
    QTest::newRow(".JPEG") << "histogram.JPEG" << QByteArray("jpeg");
    QTest::newRow("no extension") << "histogram" << QByteArray("bmp");
}

void tst_PictureFile::savesTheFormatTheNameSays()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QVERIFY(savePicture(Fixtures::sampleImage(30, 20), path(name)));
    QImageReader reader(path(name));
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.read().size(), QSize(30, 20));
}

void tst_PictureFile::failedSaveKeepsTheOldFile()
{
    QString error;
    QVERIFY(!savePicture(Fixtures::sampleImage(5, 5), path("no/such/folder/h.bmp"), &error));
    QVERIFY(!error.isEmpty());
    writeBytes(path("file"), "x");
    QVERIFY(!savePicture(Fixtures::sampleImage(5, 5), path("file/h.bmp")));

    const QString existing = path("old.bmp");
    writeBytes(existing, "old contents");
    QImage nothing;
    QVERIFY(!savePicture(nothing, existing)); // cannot be encoded
    QFile f(existing);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old contents"));
}

QTEST_MAIN(tst_PictureFile)
#include "tst_picturefile.moc"
