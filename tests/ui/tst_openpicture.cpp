/*
 * Files good and bad are fed to the open command through scripted dialogs, and the tests look at
 * the messages, the picture window, the Open item and the busy cursor. Most tables come from the
 * fixture lists and are written to one temporary folder; some rows name a folder, a pipe or a
 * device instead. Two tests work from the other side: one compares the help pages with what opens,
 * the other takes the dialog's filter apart and opens a sample for each pattern in it. Every row
 * starts its own RunUnderTest, and where a test declares its own seams, those supply the answers
 * and collect the messages.
 */
#include "common/TestSupport.h"
#include "fixtures/DmFiles.h"
#include "fixtures/PictureFiles.h"
#include "fixtures/TiffFiles.h"
#include "picture/AvailableMemory.h"
#include "picture/PictureTypes.h"
#include "surface/PictureSurface.h"
#include "ui/HelpPages.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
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
    void theLoadMessageSaysWhenMemoryIsShort_data();
    void theLoadMessageSaysWhenMemoryIsShort();
    void acceptedFilesOpen_data();
    void acceptedFilesOpen();
    void dmFilesShowTheirPicture_data();
    void dmFilesShowTheirPicture();
    void cancelledDialogLeavesTheCursorAlone();
    void helpNamesTheFormatsThatOpen_data();
    void helpNamesTheFormatsThatOpen();
    void openDialogOffersEveryKindThatOpens_data();
    void openDialogOffersEveryKindThatOpens();

  private:
    // Holds the samples of all tests and is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

namespace {

// Notes the cursor the user sees while a message is up.
class CursorWatchingSeams : public ScriptedSeams {
  public:
    // One entry for each message, in the order shown; true means an override cursor was still set
    // at that moment.
    QList<bool> busyDuringMessage;
    // Notes the cursor first and then hands over to ScriptedSeams, so messages are still recorded
    // and answered as in the other tests.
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
const QString kLoadMessageEnglish = QStringLiteral(
    "Error when loading image, pls check the pattern or directory of the image file.");

} // namespace

void tst_OpenPicture::initTestCase() { QVERIFY(m_dir.isValid()); }

void tst_OpenPicture::refusedFilesGiveTheLoadMessage_data()
{
    QTest::addColumn<QString>("path");
    // Three fixture lists are joined into one table, so a new refused sample in one of them gets
    // its row without a change here.
    for (const auto& file :
         Fixtures::hostilePictures() + Fixtures::dmHostileFiles() + Fixtures::hostileTiffs())
        QTest::newRow(qPrintable(file.name)) << Fixtures::writePictureFile(m_dir.path(), file);
    // The name has a picture's extension but leads to a folder, so a check of the extension alone
    // would let it through.
    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("folder.jpg"));
    QVERIFY(QDir().mkpath(folder));
    QTest::newRow("a folder named .jpg") << folder;
#ifdef Q_OS_UNIX
    // Opening a pipe that has no writer blocks on Unix, so a loader that simply opened this path
    // would hang the test instead of failing it.
    const QString pipe = QDir(m_dir.path()).filePath(QStringLiteral("pipe.jpg"));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QTest::newRow("a named pipe called pipe.jpg") << pipe;
    // This device gives bytes without end, so reading up to the end of the file would never
    // finish.
    QTest::newRow("a device") << QStringLiteral("/dev/zero");
#elif defined(Q_OS_WIN)
    // Windows has no mkfifo; the fixture supplies a pipe there, and an empty path means that it
    // could not be made.
    const QString pipe = Fixtures::silentNamedPipe(QStringLiteral("open.jpg"));
    QVERIFY(!pipe.isEmpty());
    QTest::newRow("a named pipe called open.jpg") << pipe;
    // NUL is a device name on Windows and needs no file in the folder.
    QTest::newRow("a device") << QStringLiteral("NUL");
#endif
}

void tst_OpenPicture::refusedFilesGiveTheLoadMessage()
{
    QFETCH(QString, path);
    RunUnderTest run;
    // This object, not run.seams, answers the dialog here, so the checks below read its lists.
    CursorWatchingSeams seams;
    seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text, kLoadMessage);
    QCOMPARE(seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    QVERIFY(run.frame->menuOpen->isEnabled());
    // The comparison with a one-entry list proves two things: a single message came, and the busy
    // cursor had been taken away before the user had to read it.
    QCOMPARE(seams.busyDuringMessage, QList<bool>{false});
    // The cursor must also be back to normal once the command has returned, on this failing path
    // as on the successful one.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_OpenPicture::theLoadMessageSaysWhenMemoryIsShort_data()
{
    // The first line is the load message as ever; a second line gives the reason where the file
    // may be sound and the machine is short of memory.
    QTest::addColumn<bool>("english");
    // A 64-bit column, because the test turns the value into bytes: 4096 MiB is 4294967296, too
    // large for a 32-bit int.
    QTest::addColumn<qint64>("availableMiB");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("text");
    const QString shortZh = QStringLiteral("这台电脑的内存不足以打开这张图片。");
    const QString shortEn =
        QStringLiteral("This computer has too little free memory to open this picture.");
    // With 0 MiB available even a sound JPEG must be refused, and the second line then tells the
    // user that the file is not to blame.
    QTest::newRow("Chinese, short of memory")
        << false << qint64(0) << "JPEG baseline" << kLoadMessage + '\n' + shortZh;
    QTest::newRow("English, short of memory")
        << true << qint64(0) << "JPEG baseline" << kLoadMessageEnglish + '\n' + shortEn;
    // No memory is available here either, yet the reason must stay away: a damaged file is not to
    // be blamed on the machine.
    QTest::newRow("Chinese, a truncated file")
        << false << qint64(0) << "JPEG cut at 70 %" << kLoadMessage;
    // The same damaged file with 4 GiB available, so the plain message is checked with and without
    // memory to spare.
    QTest::newRow("English, a truncated file")
        << true << qint64(4096) << "JPEG cut at 70 %" << kLoadMessageEnglish;
}

void tst_OpenPicture::theLoadMessageSaysWhenMemoryIsShort()
{
    QFETCH(bool, english);
    QFETCH(qint64, availableMiB);
    QFETCH(QString, sample);
    QFETCH(QString, text);
    // The joined list needs a name of its own, since the iterator found below points into it until
    // the file is written. Both lists are searched because the rows name sound and damaged samples
    // alike.
    auto files = Fixtures::acceptedPictures() + Fixtures::hostilePictures();
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == sample; });
    // A misspelt sample name stops the test here, before the iterator is dereferenced.
    QVERIFY(file != files.end());
    RunUnderTest run;
    ScriptedSeams seams;
    if (english)
        run.frame->menuEnglish->trigger();
    // A named object, so that the pretended amount lasts through the open command; a temporary
    // would be gone at the end of this line.
    const picture::PretendAvailableMemory pretend(availableMiB * 1024 * 1024);
    seams.openAnswers << Fixtures::writePictureFile(m_dir.path(), *file);
    run.frame->menuOpen->trigger();
    QCOMPARE(seams.messages.size(), 1);
    QCOMPARE(seams.messages[0].text, text);
    // The title follows the language too, not only the text.
    QCOMPARE(seams.messages[0].title, english ? QStringLiteral("Prompt") : QStringLiteral("提示"));
    QCOMPARE(seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    QVERIFY(run.frame->menuOpen->isEnabled());
}

void tst_OpenPicture::acceptedFilesOpen_data()
{
    QTest::addColumn<QString>("path");
    // Scientific TIFFs of every sample type and instrument TIFFs as well.
    for (const auto& file :
         Fixtures::acceptedPictures() + Fixtures::sampleTiffs() + Fixtures::instrumentTiffs())
        QTest::newRow(qPrintable(file.name)) << Fixtures::writePictureFile(m_dir.path(), file);
}

void tst_OpenPicture::acceptedFilesOpen()
{
    QFETCH(QString, path);
    RunUnderTest run;
    CursorWatchingSeams seams;
    seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    // An accepted file must open in silence, so even a warning beside a shown picture fails the
    // row.
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    QVERIFY(!run.frame->menuOpen->isEnabled());
    // A busy cursor left behind would stay over the whole program, since an override cursor
    // applies to all its windows.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_OpenPicture::dmFilesShowTheirPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QImage>("shown");
    for (const auto& c : Fixtures::dmAcceptedCases())
        QTest::newRow(qPrintable(c.file.name))
            << Fixtures::writePictureFile(m_dir.path(), c.file) << c.shown;
}

void tst_OpenPicture::dmFilesShowTheirPicture()
{
    QFETCH(QString, path);
    QFETCH(QImage, shown);
    RunUnderTest run;
    ScriptedSeams seams;
    seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    const QImage& picture = run.frame->picWindow()->picOrg->picture();
    // The sizes are compared first so that a wrong shape is reported as such and not just as a
    // differing picture.
    QCOMPARE(picture.size(), shown.size());
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             shown.convertToFormat(QImage::Format_RGB32));
    QVERIFY(!run.frame->menuOpen->isEnabled());
}

void tst_OpenPicture::cancelledDialogLeavesTheCursorAlone()
{
    RunUnderTest run;
    CursorWatchingSeams seams; // no answer: the dialog is cancelled
    run.frame->menuOpen->trigger();
    // Cancelling is no error, so it must bring up no message.
    QVERIFY(seams.messages.isEmpty());
    QVERIFY(!run.frame->picWindow());
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Each row ties a format's name in the help to one sample from the fixture lists.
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
    // The one row that expects a refusal: neither help page may name the format, and its sample
    // must leave no picture window.
    QTest::newRow("GIF") << "GIF"
                         << "GIF cut in half" << false;
}

void tst_OpenPicture::helpNamesTheFormatsThatOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, sample);
    QFETCH(bool, opens);
    // The flag is compared with the search result directly, so one line checks that the name is
    // present for true and absent for false. The search is case-sensitive.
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

void tst_OpenPicture::openDialogOffersEveryKindThatOpens_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("all");
    QTest::newRow("Chinese") << "Chi" << QStringLiteral("全部图片");
    QTest::newRow("English") << "Eng" << QStringLiteral("All pictures");
}

void tst_OpenPicture::openDialogOffersEveryKindThatOpens()
{
    QFETCH(QString, language);
    QFETCH(QString, all);
    QString filter;
    {
        // The inner block ends this run before the loop below starts others; only the filter
        // string is kept.
        RunUnderTest run;
        if (language == "Eng")
            run.frame->menuEnglish->trigger();
        run.frame->menuOpen->trigger(); // cancelled
        QCOMPARE(run.seams.openDialogs.size(), 1);
        filter = run.seams.openDialogs[0].filter;
    }
    // Captions and patterns alternate: "JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp" splits into four
    // parts, two for each entry. An odd count would mean a caption without its pattern and would
    // break the pairing in the loop.
    const QStringList parts = filter.split('|');
    QCOMPARE(parts.size() % 2, 0);
    QStringList names, patterns;
    for (int i = 0; i < parts.size(); i += 2) {
        // The caption is cut before " (", so "JPEG (*.jpg)" gives "JPEG", the form that
        // typeNames() is compared with.
        names << parts[i].left(parts[i].indexOf(" ("));
        patterns << parts[i + 1];
    }
    // The designed entries first and unchanged, then every other kind, then all of them.
    QCOMPARE(parts.mid(0, 4), (QStringList{"JPEG (*.jpg)", "*.jpg", "BMP (*.bmp)", "*.bmp"}));
    // The order counts as well as the names, and the entry for all pictures must be the last.
    QCOMPARE(names, picture::typeNames() << all);
    // Taking the last entry off leaves only the single kinds in patterns, so the loop compares
    // them with the combined entry and not that entry with itself.
    const QStringList everyPattern = patterns.takeLast().split(';');
    for (const QString& entry : patterns)
        for (const QString& pattern : entry.split(';'))
            QVERIFY2(everyPattern.contains(pattern), qPrintable(pattern));
    QVERIFY2(!filter.contains("gif", Qt::CaseInsensitive), qPrintable(filter));

    // A picture named by each pattern opens. The format is read from the content: where Qt
    // writes no picture of a kind, a PNG under that name stands for it.
    for (const QString& pattern : everyPattern) {
        // The star is dropped and the rest used as the ending: "*.jpg" becomes "sample.jpg".
        const QString name = m_dir.filePath("sample" + QString(pattern).remove('*'));
        // Zero stands for every pattern that is not one of the two DM kinds and selects the
        // ordinary image writer below.
        const int dmVersion = pattern == "*.dm3" ? 3 : pattern == "*.dm4" ? 4 : 0;
        // The suffix comes without its dot, as the names in Qt's list do.
        const bool qtWrites =
            QImageWriter::supportedImageFormats().contains(QFileInfo(name).suffix().toLatin1());
        const QString file =
            dmVersion ? Fixtures::writePictureFile(
                            m_dir.path(),
                            {pattern, QFileInfo(name).fileName(),
                             Fixtures::dmBytes({Fixtures::dmPicture(7, 48, 32)}, dmVersion, true)})
                      : Fixtures::writeImage(name, 48, 32, qtWrites ? nullptr : "PNG");
        // A new window for each pattern, because Open is disabled while a picture is shown.
        RunUnderTest run;
        run.seams.openAnswers << file;
        run.frame->menuOpen->trigger();
        QVERIFY2(run.frame->picWindow(), qPrintable(pattern));
        QVERIFY(run.seams.messages.isEmpty());
    }
}

QTEST_MAIN(tst_OpenPicture)
#include "tst_openpicture.moc"
