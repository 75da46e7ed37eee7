#include "fixtures/Fixtures.h"
#include "picture/PictureFile.h"
#include "platform/PictureExport.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qt_windows.h>

// Windows lets a program keep a file from being written or replaced while it has it open, as a
// spreadsheet does with the text report it shows or the microscope's software with a picture it
// is still writing. The exports then fail with their message and keep the old file whole, and
// an open refuses the picture with the load message; nothing waits and nothing is left behind.
class tst_LockedFiles : public QObject {
    Q_OBJECT
  private slots:
    void exportToAFileInUse_data();
    void exportToAFileInUse();
    void openAPictureInUse();
};

namespace {

// Opens `path` as another program would, sharing only what `share` allows.
HANDLE holdOpen(const QString& path, DWORD share)
{
    return CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                       GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

void tst_LockedFiles::exportToAFileInUse_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("name");
    QTest::newRow("text report") << "text"
                                 << "报告 report.txt";
    QTest::newRow("histogram") << "picture"
                               << "histogram.bmp";
}

void tst_LockedFiles::exportToAFileInUse()
{
    QFETCH(QString, writer);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();

    const HANDLE other = holdOpen(path, FILE_SHARE_READ); // others may read, not write or delete
    QVERIFY(other != INVALID_HANDLE_VALUE);
    auto release = qScopeGuard([other] { CloseHandle(other); });
    QString error;
    const bool written = writer == "text"
                             ? platform::writeWholeFile(path, QByteArray(4096, 'n'), &error)
                             : platform::savePicture(Fixtures::sampleImage(64, 48), path, &error);
    release.dismiss();
    CloseHandle(other);

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name}); // no temporary left
}

void tst_LockedFiles::openAPictureInUse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = Fixtures::writeImage(dir.filePath("颗粒.bmp"), 40, 30);
    QVERIFY(picture::loadPicture(path).ok());
    const HANDLE writer = holdOpen(path, 0); // still being written: no sharing at all
    QVERIFY(writer != INVALID_HANDLE_VALUE);
    const auto release = qScopeGuard([writer] { CloseHandle(writer); });
    const picture::LoadedPicture loaded = picture::loadPicture(path);
    QVERIFY(!loaded.ok());
    QVERIFY(!loaded.error.isEmpty());
}

QTEST_MAIN(tst_LockedFiles)
#include "tst_lockedfiles.moc"
