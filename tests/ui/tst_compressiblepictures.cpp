#include "common/TestSupport.h"
#include "fixtures/PictureFiles.h"
#include "surface/PictureSurface.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

// File > Open with large pictures in small files: a stitched overview of a mostly empty grid, an
// SEM picture of a flat background. Each opens, whatever the size of its file, and shows the
// picture the file holds. Every kind at 8192 x 8192; the same kinds at 16384 x 16384 are in the
// hostile-files bench (making them takes minutes), and two of them here.
class tst_CompressiblePictures : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void opensThroughTheOpenCommand_data();
    void opensThroughTheOpenCommand();

  private:
    QTemporaryDir m_dir;
};

namespace {

constexpr int kSide = 8192;
constexpr int kLargestSide = 16384;
constexpr int kGrid = 5; // samples across and down

struct Expected {
    QString path;
    int side;
    QList<QRgb> samples; // the picture's colours at the grid points
    int tolerance;       // JPEG's loss
};

QList<QRgb> samplesOf(const QImage& image)
{
    QList<QRgb> samples;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
            samples << image.pixel(image.width() * (2 * i + 1) / (2 * kGrid),
                                   image.height() * (2 * j + 1) / (2 * kGrid));
    return samples;
}

QList<Expected> g_expected;
QStringList g_names;

void add(const Fixtures::PictureFile& file, const QString& dir, int side, const QImage& source)
{
    g_names << file.name;
    const bool jpeg = file.fileName.endsWith(QLatin1String(".jpg"));
    g_expected.append(
        {Fixtures::writePictureFile(dir, file), side, samplesOf(source), jpeg ? 12 : 0});
}

} // namespace

void tst_CompressiblePictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage sources[2][2];
    for (const bool smooth : {false, true})
        for (const bool colour : {false, true})
            sources[smooth][colour] = Fixtures::compressibleImage(kSide, smooth, colour);
    for (const auto& file : Fixtures::compressiblePictures(kSide)) {
        const bool smooth = file.name.startsWith(QLatin1String("smooth"));
        const bool colour = file.name.contains(QLatin1String("colour"));
        add(file, m_dir.path(), kSide, sources[smooth][colour]);
    }
    // Two of the largest: a flat colour JPEG of 1 GiB decoded and a progressive grey JPEG,
    // whose decoder keeps every coefficient until the end.
    const QImage colour = Fixtures::compressibleImage(kLargestSide, false, true);
    add({"flat colour 16384 x 16384 JPEG", "flatcolour16384.jpg",
         Fixtures::encoded(colour, "JPEG", 90)},
        m_dir.path(), kLargestSide, colour);
    const QImage grey = Fixtures::compressibleImage(kLargestSide, true, false);
    add({"smooth grey 16384 x 16384 progressive JPEG", "smoothgrey16384p.jpg",
         Fixtures::encoded(grey, "JPEG", 90, true)},
        m_dir.path(), kLargestSide, grey);
}

void tst_CompressiblePictures::opensThroughTheOpenCommand_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < g_expected.size(); ++i)
        QTest::newRow(qPrintable(g_names[i])) << i;
}

void tst_CompressiblePictures::opensThroughTheOpenCommand()
{
    QFETCH(int, index);
    const Expected& expected = g_expected[index];
    RunUnderTest run;
    ScriptedSeams seams;
    seams.openAnswers << expected.path;
    run.frame->menuOpen->trigger();
    QVERIFY2(seams.messages.isEmpty(), qPrintable(seams.messages.value(0).text));
    QVERIFY(run.frame->picWindow());
    QVERIFY(!run.frame->menuOpen->isEnabled());
    const QImage& shown = run.frame->picWindow()->picOrg->picture();
    QCOMPARE(shown.size(), QSize(expected.side, expected.side));
    const QList<QRgb> samples = samplesOf(shown);
    for (int i = 0; i < samples.size(); ++i) {
        const QRgb a = samples[i], b = expected.samples[i];
        const int off = std::max(
            {qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
        QVERIFY2(off <= expected.tolerance, qPrintable(QStringLiteral("sample %1: %2, not %3")
                                                           .arg(i)
                                                           .arg(a, 8, 16, QLatin1Char('0'))
                                                           .arg(b, 8, 16, QLatin1Char('0'))));
    }
}

QTEST_MAIN(tst_CompressiblePictures)
#include "tst_compressiblepictures.moc"
