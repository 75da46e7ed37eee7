#include "common/TestSupport.h"
#include "core/CommandLine.h"
#include "core/Module1.h"
#include "picture/PictureTypes.h"
#include "platform/QtTranslations.h"
#include "surface/PictureSurface.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using CommandLine::Action;

// `pellisk [options] [picture...]`: what the command line asks for, and the picture it names
// opened on the same road as File > Open.
class tst_CommandLine : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();

    void requests_data();
    void requests();
    void sameAsTheOpenDialog_data();
    void sameAsTheOpenDialog();
    void programAnswersWithoutADisplay_data();
    void programAnswersWithoutADisplay();
    void programSaysWhichNamesItIgnored();
    void helpNamesTheKindsThatOpen();

  private:
    // What a user can see of a run after an open, to compare two roads.
    static QStringList snapshot(const RunUnderTest& run);

    QTemporaryDir m_dir;
    QString m_good, m_other, m_dashed, m_bad, m_missing;
};

void tst_CommandLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = Fixtures::writeImage(m_dir.filePath("Probe 3 – 颗粒.jpg"), 120, 90);
    m_other = Fixtures::writeImage(m_dir.filePath("other.bmp"), 60, 40);
    m_dashed = Fixtures::writeImage(m_dir.filePath("-dashed.png"), 50, 30);
    for (const auto& [name, file] : Fixtures::writeBadPictures(m_dir.path())) {
        if (name == "text named .jpg")
            m_bad = file;
        if (name == "missing file")
            m_missing = file;
    }
    QVERIFY(!m_bad.isEmpty() && !m_missing.isEmpty());
}

void tst_CommandLine::requests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("exitCode"); // -1: the program runs
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message"); // the load message box, if any

    const QString zh = QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ");
    const QString en = QStringLiteral(
        "Error when loading image, pls check the pattern or directory of the image file.");
    const QString usage = QStringLiteral("Usage: pellisk [options] [picture]\n"
                                         "Try 'pellisk --help' for more information.\n");
    const QString version = QStringLiteral("Pellisk " PELLISK_VERSION "\n");
    const QString p = QStringLiteral("pellisk");

    QTest::newRow("no picture") << QStringList{p} << "Chi" << -1 << ""
                                << "" << false << "";
    QTest::newRow("one picture") << QStringList{p, m_good} << "Chi" << -1 << ""
                                 << "" << true << "";
    QTest::newRow("a bad picture") << QStringList{p, m_bad} << "Chi" << -1 << ""
                                   << "" << false << zh;
    QTest::newRow("a bad picture, English") << QStringList{p, m_bad} << "Eng" << -1 << ""
                                            << "" << false << en;
    QTest::newRow("a missing file") << QStringList{p, m_missing} << "Chi" << -1 << ""
                                    << "" << false << zh;
    QTest::newRow("two names") << QStringList{p, m_good, m_other} << "Chi" << -1 << ""
                               << "pellisk: opens one picture at a time; ignored: '" + m_other +
                                      "'\n"
                               << true << "";
    QTest::newRow("three names, the first missing")
        << QStringList{p, m_missing, m_good, m_other} << "Chi" << -1 << ""
        << "pellisk: opens one picture at a time; ignored: '" + m_good + "', '" + m_other + "'\n"
        << false << zh;
    QTest::newRow("a name after --") << QStringList{p, "--", m_dashed} << "Chi" << -1 << ""
                                     << "" << true << "";
    QTest::newRow("Qt's own options")
        << QStringList{p, "-platform", "offscreen", "-reverse", m_good} << "Chi" << -1 << ""
        << "" << true << "";
    QTest::newRow("an unknown option")
        << QStringList{p, "--frobnicate", m_good} << "Chi" << 2 << ""
        << "pellisk: Unknown option 'frobnicate'.\n" + usage << false << "";
    QTest::newRow("an unknown short option")
        << QStringList{p, "-x"} << "Chi" << 2 << ""
        << "pellisk: Unknown option 'x'.\n" + usage << false << "";
    QTest::newRow("a Qt option without its value")
        << QStringList{p, "-style"} << "Chi" << 2 << ""
        << "pellisk: Missing value after '-style'.\n" + usage << false << "";
    QTest::newRow("--version") << QStringList{p, "--version"} << "Chi" << 0 << version << ""
                               << false << "";
    QTest::newRow("-v with a picture")
        << QStringList{p, "-v", m_good} << "Chi" << 0 << version << "" << false << "";
}

void tst_CommandLine::requests()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(bool, opens);
    QFETCH(QString, message);

    // The program reads its command line before any window loads Qt's Chinese catalogue, which
    // would otherwise translate the parser's own error texts.
    platform::useQtChinese(false);
    const CommandLine::Request request = CommandLine::parse(arguments);
    QCOMPARE(request.output, output);
    QCOMPARE(request.errors, errors);
    if (exitCode >= 0) {
        QVERIFY(request.action != Action::Run);
        QCOMPARE(request.exitCode, exitCode);
        return;
    }
    QCOMPARE(request.action, Action::Run);

    // What main() does with it once the frame is up.
    RunUnderTest run;
    if (language == "Eng")
        run.frame->menuEnglish->trigger();
    if (!request.picture.isEmpty())
        run.frame->openImageFile(request.picture);

    QCOMPARE(run.frame->picWindow() != nullptr, opens);
    QCOMPARE(run.frame->menuOpen->isEnabled(), !opens);
    QCOMPARE(run.frame->menuClose->isEnabled(), opens);
    QCOMPARE(run.seams.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(run.seams.messages[0].text, message);
        QCOMPARE(run.seams.messages[0].icon, platform::MessageIcon::Critical);
    }
    QVERIFY(run.seams.openDialogs.isEmpty());
}

void tst_CommandLine::sameAsTheOpenDialog_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a picture") << m_good;
    QTest::newRow("a bad picture") << m_bad;
    QTest::newRow("a missing file") << m_missing;
}

void tst_CommandLine::sameAsTheOpenDialog()
{
    QFETCH(QString, file);
    QStringList byDialog, byName;
    {
        RunUnderTest run;
        run.seams.openAnswers << file;
        run.frame->menuOpen->trigger();
        byDialog = snapshot(run);
    }
    {
        RunUnderTest run;
        const CommandLine::Request request = CommandLine::parse({"pellisk", file});
        run.frame->openImageFile(request.picture);
        byName = snapshot(run);
    }
    QCOMPARE(byName, byDialog);
}

QStringList tst_CommandLine::snapshot(const RunUnderTest& run)
{
    frmMain* frame = run.frame;
    QStringList seen;
    for (const auto& m : run.seams.messages)
        seen << "message: " + m.title + " / " + m.text;
    for (QAction* a : {frame->menuOpen, frame->menuClose, frame->menuSetScale, frame->menuZoomIn,
                       frame->menuZoomOut, frame->menuZoomNow})
        seen << a->objectName() + ": " + a->text() + (a->isEnabled() ? " on" : " off");
    seen << "mode: " + Module1::strMode;
    if (frmPic* pic = frame->picWindow()) {
        const QWidget* window = pic->parentWidget();
        seen << QStringLiteral("window at %1,%2 size %3x%4")
                    .arg(window->x())
                    .arg(window->y())
                    .arg(window->width())
                    .arg(window->height());
        seen << QStringLiteral("picture %1x%2").arg(pic->pic->width()).arg(pic->pic->height());
        seen << "caption: " + window->windowTitle();
    }
    return seen;
}

namespace {

// The built program with no display at all: no DISPLAY, no Wayland, no platform chosen.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// What the program wrote, with Windows' console line ends read as "\n".
QString consoleText(const QByteArray& written)
{
    return QString::fromLocal8Bit(written).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void tst_CommandLine::programAnswersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errorsStart");
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("Pellisk " PELLISK_VERSION "\n") << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: pellisk [options] [picture]"
                            << "";
    QTest::newRow("an unknown option")
        << QStringList{"--frobnicate"} << 2 << ""
        << "pellisk: Unknown option 'frobnicate'.\nUsage: pellisk [options] [picture]\n";
}

void tst_CommandLine::programAnswersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errorsStart);
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(PELLISK_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60000));
    const QString out = consoleText(program.readAllStandardOutput());
    const QString err = consoleText(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    QVERIFY2(errorsStart.isEmpty() ? err.isEmpty() : err.startsWith(errorsStart), qPrintable(err));
    if (arguments.first() == "--help") {
        QVERIFY(out.contains("--version"));
        QVERIFY2(!out.contains("platform"), "Qt's own options stay out of the help");
    }
}

void tst_CommandLine::programSaysWhichNamesItIgnored()
{
    QProcess program;
    QProcessEnvironment env = withoutDisplay();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PELLISK_PROGRAM), {"-platform", "offscreen", m_good, m_other});
    QVERIFY(program.waitForStarted());
    const QString expected = "pellisk: opens one picture at a time; ignored: '" + m_other + "'\n";
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT(consoleText(err += program.readAllStandardError()).contains(expected),
                             60000);
    QCOMPARE(program.state(), QProcess::Running); // the picture opened, the frame waits for use
    program.kill();
    program.waitForFinished();
}

void tst_CommandLine::helpNamesTheKindsThatOpen()
{
    // As one line: the help wraps long descriptions.
    const QString help = CommandLine::parse({"pellisk", "--help"}).output.simplified();
    const QString kinds = "(" + picture::typeNames().join(", ") + ")";
    QVERIFY2(help.contains(kinds), qPrintable(help));
    QVERIFY2(!help.contains("GIF"), qPrintable(help));
}

QTEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
