#include "common/TestSupport.h"
#include "fixtures/PictureFiles.h"
#include "ui/HelpPages.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// File > Open with every kind of file a user (or an attacker) may hand it.
class tst_OpenPicture : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void refusedFilesGiveTheLoadMessage_data();
    void refusedFilesGiveTheLoadMessage();
    void acceptedFilesOpen_data();
    void acceptedFilesOpen();
    void cancelledDialogLeavesTheCursorAlone();
    void helpNamesTheFormatsThatOpen_data();
    void helpNamesTheFormatsThatOpen();

  private:
    QTemporaryDir m_dir;
};

namespace {

// Notes the cursor the user sees while a message is up.
class CursorWatchingSeams : public ScriptedSeams {
  public:
    QList<bool> busyDuringMessage;
    platform::MessageAnswer message(QWidget* parent, platform::MessageIcon icon,
                                    platform::MessageButtons buttons, const QString& title,
                                    const QString& text) override
    {
        busyDuringMessage << (QGuiApplication::overrideCursor() != nullptr);
        return ScriptedSeams::message(parent, icon, buttons, title, text);
    }
};

const QString kLoadMessage =
    QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ");

} // namespace

void tst_OpenPicture::initTestCase() { QVERIFY(m_dir.isValid()); }

void tst_OpenPicture::refusedFilesGiveTheLoadMessage_data()
{
    QTest::addColumn<QString>("path");
    for (const auto& file : Fixtures::hostilePictures())
        QTest::newRow(qPrintable(file.name)) << Fixtures::writePictureFile(m_dir.path(), file);
    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("folder.jpg"));
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("a folder named .jpg") << folder;
#ifdef Q_OS_UNIX
    const QString pipe = QDir(m_dir.path()).filePath(QStringLiteral("pipe.jpg"));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QTest::newRow("a named pipe called pipe.jpg") << pipe;
    QTest::newRow("a device") << QStringLiteral("/dev/zero");
#elif defined(Q_OS_WIN)
    const QString pipe = Fixtures::silentNamedPipe(QStringLiteral("open.jpg"));
    QVERIFY(!pipe.isEmpty());
    QTest::newRow("a named pipe called open.jpg") << pipe;
    QTest::newRow("a device") << QStringLiteral("NUL");
#endif
}

void tst_OpenPicture::refusedFilesGiveTheLoadMessage()
{
    QFETCH(QString, path);
    RunUnderTest run;
    CursorWatchingSeams seams;
    seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text, kLoadMessage);
    QCOMPARE(seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    QVERIFY(run.frame->menuOpen->isEnabled());
    QCOMPARE(seams.busyDuringMessage, QList<bool>{false});
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_OpenPicture::acceptedFilesOpen_data()
{
    QTest::addColumn<QString>("path");
    for (const auto& file : Fixtures::acceptedPictures())
        QTest::newRow(qPrintable(file.name)) << Fixtures::writePictureFile(m_dir.path(), file);
}

void tst_OpenPicture::acceptedFilesOpen()
{
    QFETCH(QString, path);
    RunUnderTest run;
    CursorWatchingSeams seams;
    seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    QVERIFY(!run.frame->menuOpen->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_OpenPicture::cancelledDialogLeavesTheCursorAlone()
{
    RunUnderTest run;
    CursorWatchingSeams seams; // no answer: the dialog is cancelled
    run.frame->menuOpen->trigger();
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(!run.frame->picWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_OpenPicture::helpNamesTheFormatsThatOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("opens");
    QTest::newRow("JPEG") << "JPEG"
                          << "JPEG baseline" << true;
    QTest::newRow("BMP") << "BMP"
                         << "BMP 24 bits" << true;
    QTest::newRow("PNG") << "PNG"
                         << "PNG colour" << true;
    QTest::newRow("TIFF") << "TIFF"
                          << "TIFF 12 bits in 16" << true;
    QTest::newRow("WebP") << "WebP"
                          << "WebP lossy" << true;
    QTest::newRow("GIF") << "GIF"
                         << "GIF cut in half" << false;
}

void tst_OpenPicture::helpNamesTheFormatsThatOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, sample);
    QFETCH(bool, opens);
    QCOMPARE(HelpPages::howToUseEnglish().contains(name), opens);
    QCOMPARE(HelpPages::howToUseChinese().contains(name), opens);
    auto files = Fixtures::acceptedPictures() + Fixtures::hostilePictures();
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == sample; });
    QVERIFY(file != files.end());
    RunUnderTest run;
    ScriptedSeams seams;
    seams.openAnswers << Fixtures::writePictureFile(m_dir.path(), *file);
    run.frame->menuOpen->trigger();
    QCOMPARE(bool(run.frame->picWindow()), opens);
}

QTEST_MAIN(tst_OpenPicture)
#include "tst_openpicture.moc"
