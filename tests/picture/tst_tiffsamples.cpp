#include "fixtures/TiffFiles.h"
#include "picture/PictureIntake.h"
#include "picture/TiffDirectory.h"
#include "picture/TiffSamples.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <limits>

using namespace picture;
using Fixtures::TiffSpec;

class tst_TiffSamples : public QObject {
    Q_OBJECT
  private slots:
    void everySampleFormatShowsItsGreyLevels_data();
    void everySampleFormatShowsItsGreyLevels();
    void imageJFloatPictureOpens();
    void nonFiniteSamplesTakeTheEndsOfTheRange();
    void whiteIsZeroIsShownInverted();
    void lzwOfAnotherWriterDecodes_data();
    void lzwOfAnotherWriterDecodes();
    void decompressorsRoundTrip_data();
    void decompressorsRoundTrip();
    void refusesHostileTiffs_data();
    void refusesHostileTiffs();
};

namespace {

LoadedPicture loadBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return loadPictureFrom(buffer);
}

const char* typeName(SampleType type)
{
    static const char* names[] = {"uint8", "int8",    "uint16",  "int16",  "uint32",
                                  "int32", "float16", "float32", "float64"};
    static_assert(std::size(names) == int(SampleType::Float64) + 1);
    return names[int(type)];
}

// The grey level the pattern's sample at (x, y) must show: 8-bit unsigned samples as they are,
// deeper ones stretched from the pattern's darkest to its brightest value.
int expectedGrey(const TiffSpec& spec, int x, int y)
{
    const double v = Fixtures::tiffPatternValue(spec.type, x, y);
    if (spec.type == SampleType::UInt8)
        return int(v);
    double low = INFINITY, high = -INFINITY;
    for (int j = 0; j < spec.height; ++j)
        for (int i = 0; i < spec.width; ++i) {
            low = std::min(low, Fixtures::tiffPatternValue(spec.type, i, j));
            high = std::max(high, Fixtures::tiffPatternValue(spec.type, i, j));
        }
    return int(std::lround((v - low) * 255.0 / (high - low)));
}

} // namespace

void tst_TiffSamples::everySampleFormatShowsItsGreyLevels_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    struct Coding {
        const char* name;
        int compression, predictor, rowsPerStrip, tile;
    };
    const Coding codings[] = {
        {"uncompressed, one strip", 1, 1, 0, 0},
        {"uncompressed, strips of 4 rows", 1, 1, 4, 0},
        {"uncompressed, 16 x 16 tiles", 1, 1, 0, 16},
        {"LZW", 5, 1, 5, 0},
        {"LZW with horizontal predictor", 5, 2, 5, 0},
        {"LZW tiles with horizontal predictor", 5, 2, 0, 16},
        {"deflate", 8, 1, 0, 0},
        {"deflate with horizontal predictor", 8, 2, 3, 0},
        {"deflate tiles", 8, 1, 0, 32},
        {"LZW 32 x 32 tiles", 5, 1, 0, 32},
        {"deflate 16 x 16 tiles", 8, 1, 0, 16},
        {"PackBits", 32773, 1, 2, 0},
        {"PackBits tiles", 32773, 1, 0, 16},
        {"deflate with floating-point predictor", 8, 3, 0, 0},
        {"LZW with floating-point predictor", 5, 3, 7, 0},
    };
    for (int t = 0; t <= int(SampleType::Float64); ++t)
        for (const bool big : {false, true})
            for (const Coding& c : codings) {
                const SampleType type = SampleType(t);
                if (type == SampleType::Float16) // MRC's half floats; no TIFF writer uses them
                    continue;
                const bool floating = type == SampleType::Float32 || type == SampleType::Float64;
                if (c.predictor == 3 && !floating)
                    continue;
                TiffSpec spec;
                spec.type = type;
                spec.bigEndian = big;
                spec.compression = c.compression;
                spec.predictor = c.predictor;
                spec.rowsPerStrip = c.rowsPerStrip;
                spec.tileWidth = spec.tileHeight = c.tile;
                QTest::addRow("%s %s %s", typeName(type), big ? "MM" : "II", c.name)
                    << Fixtures::tiffFile(spec) << t;
            }
    TiffSpec old; // an old writer that leaves SampleFormat out of a 32-bit unsigned picture
    old.type = SampleType::UInt32;
    old.writeSampleFormat = false;
    QTest::newRow("uint32 without SampleFormat") << Fixtures::tiffFile(old) << int(old.type);
}

void tst_TiffSamples::everySampleFormatShowsItsGreyLevels()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    TiffSpec spec;
    spec.type = SampleType(type);
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(spec.width, spec.height));
    QCOMPARE(loaded.image.format(), QImage::Format_Grayscale8);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const int shown = qGray(loaded.image.pixel(x, y));
            if (shown != expectedGrey(spec, x, y))
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown)
                                     .arg(expectedGrey(spec, x, y))));
        }
}

void tst_TiffSamples::imageJFloatPictureOpens()
{
    // ImageJ saves a processed picture as big-endian, uncompressed 32-bit float grey, 68 x 68.
    TiffSpec spec;
    spec.width = spec.height = 68;
    spec.bigEndian = true;
    spec.tags = {Fixtures::asciiTag(270, Fixtures::imageJDescription({"unit=micron"})),
                 Fixtures::rationalTag(282, 3125, 1000), Fixtures::rationalTag(283, 3125, 1000)};
    const LoadedPicture loaded = loadBytes(Fixtures::tiffFile(spec));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.image.size(), QSize(68, 68));
    QCOMPARE(qGray(loaded.image.pixel(5, 3)), expectedGrey(spec, 5, 3));
    QVERIFY(loaded.calibration);
    QCOMPARE(loaded.calibration->pixelSizeIn(-9), 320.0); // 3.125 pixels a micron
}

void tst_TiffSamples::nonFiniteSamplesTakeTheEndsOfTheRange()
{
    TiffSpec spec;
    spec.width = 4;
    spec.height = 1;
    for (const SampleType type : {SampleType::Float32, SampleType::Float64}) {
        spec.type = type;
        const double inf = std::numeric_limits<double>::infinity();
        const LoadedPicture loaded =
            loadBytes(Fixtures::tiffFileOf(spec, {std::nan(""), -2.0, 6.0, inf}));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(qGray(loaded.image.pixel(0, 0)), 0);   // NaN shows black
        QCOMPARE(qGray(loaded.image.pixel(1, 0)), 0);   // the darkest finite sample
        QCOMPARE(qGray(loaded.image.pixel(2, 0)), 255); // the brightest finite sample
        QCOMPARE(qGray(loaded.image.pixel(3, 0)), 255); // +inf beyond it
    }
}

void tst_TiffSamples::whiteIsZeroIsShownInverted()
{
    TiffSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.type = SampleType::Int16;
    spec.photometric = 0;
    const LoadedPicture loaded = loadBytes(Fixtures::tiffFileOf(spec, {-5, 300}));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(qGray(loaded.image.pixel(0, 0)), 255);
    QCOMPARE(qGray(loaded.image.pixel(1, 0)), 0);
}

void tst_TiffSamples::lzwOfAnotherWriterDecodes_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("16-bit ramp") << Fixtures::deepGreyRamp(300, 40, 800, 2000);
    QImage noise(257, 33, QImage::Format_Grayscale8);
    quint32 seed = 99;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.scanLine(y)[x] = uchar(seed >> 24);
        }
    QTest::newRow("8-bit noise") << noise;
}

void tst_TiffSamples::lzwOfAnotherWriterDecodes()
{
    // Qt's writer (libtiff's LZW coder) against this program's decoder, bypassing Qt's reader:
    // both must show the same picture.
    QFETCH(QImage, image);
    QByteArray bytes = Fixtures::encoded(image, "TIFF", -1, false, 1);
    QVERIFY(!bytes.isEmpty());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    const auto dir = TiffDirectory::read(buffer, &error);
    QVERIFY2(dir, qPrintable(error));
    QCOMPARE(dir->number(tiff::Compression, 1), 5u);
    const QImage ours = decodeTiffGrey(*dir, &error);
    QVERIFY2(!ours.isNull(), qPrintable(error));
    const LoadedPicture qts = loadBytes(bytes);
    QVERIFY2(qts.ok(), qPrintable(qts.error));
    QCOMPARE(ours, qts.image);
}

void tst_TiffSamples::decompressorsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QByteArray ramp, noise, runs;
    quint32 seed = 12345;
    for (int i = 0; i < 70000; ++i) {
        ramp.append(char(i / 300));
        seed = seed * 1103515245u + 12345u;
        noise.append(char(seed >> 24));
    }
    for (int i = 0; i < 500; ++i)
        runs.append(QByteArray(i % 7 + 1, char(i)));
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("ramp that refills the LZW table") << ramp;
    QTest::newRow("noise") << noise;
    QTest::newRow("short runs") << runs;
    QTest::newRow("long run") << QByteArray(100000, 'a');
}

void tst_TiffSamples::decompressorsRoundTrip()
{
    QFETCH(QByteArray, data);
    QByteArray out(data.size(), '\0');
    QVERIFY(lzwDecode(Fixtures::lzwCompressed(data), out.data(), out.size()));
    QCOMPARE(out, data);
    out.fill('\0');
    QVERIFY(unpackBits(Fixtures::packBitsCompressed(data), out.data(), out.size()));
    QCOMPARE(out, data);
    out.fill('\0');
    QVERIFY(inflateZlib(qCompress(data).mid(4), out.data(), out.size()));
    QCOMPARE(out, data);
    // Cut short, none of them claims the whole output.
    QVERIFY(!lzwDecode(Fixtures::lzwCompressed(data).chopped(2), out.data(), out.size() + 1));
    QVERIFY(!unpackBits(Fixtures::packBitsCompressed(data).chopped(1), out.data(), out.size()));
    QVERIFY(!inflateZlib(qCompress(data).mid(4).chopped(6), out.data(), out.size()));
}

void tst_TiffSamples::refusesHostileTiffs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    TiffSpec spec; // 37 x 21 float, little-endian
    const QByteArray plain = Fixtures::tiffFile(spec);
    const auto patchEntry = [](const QByteArray& file, quint16 tag, quint32 value, int field = 8) {
        return Fixtures::tiffWithEntry(file, tag, value, field);
    };
    QTest::newRow("strip past the end of the file")
        << patchEntry(plain, 273, quint32(plain.size() - 100)) << "ends before the picture";
    QTest::newRow("strip shorter than its rows")
        << patchEntry(plain, 279, 37 * 21 * 4 - 4) << "ends before the picture";
    QTest::newRow("cut at 60 %") << plain.left(plain.size() * 6 / 10) << "";
    QTest::newRow("strip offsets of 2^31 values")
        << patchEntry(plain, 273, 0x80000000u, 4) << "offsets do not match";
    TiffSpec strips = spec;
    strips.rowsPerStrip = 4;
    QTest::newRow("fewer strips than rows need")
        << patchEntry(Fixtures::tiffFile(strips), 278, 2) << "offsets do not match";
    TiffSpec tiles = spec;
    tiles.tileWidth = tiles.tileHeight = 16;
    QTest::newRow("tiles of 32768 x 32768")
        << patchEntry(patchEntry(Fixtures::tiffFile(tiles), 322, 32768), 323, 32768)
        << "tiles are larger";
    for (const int compression : {5, 8, 32773}) {
        TiffSpec packed = spec;
        packed.compression = compression;
        const QByteArray file = Fixtures::tiffFile(packed);
        // The one strip starts at 8 and ends where its tag values begin.
        const quint32 ifd = qFromLittleEndian<quint32>(file.constData() + 4);
        const int dataSize = int(ifd) - 8;
        QTest::addRow("compression %d cut in half", compression)
            << patchEntry(file, 279, quint32(dataSize / 2)) << "does not hold";
        if (compression == 32773)
            continue; // any bytes are PackBits of some picture
        QByteArray garbage = file;
        for (int i = 8 + 2; i < 8 + dataSize; ++i)
            garbage[i] = char(i * 37);
        QTest::addRow("compression %d garbage", compression) << garbage << "";
    }
    TiffSpec deflated = spec;
    deflated.compression = 8;
    // 3 MB of padding pass the size checks before decoding: the strip itself must fail, and
    // the 256 MB it declares are never touched.
    QTest::newRow("deflate strip of 37 x 21 declaring 8192 x 8192, padded to 3 MB")
        << patchEntry(patchEntry(patchEntry(Fixtures::tiffFile(deflated), 256, 8192), 257, 8192),
                      278, 8192) +
               QByteArray(3 << 20, '\0')
        << "does not hold";
    QTest::newRow("16-bit floats") << patchEntry(plain, 258, 16) << "not supported";
    TiffSpec int64 = spec;
    int64.type = SampleType::Float64;
    QTest::newRow("64-bit integers")
        << patchEntry(Fixtures::tiffFile(int64), 339, 2) << "not supported";
    QTest::newRow("JPEG-compressed floats") << patchEntry(plain, 259, 7) << "";
    TiffSpec predicted = spec;
    predicted.compression = 5;
    predicted.predictor = 2;
    QTest::newRow("predictor 9") << patchEntry(Fixtures::tiffFile(predicted), 317, 9)
                                 << "predictor 9 is not supported";
    QByteArray manyEntries = plain;
    qToLittleEndian<quint16>(0xFFFF, manyEntries.data() +
                                         qFromLittleEndian<quint32>(plain.constData() + 4));
    QTest::newRow("65535 directory entries") << manyEntries << "directory is cut short";
}

void tst_TiffSamples::refusesHostileTiffs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QElapsedTimer timer;
    timer.start();
    const LoadedPicture loaded = loadBytes(bytes);
    QVERIFY2(!loaded.ok(), "a hostile TIFF opened");
    // Refused at once whatever it declares (the bound itself is measured in bench/).
    qDebug("refused in %lld ms: %s", timer.elapsed(), qPrintable(loaded.error));
    QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
    QVERIFY(!loaded.error.isEmpty());
}

QTEST_MAIN(tst_TiffSamples)
#include "tst_tiffsamples.moc"
