#include "common/TestSupport.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "fixtures/EmdFiles.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Module1;

// EMD files through File > Open and Set > Scale from file, as a user goes: the picture shown,
// the line under the workspace, the scale, and the load message for files that are not EMD.
class tst_OpenEmd : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void emdFilesShowTheirPicture_data();
    void emdFilesShowTheirPicture();
    void refusedFilesGiveTheLoadMessage_data();
    void refusedFilesGiveTheLoadMessage();
    void dragRecordsPixelsTimesTheFilesPixelSize_data();
    void dragRecordsPixelsTimesTheFilesPixelSize();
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
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.seams.messages.isEmpty());
    QVERIFY(run.frame->picWindow());
    const QImage& picture = run.frame->picWindow()->picOrg->picture();
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
             shown.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(run.frame->menuScaleFromFile->isEnabled(), scale);
    QLabel* line = run.frame->pictureFactsLine();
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
    QCOMPARE(run.seams.messages.size(), 1);
    QCOMPARE(run.seams.messages[0].text, kLoadMessage);
    QCOMPARE(run.seams.messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!run.frame->picWindow());
    QVERIFY(run.frame->menuOpen->isEnabled());
}

void tst_OpenEmd::dragRecordsPixelsTimesTheFilesPixelSize_data()
{
    using namespace Fixtures;
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("pixelSize"); // in the unit below
    QTest::addColumn<QString>("unit");
    // Pictures large enough for a drag a row, clear of the labels before it.
    const auto velox = [this](const QString& name, const QByteArray& metadata) {
        return write(
            {name, name + ".emd", veloxBytes({{"0a", EmdType::UInt16, 240, 560, 1, metadata}})});
    };
    const auto open = [this](const QString& name, double step, const QString& units) {
        return write(
            {name, name + ".emd", openEmdBytes({EmdType::Float32, 240, 560, 1, step, units})});
    };
    QTest::newRow("Velox, metres")
        << velox("m", veloxMetadataJson("1.234e-10", "1.234e-10")) << 0.1234 << "nm";
    QTest::newRow("Velox, nm") << velox("nm", veloxMetadataJson("2.615", "2.615", "nm")) << 2.615
                               << "nm";
    QTest::newRow("Velox, µm") << velox("um", veloxMetadataJson("0.0456", "0.0456", "µm")) << 0.0456
                               << "um";
    QTest::newRow("open EMD, n_m") << open("open-nm", 0.25, "n_m") << 0.25 << "nm";
    QTest::newRow("open EMD, Å") << open("open-a", 1.5, QStringLiteral("Å")) << 0.15 << "nm";
    QTest::newRow("open EMD, [u_m]") << open("open-um", 0.002, "[u_m]") << 2.0 << "nm";
}

void tst_OpenEmd::dragRecordsPixelsTimesTheFilesPixelSize()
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
    platform::ListView* records = frame->counting()->lstview;
    int row = 0;
    for (int n : {1, 2, 7, 15, 37, 64, 101, 200}) {
        const int y = 10 + 20 * row++;
        const int before = records->count();
        TestSupport::leftDrag(frame->picWindow()->pic, QPoint(10, y), QPoint(10 + n, y));
        QCOMPARE(records->count(), before + 1);
        QCOMPARE(records->subItem(before + 1, 1), NumberText::fixed2(float(n * pixelSize)));
    }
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
    QVERIFY2(line->text().contains(QStringLiteral("0.0000000003 m")) ||
                 line->text().contains(QStringLiteral("3e-10 m")),
             qPrintable(line->text()));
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
