#include "fixtures/Fixtures.h"
#include "fixtures/PictureFiles.h"
#include "picture/AvailableMemory.h"
#include "picture/DisplayRange.h"
#include "picture/PictureHeader.h"
#include "picture/PictureIntake.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace picture;

class tst_PictureIntake : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void formatFromTheFirstBytes_data();
    void formatFromTheFirstBytes();
    void opensEveryAcceptedForm_data();
    void opensEveryAcceptedForm();
    void opensAsQtsReaderDoes_data();
    void opensAsQtsReaderDoes();
    void endOfBitmapLeavesIndexZero_data();
    void endOfBitmapLeavesIndexZero();
    void blankingOverwritesWhatTheAllocationHeld();
    void decodeMustFitInAvailableMemory_data();
    void decodeMustFitInAvailableMemory();
    void refusedOnlyForLackOfMemory_data();
    void refusedOnlyForLackOfMemory();
    void availableMemoryFromMeminfo_data();
    void availableMemoryFromMeminfo();
    void refusesHostileFiles_data();
    void refusesHostileFiles();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void declaredSizeIsAbsolute();
    void deepPicturesAreStretched_data();
    void deepPicturesAreStretched();
    void eightBitPicturesAreShownAsTheyAre_data();
    void eightBitPicturesAreShownAsTheyAre();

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

} // namespace

void tst_PictureIntake::initTestCase() { QVERIFY(m_dir.isValid()); }

void tst_PictureIntake::formatFromTheFirstBytes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("format");
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0", 4) << int(PictureFormat::Jpeg);
    QTest::newRow("JPEG with a stray byte after its start")
        << QByteArray("\xFF\xD8\0\xFF", 4) << int(PictureFormat::Jpeg);
    QTest::newRow("BMP") << QByteArray("BM\x36\0\0\0", 6) << int(PictureFormat::Bmp);
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n") << int(PictureFormat::Png);
    QTest::newRow("TIFF little-endian") << QByteArray("II*\0", 4) << int(PictureFormat::Tiff);
    QTest::newRow("TIFF big-endian") << QByteArray("MM\0*", 4) << int(PictureFormat::Tiff);
    QTest::newRow("WebP") << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << int(PictureFormat::WebP);
    QTest::newRow("RIFF that is not WebP")
        << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << int(PictureFormat::Unknown);
    QTest::newRow("GIF") << QByteArray("GIF89a") << int(PictureFormat::Unknown);
    QTest::newRow("MNG") << QByteArray("\x8AMNG\r\n\x1A\n") << int(PictureFormat::Unknown);
    QTest::newRow("BigTIFF") << QByteArray("II+\0", 4) << int(PictureFormat::Unknown);
    QTest::newRow("empty") << QByteArray() << int(PictureFormat::Unknown);
    QTest::newRow("one byte of a JPEG") << QByteArray("\xFF") << int(PictureFormat::Unknown);
}

void tst_PictureIntake::formatFromTheFirstBytes()
{
    QFETCH(QByteArray, head);
    QFETCH(int, format);
    QCOMPARE(int(formatFromContent(head)), format);
}

void tst_PictureIntake::opensEveryAcceptedForm_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    for (const auto& file : Fixtures::acceptedPictures()) {
        const QString path = Fixtures::writePictureFile(m_dir.path(), file);
        const QSize declared = QImageReader(path).size(); // a top-down BMP's height is negative
        QTest::newRow(qPrintable(file.name))
            << path << QSize(qAbs(declared.width()), qAbs(declared.height()));
    }
}

void tst_PictureIntake::opensEveryAcceptedForm()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), size);
    const QImage::Format shown = loaded.image.format();
    QVERIFY(shown == QImage::Format_RGB32 || shown == QImage::Format_ARGB32 ||
            shown == QImage::Format_ARGB32_Premultiplied || shown == QImage::Format_Grayscale8);
}

void tst_PictureIntake::opensAsQtsReaderDoes_data()
{
    // Files that Qt's reader decodes and the intake once refused: stray bytes between JPEG
    // segments (libjpeg skips them with a warning) and BMPs with the OS/2 64-byte header.
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& file : Fixtures::acceptedPictures())
        if (file.name.contains(QLatin1String("stray")) || file.name.contains(QLatin1String("OS/2")))
            QTest::newRow(qPrintable(file.name)) << file.bytes;
}

void tst_PictureIntake::opensAsQtsReaderDoes()
{
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage qts = QImageReader(&buffer).read();
    QVERIFY(!qts.isNull());
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image, displayForm(qts));
}

void tst_PictureIntake::endOfBitmapLeavesIndexZero_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rows");   // whole rows of index 7 before the end-of-bitmap code
    QTest::addColumn<int>("pixels"); // pixels of index 7 in the next row
    QTest::addColumn<bool>("topDown");
    for (const int bits : {8, 4}) {
        const QString format = QStringLiteral("RLE%1 ").arg(bits);
        QTest::newRow(qPrintable(format + "at half its rows")) << bits << 24 << 0 << false;
        QTest::newRow(qPrintable(format + "inside a row")) << bits << 10 << 20 << false;
        QTest::newRow(qPrintable(format + "one pixel short")) << bits << 47 << 63 << false;
        QTest::newRow(qPrintable(format + "at once")) << bits << 0 << 0 << false;
        QTest::newRow(qPrintable(format + "top-down, inside a row")) << bits << 30 << 5 << true;
    }
}

void tst_PictureIntake::endOfBitmapLeavesIndexZero()
{
    QFETCH(int, bits);
    QFETCH(int, rows);
    QFETCH(int, pixels);
    QFETCH(bool, topDown);
    // The format defines every pixel after the end-of-bitmap code as index 0; Qt's decoder
    // leaves them as its allocation found them. Index 0 gets a colour of its own here.
    const QRgb indexZero = qRgb(30, 120, 200), seven = qRgb(7, 7, 7);
    const char run = char(bits == 4 ? 0x77 : 0x07);
    QByteArray data = (QByteArray(1, char(64)) + run + QByteArray(2, '\0')).repeated(rows);
    if (pixels > 0)
        data.append(char(pixels)).append(run);
    data.append(QByteArray("\0\x01", 2));
    const QByteArray bytes = Fixtures::rleBmpBytes(64, topDown ? -48 : 48, bits, data, indexZero);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QImage expected(64, 48, QImage::Format_RGB32);
    for (int i = 0; i < 64 * 48; ++i) {
        const int y = topDown ? i / 64 : 47 - i / 64;
        expected.setPixel(i % 64, y, i < rows * 64 + pixels ? seven : indexZero);
    }
    QCOMPARE(loaded.image.convertToFormat(QImage::Format_RGB32), expected);
}

void tst_PictureIntake::blankingOverwritesWhatTheAllocationHeld()
{
    // A 5 x 4 bottom-up picture whose code ends the data after 7 pixels: the bottom row and two
    // pixels of the next are the file's; whatever the allocation held elsewhere becomes index 0.
    PictureHeader header;
    header.width = 5;
    header.height = 4;
    header.indexZeroFrom = 7;
    QImage image(5, 4, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(0xAB);
    QVERIFY(blankAfterEndOfBitmap(image, header));
    const QList<QByteArray> rows = {QByteArray(5, '\0'), QByteArray(5, '\0'),
                                    QByteArray("\xAB\xAB\0\0\0", 5), QByteArray(5, '\xAB')};
    for (int y = 0; y < 4; ++y)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), 5), rows[y]);
    QImage colour(5, 4, QImage::Format_RGB32);
    QVERIFY(!blankAfterEndOfBitmap(colour, header));
}

void tst_PictureIntake::decodeMustFitInAvailableMemory_data()
{
    QTest::addColumn<qint64>("decode");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("fits");
    constexpr qint64 MiB = 1024 * 1024;
    QTest::newRow("a quarter more and 256 MiB left over")
        << 1024 * MiB << (1024 + 256 + 256) * MiB << true;
    QTest::newRow("one byte short") << 1024 * MiB << (1024 + 256 + 256) * MiB - 1 << false;
    QTest::newRow("small picture, little memory") << MiB << 300 * MiB << true;
    QTest::newRow("nothing available") << qint64(1) << qint64(0) << false;
    QTest::newRow("the system does not say") << 16 * 1024 * MiB << qint64(-1) << true;
}

void tst_PictureIntake::decodeMustFitInAvailableMemory()
{
    QFETCH(qint64, decode);
    QFETCH(qint64, available);
    QFETCH(bool, fits);
    QCOMPARE(fitsInMemory(decode, available), fits);
}

void tst_PictureIntake::refusedOnlyForLackOfMemory_data()
{
    // A flat 4096 x 4096 colour PNG of a few kilobytes takes 64 MiB decoded: with a quarter more
    // and 256 MiB left over it needs 336 MiB. The size of its file plays no part.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("availableMiB");
    QTest::addColumn<bool>("opens");
    QImage flat(4096, 4096, QImage::Format_RGB32);
    flat.fill(QColor(150, 160, 175));
    const QByteArray png = Fixtures::encoded(flat, "PNG");
    QVERIFY(png.size() < 200 * 1024);
    QTest::newRow("plenty") << png << qint64(4096) << true;
    QTest::newRow("just enough") << png << qint64(336) << true;
    QTest::newRow("too little") << png << qint64(335) << false;
    QTest::newRow("none") << png << qint64(0) << false;
    const QByteArray small = Fixtures::encoded(Fixtures::sampleImage(48, 32), "JPEG");
    QTest::newRow("a small picture with 257 MiB") << small << qint64(257) << true;
}

void tst_PictureIntake::refusedOnlyForLackOfMemory()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, availableMiB);
    QFETCH(bool, opens);
    const PretendAvailableMemory pretend(availableMiB * 1024 * 1024);
    const LoadedPicture loaded = loadBytes(bytes);
    QCOMPARE(loaded.ok(), opens);
    QCOMPARE(loaded.lacksMemory, !opens);
    if (!opens)
        QVERIFY2(loaded.error.contains(QStringLiteral("%1 MB available").arg(availableMiB)),
                 qPrintable(loaded.error));
}

void tst_PictureIntake::availableMemoryFromMeminfo_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("as Linux writes it")
        << QByteArray("MemTotal:       24683572 kB\nMemFree:        20665044 kB\n"
                      "MemAvailable:   23175656 kB\nBuffers:           25308 kB\n")
        << qint64(23175656) * 1024;
    QTest::newRow("a kernel without the figure")
        << QByteArray("MemTotal:       24683572 kB\nMemFree:        20665044 kB\n") << qint64(-1);
    QTest::newRow("no number") << QByteArray("MemAvailable: lots kB\n") << qint64(-1);
    QTest::newRow("another unit") << QByteArray("MemAvailable: 1000 MB\n") << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void tst_PictureIntake::availableMemoryFromMeminfo()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(qint64, bytes);
    QCOMPARE(memAvailableFromMeminfo(meminfo), bytes);
#ifdef Q_OS_LINUX
    QVERIFY(availableMemory() > 0); // this machine says
#endif
}

void tst_PictureIntake::refusesHostileFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    for (const auto& file : Fixtures::hostilePictures())
        QTest::newRow(qPrintable(file.name))
            << Fixtures::writePictureFile(m_dir.path(), file) << file.reason;
}

void tst_PictureIntake::refusesHostileFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // The reason names the step that refused: the earliest that can, before any decoding where
    // the file itself shows the fault.
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(!loaded.ok(), "a hostile file opened");
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
    QVERIFY(!loaded.lacksMemory);
}

void tst_PictureIntake::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("path");
    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("folder.jpg"));
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("a folder named .jpg") << folder;
    QTest::newRow("a missing file") << QDir(m_dir.path()).filePath(QStringLiteral("none.jpg"));
#ifdef Q_OS_UNIX
    const QString pipe = QDir(m_dir.path()).filePath(QStringLiteral("pipe.jpg"));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QTest::newRow("a named pipe with no writer") << pipe;
    QTest::newRow("a device that never ends") << QStringLiteral("/dev/zero");
#elif defined(Q_OS_WIN)
    const QString pipe = Fixtures::silentNamedPipe(QStringLiteral("intake.jpg"));
    QVERIFY(!pipe.isEmpty());
    QTest::newRow("a named pipe with no writer") << pipe;
    QTest::newRow("a device") << QStringLiteral("NUL");
#endif
}

void tst_PictureIntake::refusesWhatIsNotARegularFile()
{
    QFETCH(QString, path);
    const LoadedPicture loaded = loadPicture(path); // a pipe would block here for good
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.error.isEmpty());
}

void tst_PictureIntake::declaredSizeIsAbsolute()
{
    // Top-down and bottom-up BMPs of one picture declare the same size and open alike.
    const QImage image = Fixtures::sampleImage(30, 20);
    for (bool topDown : {false, true}) {
        QByteArray bytes = Fixtures::bmpBytes(image, 24, false, topDown);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const PictureHeader header = readPictureHeader(PictureFormat::Bmp, buffer);
        QVERIFY2(header.ok(), qPrintable(header.error));
        QCOMPARE(header.width, 30);
        QCOMPARE(header.height, 20);
        QCOMPARE(loadBytes(bytes).image, image);
    }
}

void tst_PictureIntake::deepPicturesAreStretched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tolerance"); // floating point may round a half level either way
    const QImage ramp = Fixtures::deepGreyRamp(256, 4, 800, 2000);
    QTest::newRow("12 bits in a 16-bit TIFF") << Fixtures::tiffBytes({ramp}) << 0;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(ramp.save(&buffer, "PNG"));
    QTest::newRow("12 bits in a 16-bit PNG") << png << 0;
    QByteArray rgb;
    QBuffer rgbBuffer(&rgb);
    rgbBuffer.open(QIODevice::WriteOnly);
    QVERIFY(ramp.convertToFormat(QImage::Format_RGBX64).save(&rgbBuffer, "TIFF"));
    QTest::newRow("12 bits in a 16-bit RGB TIFF") << rgb << 0;
    QByteArray floats;
    QBuffer floatBuffer(&floats);
    floatBuffer.open(QIODevice::WriteOnly);
    if (ramp.convertToFormat(QImage::Format_RGBX32FPx4).save(&floatBuffer, "TIFF"))
        QTest::newRow("12 bits in a floating-point TIFF") << floats << 1;
}

void tst_PictureIntake::deepPicturesAreStretched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, tolerance);
    // Values 800 to 2000 of 65535 across 256 columns: the darkest becomes black, the brightest
    // white, and each value lies on the straight line between, rounded to the nearest level.
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(256, 4));
    const QImage ramp = Fixtures::deepGreyRamp(256, 4, 800, 2000);
    for (int x = 0; x < 256; ++x) {
        const int value = reinterpret_cast<const quint16*>(ramp.constScanLine(2))[x];
        const int expected = int(std::lround((value - 800) * 255.0 / 1200.0));
        QVERIFY2(qAbs(qGray(loaded.image.pixel(x, 2)) - expected) <= tolerance,
                 qPrintable(QStringLiteral("column %1: %2, not %3")
                                .arg(x)
                                .arg(qGray(loaded.image.pixel(x, 2)))
                                .arg(expected)));
    }
    QCOMPARE(qGray(loaded.image.pixel(0, 0)), 0);
    QCOMPARE(qGray(loaded.image.pixel(255, 3)), 255);
}

void tst_PictureIntake::eightBitPicturesAreShownAsTheyAre_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("depth");
    QTest::newRow("colour PNG") << "PNG" << 32;
    QTest::newRow("grey PNG") << "PNG" << 8;
    QTest::newRow("colour BMP") << "BMP" << 32;
    QTest::newRow("grey TIFF") << "TIFF" << 8;
}

void tst_PictureIntake::eightBitPicturesAreShownAsTheyAre()
{
    QFETCH(QString, format);
    QFETCH(int, depth);
    // A picture using only a narrow band of levels keeps them: no stretch below 9 bits.
    QImage image = Fixtures::sampleImage(40, 30);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(100 + x % 7, 100 + y % 5, 104));
    if (depth == 8)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, qPrintable(format)));
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image, image);
}

QTEST_MAIN(tst_PictureIntake)
#include "tst_pictureintake.moc"
