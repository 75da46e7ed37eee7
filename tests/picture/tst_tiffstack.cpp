#include "fixtures/TiffStacks.h"
#include "picture/PictureIntake.h"

#include <QBuffer>
#include <QTest>

using namespace picture;

// Multi-page TIFFs: the pages of the first page's size and type are the planes of a stack,
// each shown when asked for; thumbnails among them are not counted; chains that loop or leave
// the file end the walk.
class tst_TiffStack : public QObject {
    Q_OBJECT
  private slots:
    void everyPlaneShowsItsPage_data();
    void everyPlaneShowsItsPage();
    void aPlaneBeyondTheStackIsRefused();
    void brokenChainsEndTheWalk_data();
    void brokenChainsEndTheWalk();
};

namespace {

LoadedPicture loadBytes(QByteArray bytes, int plane = 0)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return loadPictureFrom(buffer, plane);
}

} // namespace

void tst_TiffStack::everyPlaneShowsItsPage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("plane");
    QTest::addColumn<int>("planes");
    QTest::addColumn<QImage>("shown");
    for (const auto& c : Fixtures::tiffStackCases()) {
        for (int k = 0; k < c.planes; ++k) {
            // The thumbnails carry patterns of their own: plane k is the k-th full-size page.
            QTest::addRow("%s, plane %d", qPrintable(c.file.name), k + 1)
                << c.file.bytes << k << c.planes << Fixtures::tiffStackPageShown(c.spec, k);
        }
    }
}

void tst_TiffStack::everyPlaneShowsItsPage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, plane);
    QFETCH(int, planes);
    QFETCH(QImage, shown);
    const LoadedPicture loaded = loadBytes(bytes, plane);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    QCOMPARE(loaded.planes, planes);
    QCOMPARE(loaded.plane, plane);
    QCOMPARE(loaded.image.convertToFormat(QImage::Format_Grayscale8), shown);
}

void tst_TiffStack::aPlaneBeyondTheStackIsRefused()
{
    const auto cases = Fixtures::tiffStackCases();
    for (const auto& c : cases) {
        const LoadedPicture loaded = loadBytes(c.file.bytes, c.planes);
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.contains(QStringLiteral("no plane")), qPrintable(loaded.error));
    }
}

void tst_TiffStack::brokenChainsEndTheWalk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("planes");
    const auto files = Fixtures::hostileTiffStacks();
    QTest::newRow(qPrintable(files[0].name)) << files[0].bytes << 2;
    QTest::newRow(qPrintable(files[1].name)) << files[1].bytes << 2;
    QTest::newRow(qPrintable(files[2].name)) << files[2].bytes << 2;
}

void tst_TiffStack::brokenChainsEndTheWalk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, planes);
    const LoadedPicture first = loadBytes(bytes);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QCOMPARE(first.planes, planes);
    QVERIFY(loadBytes(bytes, planes - 1).ok());
}

QTEST_MAIN(tst_TiffStack)
#include "tst_tiffstack.moc"
