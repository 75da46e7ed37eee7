/*
 * Sample files are generated from small specs, written to a shared temporary folder and opened
 * through the scripted dialog of a fresh RunUnderTest. The same spec that produces a file's bytes
 * also produces the picture expected on screen, so the two cannot drift apart in the tables. Files
 * that fail are judged by the one message recorded and by the absence of a picture window. For
 * stacks, the label under the workspace is read in Chinese first and then again after switching to
 * English.
 */
#include "common/TestSupport.h"
#include "core/Module1.h"
#include "fixtures/MrcFiles.h"
#include "fixtures/SerFiles.h"
#include "fixtures/TiffStacks.h"
#include "surface/PictureSurface.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Module1;
using Fixtures::MrcSpec;
using Fixtures::SerSpec;

// File > Open with MRC files and TIA series, as the user goes: every sample type shows its
// picture, hostile files give the load message, and a series of spectra says why it does not
// open (what a drag records with their scale is tested beside the other files' scales). Stacks of
// every kind (MRC sections, series of pictures, TIFF pages) say so in the line under the workspace.
class tst_OpenMrcSer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void everyTypeShowsItsPicture_data();
    void everyTypeShowsItsPicture();
    void hostileFilesGiveTheLoadMessage_data();
    void hostileFilesGiveTheLoadMessage();
    void spectraGiveTheLoadMessageAndWhy_data();
    void spectraGiveTheLoadMessageAndWhy();
    void anEmiOpensItsSeries();
    void stacksSayHowManyPlanes_data();
    void stacksSayHowManyPlanes();

  private:
    // Gives the full path of the written file, or an empty string if it could not be opened or
    // took fewer bytes than given. An existing file of that name is replaced.
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

namespace {

const QString kLoadMessage =
    QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ");
const QString kLoadMessageEnglish = QStringLiteral(
    "Error when loading image, pls check the pattern or directory of the image file.");

} // namespace

QString tst_OpenMrcSer::write(const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(m_dir.path()).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    // The file is closed when f goes out of scope, so its bytes are on disk before the caller
    // passes the path on.
    return f.fileName();
}

void tst_OpenMrcSer::everyTypeShowsItsPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QImage>("shown");
    // The file name doubles as the row name, which is what a failing row prints.
    for (const auto& c : Fixtures::mrcAcceptedCases())
        QTest::newRow(qPrintable(c.file.name))
            << Fixtures::writePictureFile(m_dir.path(), c.file) << Fixtures::mrcShown(c.spec);
    for (const auto& c : Fixtures::serAcceptedCases())
        QTest::newRow(qPrintable(c.file.name))
            << Fixtures::writePictureFile(m_dir.path(), c.file) << Fixtures::serShown(c.spec);
}

void tst_OpenMrcSer::everyTypeShowsItsPicture()
{
    QFETCH(QString, path);
    QFETCH(QImage, shown);
    RunUnderTest run;
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    const QImage& picture = run.frame->picWindow()->picOrg->picture();
    // Only the opened picture is converted: the expected one must already be Grayscale8, since
    // images of different formats do not compare equal.
    QCOMPARE(picture.convertToFormat(QImage::Format_Grayscale8), shown);
    // Open stays disabled while a picture is up, so a second file needs a new RunUnderTest.
    QVERIFY(!run.frame->menuOpen->isEnabled());
}

void tst_OpenMrcSer::hostileFilesGiveTheLoadMessage_data()
{
    QTest::addColumn<QString>("path");
    for (const auto& f : Fixtures::mrcHostileFiles() + Fixtures::serHostileFiles())
        QTest::newRow(qPrintable(f.name)) << Fixtures::writePictureFile(m_dir.path(), f);
}

void tst_OpenMrcSer::hostileFilesGiveTheLoadMessage()
{
    QFETCH(QString, path);
    RunUnderTest run;
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QCOMPARE(run.seams.messages.size(), 1);
    // Only the beginning is compared, which leaves room for a second line giving a reason, as the
    // spectra rows expect.
    QVERIFY(run.seams.messages[0].text.startsWith(kLoadMessage));
    QCOMPARE(run.seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    QVERIFY(run.frame->menuOpen->isEnabled());
}

void tst_OpenMrcSer::spectraGiveTheLoadMessageAndWhy_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");
    // The expected text is the ordinary load message, a line break and then the reason, compared
    // as a whole.
    QTest::newRow("Chinese") << false
                             << kLoadMessage + '\n' +
                                    QStringLiteral("这个文件只含谱线，不含图片。");
    QTest::newRow("English") << true
                             << kLoadMessageEnglish + '\n' +
                                    QStringLiteral("This file holds spectra, not pictures.");
}

void tst_OpenMrcSer::spectraGiveTheLoadMessageAndWhy()
{
    QFETCH(bool, english);
    QFETCH(QString, text);
    // Five spectra of 1024 channels: with the spectra flag set, width is the length of one
    // spectrum and the height keeps its default.
    SerSpec spectra;
    spectra.spectra = true;
    spectra.width = 1024;
    spectra.elements = 5;
    RunUnderTest run;
    // The language is switched before opening, because the message is worded while the open
    // command runs.
    if (english)
        run.frame->menuEnglish->trigger();
    run.seams.openAnswers << write(QStringLiteral("eds_1.ser"), Fixtures::serBytes(spectra));
    run.frame->menuOpen->trigger();
    QCOMPARE(run.seams.messages.size(), 1);
    QCOMPARE(run.seams.messages[0].text, text);
    QVERIFY(!run.frame->picWindow());
}

void tst_OpenMrcSer::anEmiOpensItsSeries()
{
    SerSpec s;
    s.dataType = 5;
    s.width = 30;
    s.height = 20;
    // The series must lie beside the .emi before that is opened, under the same base name: tia.emi
    // goes with tia_1.ser. The returned path is not needed, as only the .emi is given to the
    // dialog.
    write(QStringLiteral("tia_1.ser"), Fixtures::serBytes(s));
    RunUnderTest run;
    run.seams.openAnswers << write(QStringLiteral("tia.emi"), Fixtures::emiBytes());
    run.frame->menuOpen->trigger();
    QVERIFY(run.seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    // The expected picture comes from the series' spec, which shows that the pixels were taken
    // from the .ser although the user chose the .emi.
    QCOMPARE(run.frame->picWindow()->picOrg->picture().convertToFormat(QImage::Format_Grayscale8),
             Fixtures::serShown(s));
}

void tst_OpenMrcSer::stacksSayHowManyPlanes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("planes");
    // Only the depth is set; the other fields keep the spec's defaults, since this table is about
    // the count and not the pixels.
    MrcSpec sections;
    sections.depth = 5;
    QTest::newRow("MRC of 5 sections") << write("five.mrcs", Fixtures::mrcBytes(sections)) << 5;
    SerSpec series;
    series.elements = 4;
    QTest::newRow("SER of 4 pictures") << write("four_1.ser", Fixtures::serBytes(series)) << 4;
    for (const auto& c : Fixtures::tiffStackCases()) {
        // Single-page cases are left out because the test demands a visible line with a stack
        // count.
        if (c.planes > 1)
            QTest::newRow(qPrintable(c.file.name))
                << Fixtures::writePictureFile(m_dir.path(), c.file) << c.planes;
    }
}

void tst_OpenMrcSer::stacksSayHowManyPlanes()
{
    QFETCH(QString, path);
    QFETCH(int, planes);
    RunUnderTest run;
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.frame->picWindow());
    QLabel* line = run.frame->pictureFactsLine();
    QVERIFY(line && line->isVisible());
    // For the MRC row the placeholder becomes 5, so the line must contain "共 5 帧"; other facts may
    // stand around it.
    QVERIFY2(line->text().contains(QStringLiteral("共 %1 帧").arg(planes)),
             qPrintable(line->text()));
    // The stack text must follow the language while the picture stays open, without a second
    // opening.
    run.frame->menuEnglish->trigger();
    QVERIFY2(line->text().contains(QStringLiteral("Stack: plane 1 of %1").arg(planes)),
             qPrintable(line->text()));
}

QTEST_MAIN(tst_OpenMrcSer)
#include "tst_openmrcser.moc"
