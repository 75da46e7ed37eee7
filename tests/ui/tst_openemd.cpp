/*
 * Each test puts sample files in one temporary folder, queues a path as the scripted answer to the
 * open dialog, triggers the menu command and inspects the main window. The data functions write
 * the files and hand path and expected result to the test function of the same name as a row.
 * Every row builds its own RunUnderTest, so no picture or language setting carries over, while the
 * folder is shared until the test object goes. The last test follows one file through opening, two
 * language changes and closing.
 */
#include "common/TestSupport.h"
#include "core/Module1.h"
#include "fixtures/EmdFiles.h"
#include "surface/PictureSurface.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Module1;

// EMD files through File > Open, as a user goes: the picture shown, the line under the
// workspace, whether the file offers its scale, and the load message for files that are not
// EMD. What a drag records with the file's scale is tested beside the other files' scales.
class tst_OpenEmd : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void emdFilesShowTheirPicture_data();
    void emdFilesShowTheirPicture();
    void refusedFilesGiveTheLoadMessage_data();
    void refusedFilesGiveTheLoadMessage();
    void theLineUnderTheWorkspaceNamesThePictureShown();

  private:
    QString write(const Fixtures::PictureFile& file)
    {
        return Fixtures::writePictureFile(m_dir.path(), file);
    }
    QTemporaryDir m_dir;
};

namespace {

const QString kLoadMessage =
    QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ");

// Returns a copy, because the list being searched is gone once the loop ends. An unknown name
// yields a default-constructed case and is not reported here.
Fixtures::EmdCase caseNamed(const QString& name)
{
    for (const auto& c : Fixtures::emdAcceptedCases())
        if (c.file.name == name)
            return c;
    return {};
}

} // namespace

void tst_OpenEmd::emdFilesShowTheirPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QImage>("shown");
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("scale");
    // The scale column records only whether the case has a pixel size, not its value.
    for (const auto& c : Fixtures::emdAcceptedCases())
        QTest::newRow(qPrintable(c.file.name))
            << write(c.file) << c.shown << c.planes << c.pixelNm.has_value();
}

void tst_OpenEmd::emdFilesShowTheirPicture()
{
    QFETCH(QString, path);
    QFETCH(QImage, shown);
    QFETCH(int, planes);
    QFETCH(bool, scale);
    RunUnderTest run;
    // The answer has to be queued before the trigger, which asks for the file name.
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    const QImage& picture = run.frame->picWindow()->picOrg->picture();
    // Both sides go to RGB32 because QImage's equality also looks at the format; what counts here
    // is the colour shown, not how it is stored.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             shown.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(run.frame->menuScaleFromFile->isEnabled(), scale);
    QLabel* line = run.frame->pictureFactsLine();
    // A single-plane file skips this block, so its row neither demands nor forbids a line.
    if (planes > 1) {
        QVERIFY(line && line->isVisible());
        QVERIFY2(line->text().contains(QStringLiteral("共 %1 帧").arg(planes)),
                 qPrintable(line->text()));
    }
}

void tst_OpenEmd::refusedFilesGiveTheLoadMessage_data()
{
    QTest::addColumn<QString>("path");
    for (const auto& file : Fixtures::emdHostileFiles())
        QTest::newRow(qPrintable(file.name)) << write(file);
}

void tst_OpenEmd::refusedFilesGiveTheLoadMessage()
{
    QFETCH(QString, path);
    RunUnderTest run;
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    // The count comes first because the next lines index the list, which must not be empty.
    QCOMPARE(run.seams.messages.size(), 1);
    QCOMPARE(run.seams.messages[0].text, kLoadMessage);
    QCOMPARE(run.seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    // After a refusal the user must be able to try another file straight away.
    QVERIFY(run.frame->menuOpen->isEnabled());
}

void tst_OpenEmd::theLineUnderTheWorkspaceNamesThePictureShown()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    run.seams.openAnswers << write(caseNamed("Velox, three pictures").file);
    frame->menuOpen->trigger();
    QVERIFY(frame->picWindow());
    QLabel* line = frame->pictureFactsLine();
    QVERIFY(line && line->isVisible());
    QVERIFY2(line->text().contains(QStringLiteral("文件中有 3 幅图像, 显示第 1 幅 (HAADF)")),
             qPrintable(line->text()));
    // Fixed and exponent notation both pass: 0.0000000003 m and 3e-10 m are the same 0.3 nm.
    QVERIFY2(line->text().contains(QStringLiteral("0.0000000003 m")) ||
                 line->text().contains(QStringLiteral("3e-10 m")),
             qPrintable(line->text()));
    // The label fetched before the switch is read again after it, so the text has to change in
    // place on the same widget.
    frame->menuEnglish->trigger();
    QVERIFY2(line->text().contains(QStringLiteral("3 pictures in the file; the first (HAADF) is "
                                                  "shown")),
             qPrintable(line->text()));
    frame->menuChinese->trigger();
    QVERIFY2(line->text().contains(QStringLiteral("文件中有 3 幅图像")), qPrintable(line->text()));
    frame->menuClose->trigger();
    QVERIFY(!frame->statusBar()->isVisible());
}

QTEST_MAIN(tst_OpenEmd)
#include "tst_openemd.moc"
