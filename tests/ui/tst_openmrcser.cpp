#include "common/TestSupport.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "fixtures/MrcFiles.h"
#include "fixtures/SerFiles.h"
#include "fixtures/TiffStacks.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/frmCounting.h"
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

// File > Open and Set > Scale from file with MRC files and TIA series, as the user goes: every
// sample type shows its picture, every calibration gives its pixel size to a drag, hostile files
// give the load message, and a series of spectra says why it does not open. Stacks of every
// kind (MRC sections, series of pictures, TIFF pages) say so in the line under the workspace.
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
    void dragRecordsPixelsTimesTheFilesPixelSize_data();
    void dragRecordsPixelsTimesTheFilesPixelSize();
    void filesWithoutAScaleLeaveTheCommandOff_data();
    void filesWithoutAScaleLeaveTheCommandOff();
    void stacksSayHowManyPlanes_data();
    void stacksSayHowManyPlanes();

  private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

namespace {

const QString kLoadMessage =
    QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ");
const QString kLoadMessageEnglish = QStringLiteral(
    "Error when loading image, pls check the pattern or directory of the image file.");

constexpr int kWidth = 240;
constexpr int kHeight = 560;

QByteArray mrcWith(float angstrom, bool little = true)
{
    MrcSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.cellX = kWidth * angstrom;
    s.cellY = kHeight * angstrom;
    s.littleEndian = little;
    return Fixtures::mrcBytes(s);
}

QByteArray serWith(double metres, int version = 0x0210)
{
    SerSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.deltaX = s.deltaY = metres;
    s.version = version;
    return Fixtures::serBytes(s);
}

} // namespace

QString tst_OpenMrcSer::write(const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(m_dir.path()).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

void tst_OpenMrcSer::everyTypeShowsItsPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QImage>("shown");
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
    QCOMPARE(picture.convertToFormat(QImage::Format_Grayscale8), shown);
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
    QVERIFY(run.seams.messages[0].text.startsWith(kLoadMessage));
    QCOMPARE(run.seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    QVERIFY(run.frame->menuOpen->isEnabled());
}

void tst_OpenMrcSer::spectraGiveTheLoadMessageAndWhy_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");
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
    SerSpec spectra;
    spectra.spectra = true;
    spectra.width = 1024;
    spectra.elements = 5;
    RunUnderTest run;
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
    write(QStringLiteral("tia_1.ser"), Fixtures::serBytes(s));
    RunUnderTest run;
    run.seams.openAnswers << write(QStringLiteral("tia.emi"), Fixtures::emiBytes());
    run.frame->menuOpen->trigger();
    QVERIFY(run.seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    QCOMPARE(run.frame->picWindow()->picOrg->picture().convertToFormat(QImage::Format_Grayscale8),
             Fixtures::serShown(s));
}

void tst_OpenMrcSer::dragRecordsPixelsTimesTheFilesPixelSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("pixelSize"); // in the unit below
    QTest::addColumn<QString>("unit");
    QTest::newRow("MRC, 2.5 Å") << write("a.mrc", mrcWith(2.5f)) << 0.25 << "nm";
    QTest::newRow("MRC big-endian, 12.34 Å")
        << write("b.mrc", mrcWith(12.34f, false)) << 1.234 << "nm";
    QTest::newRow("MRC, 0.5 Å") << write("c.mrc", mrcWith(0.5f)) << 0.05 << "nm";
    QTest::newRow("SER, 2.615 nm") << write("d_1.ser", serWith(2.615e-9)) << 2.615 << "nm";
    QTest::newRow("SER 0x220, 0.48828125 µm")
        << write("e_1.ser", serWith(4.8828125e-7, 0x0220)) << 0.48828125 << "um";
    QTest::newRow("SER, 35.5 pm") << write("f_1.ser", serWith(35.5e-12)) << 0.0355 << "nm";
}

void tst_OpenMrcSer::dragRecordsPixelsTimesTheFilesPixelSize()
{
    QFETCH(QString, path);
    QFETCH(double, pixelSize);
    QFETCH(QString, unit);
    RunUnderTest run;
    frmMain* frame = run.frame;
    run.seams.openAnswers << path;
    frame->menuOpen->trigger();
    QVERIFY(frame->picWindow());
    QVERIFY(frame->menuScaleFromFile->isEnabled());
    frame->menuScaleFromFile->trigger();
    QCOMPARE(strMode, QString(kModeMeasure));
    QCOMPARE(strRulerUnit, unit);
    QWidget* pic = frame->picWindow()->pic;
    platform::ListView* records = frame->counting()->lstview;
    int row = 0;
    for (int n : {1, 7, 10, 37, 101, 200}) {
        const int y = 10 + 20 * row++;
        const int before = records->count();
        TestSupport::leftDrag(pic, QPoint(10, y), QPoint(10 + n, y));
        QCOMPARE(records->count(), before + 1);
        QCOMPARE(records->subItem(before + 1, 1), NumberText::fixed2(float(n * pixelSize)));
    }
}

void tst_OpenMrcSer::filesWithoutAScaleLeaveTheCommandOff_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("MRC with a cell of zero") << write("zero.mrc", mrcWith(0));
    QTest::newRow("MRC with a cell equal to its sizes") << write("one.mrc", mrcWith(1));
    QTest::newRow("SER without a calibration") << write("none_1.ser", serWith(0));
    QTest::newRow("SER of 2 m a pixel") << write("huge_1.ser", serWith(2));
}

void tst_OpenMrcSer::filesWithoutAScaleLeaveTheCommandOff()
{
    QFETCH(QString, path);
    RunUnderTest run;
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.frame->picWindow());
    QVERIFY(!run.frame->menuScaleFromFile->isEnabled());
}

void tst_OpenMrcSer::stacksSayHowManyPlanes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("planes");
    MrcSpec sections;
    sections.depth = 5;
    QTest::newRow("MRC of 5 sections") << write("five.mrcs", Fixtures::mrcBytes(sections)) << 5;
    SerSpec series;
    series.elements = 4;
    QTest::newRow("SER of 4 pictures") << write("four_1.ser", Fixtures::serBytes(series)) << 4;
    for (const auto& c : Fixtures::tiffStackCases()) {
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
    QVERIFY2(line->text().contains(QStringLiteral("共 %1 帧").arg(planes)),
             qPrintable(line->text()));
    run.frame->menuEnglish->trigger();
    QVERIFY2(line->text().contains(QStringLiteral("Stack: plane 1 of %1").arg(planes)),
             qPrintable(line->text()));
}

QTEST_MAIN(tst_OpenMrcSer)
#include "tst_openmrcser.moc"
