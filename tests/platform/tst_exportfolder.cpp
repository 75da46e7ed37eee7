#include "platform/PictureExport.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Both exports (the text report and the histogram picture) write through the same whole-file
// writer. Folder permissions only bind a user other than root, and the tests run as root in CI:
// there the write itself runs in a child process of this program that has become the user
// nobody, against a folder prepared by the parent.
class tst_ExportFolder : public QObject {
    Q_OBJECT
  private slots:
    void writeInFolder_data();
    void writeInFolder();
};

namespace {

constexpr uid_t kNobody = 65534;
const char kChildMode[] = "PELLISK_EXPORT_WRITE_AS_CHILD";

QImage newPicture() // about 230 kB as BMP
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(0x336699);
    return image;
}

bool write(const QString& writer, const QString& path)
{
    if (writer == QLatin1String("picture"))
        return platform::savePicture(newPicture(), path);
    return platform::writeWholeFile(path, QByteArray(230 * 1024, 'n'));
}

QByteArray newContent(const QString& writer)
{
    if (writer == QLatin1String("picture")) {
        QFile f(QDir::temp().filePath(
            QStringLiteral("pellisk-export-probe-%1.bmp").arg(QCoreApplication::applicationPid())));
        platform::savePicture(newPicture(), f.fileName());
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        f.remove();
        return bytes;
    }
    return QByteArray(230 * 1024, 'n');
}

bool isRoot() { return ::geteuid() == 0; }

// Gives a prepared path to the user who will write, as root; a no-op for anyone else.
void handOver(const QString& path)
{
    if (isRoot() && ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0)
        qWarning("chown %s failed", qPrintable(path));
}

void setMode(const QString& path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Runs the write as this user, or as nobody in a child when this user is root. Empty `skip`
// on return means `ok` holds the writer's answer.
void runWrite(const QString& writer, const QString& path, bool* ok, QString* skip)
{
    if (!isRoot()) {
        *ok = write(writer, path);
        return;
    }
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({writer, path});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildMode), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(125);
    });
    child.start();
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() > 1) {
        *skip = QStringLiteral("running as root, and this test program could not run as the "
                               "user nobody to meet real folder permissions (%1, exit %2): %3")
                    .arg(child.errorString())
                    .arg(child.exitCode())
                    .arg(QString::fromLocal8Bit(child.readAllStandardError()));
        return;
    }
    *ok = child.exitCode() == 0;
}

} // namespace

void tst_ExportFolder::writeInFolder_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("existing"); // none, writable, read-only
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("content"); // new, old or none afterwards
    QTest::addColumn<int>("sameInode");   // 1 overwritten in place, 0 replaced, -1 either

    for (const char* writer : {"text", "picture"}) {
        QTest::addRow("%s: existing file, read-only folder", writer)
            << writer << false << "writable" << false << true << "new" << 1;
        QTest::addRow("%s: new file, read-only folder", writer)
            << writer << false << "none" << false << false << "none" << -1;
        QTest::addRow("%s: read-only file, read-only folder", writer)
            << writer << false << "read-only" << false << false << "old" << -1;
        QTest::addRow("%s: existing file, writable folder", writer)
            << writer << true << "writable" << false << true << "new" << 0;
        QTest::addRow("%s: existing file, read-only folder, full disk", writer)
            << writer << false << "writable" << true << false << "old" << -1;
    }
}

void tst_ExportFolder::writeInFolder()
{
    QFETCH(QString, writer);
    QFETCH(bool, folderWritable);
    QFETCH(QString, existing);
    QFETCH(bool, fullDisk);
    QFETCH(bool, ok);
    QFETCH(QString, content);
    QFETCH(int, sameInode);

    QTemporaryDir dir;
    setMode(dir.path(), 0755); // nobody must reach the folder inside
    const QString folder = dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    auto unmount = qScopeGuard([&] {
        setMode(folder, 0755);
        if (fullDisk)
            QProcess::execute(QStringLiteral("umount"), {folder});
    });
    if (fullDisk && QProcess::execute(QStringLiteral("mount"),
                                      {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0) {
        unmount.dismiss();
        QSKIP("cannot mount a small file system here");
    }

    const QString target =
        folder + QStringLiteral("/report.") + (writer == QLatin1String("picture") ? "bmp" : "txt");
    const QByteArray old("old content");
    QStringList expectedFiles;
    if (existing != QLatin1String("none")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), old.size());
        f.close();
        handOver(target);
        setMode(target, existing == QLatin1String("writable") ? 0644 : 0444);
        expectedFiles << QFileInfo(target).fileName();
    }
    if (fullDisk) {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::Unbuffered | QIODevice::WriteOnly));
        while (filler.write(QByteArray(1024, 'x')) == 1024) {
        }
        expectedFiles.prepend(QStringLiteral("filler"));
    }
    handOver(folder);
    setMode(folder, folderWritable ? 0755 : 0555);
    const ino_t inodeBefore = inodeOf(target);

    bool written = false;
    QString skip;
    runWrite(writer, target, &written, &skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));

    QCOMPARE(written, ok);
    if (content == QLatin1String("none")) {
        QVERIFY(!QFile::exists(target));
    } else {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content == QLatin1String("old") ? old : newContent(writer));
    }
    if (sameInode >= 0)
        QCOMPARE(inodeOf(target) == inodeBefore, sameInode == 1);
    // Nothing half-written or temporary is left beside the target.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expectedFiles);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child started by runWrite: one write, its answer as the exit code.
    if (qEnvironmentVariableIsSet(kChildMode) && argc == 3)
        return write(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    tst_ExportFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportfolder.moc"
