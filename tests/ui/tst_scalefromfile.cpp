#include "common/TestSupport.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "fixtures/DmFiles.h"
#include "fixtures/EmdFiles.h"
#include "fixtures/MrcFiles.h"
#include "fixtures/SerFiles.h"
#include "fixtures/TiffFiles.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Module1;

// Set -> Scale from file, through the Open command as the user goes: the file's pixel size
// becomes the scale, and a drag of N pixels then records N times that size, at every zoom.
class tst_ScaleFromFile : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void dragRecordsPixelsTimesTheFilesPixelSize_data();
    void dragRecordsPixelsTimesTheFilesPixelSize();
    void onlyALengthCalibrationEnablesTheCommand_data();
    void onlyALengthCalibrationEnablesTheCommand();
    void theRulerRouteStaysOpenAndClosingForgetsTheFile();
    void theLineUnderTheWorkspaceTellsWhatTheFileSays();
    void theLineSaysWhyAndWhereInTheProgramsLanguage_data();
    void theLineSaysWhyAndWhereInTheProgramsLanguage();

  private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 560;

QByteArray tiffWith(QList<Fixtures::TiffTag> tags)
{
    Fixtures::TiffSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.type = picture::SampleType::UInt8;
    spec.tags = std::move(tags);
    return Fixtures::tiffFile(spec);
}

QByteArray dmWith(double scale, const QString& unit, int version = 4)
{
    Fixtures::DmPicture p = Fixtures::dmPicture(7, kWidth, kHeight); // float32
    p.calibration = Fixtures::DmCalibration{scale, scale, unit, unit};
    return Fixtures::dmBytes({Fixtures::dmThumbnail(), p}, version, true);
}

QByteArray mrcWith(float angstrom, bool little = true)
{
    Fixtures::MrcSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.cellX = kWidth * angstrom;
    s.cellY = kHeight * angstrom;
    s.littleEndian = little;
    return Fixtures::mrcBytes(s);
}

QByteArray serWith(double metres, int version = 0x0210)
{
    Fixtures::SerSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.deltaX = s.deltaY = metres;
    s.version = version;
    return Fixtures::serBytes(s);
}

QByteArray veloxWith(const QByteArray& metadata)
{
    using namespace Fixtures;
    return veloxBytes({{"0a", EmdType::UInt16, kWidth, kHeight, 1, metadata}});
}

QByteArray openEmdWith(double step, const QString& units)
{
    using namespace Fixtures;
    return openEmdBytes({EmdType::Float32, kWidth, kHeight, 1, step, units});
}

void zoomTo(frmMain* frame, float zoom)
{
    frame->menuZoomFull->trigger();
    while (sngZoom < zoom)
        frame->menuZoomOut->trigger();
    while (sngZoom > zoom)
        frame->menuZoomIn->trigger();
}

} // namespace

QString tst_ScaleFromFile::write(const QString& name, const QByteArray& bytes)
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

void tst_ScaleFromFile::dragRecordsPixelsTimesTheFilesPixelSize_data()
{
    using namespace Fixtures;
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("pixelSize"); // in the unit below
    QTest::addColumn<QString>("unit");
    QTest::newRow("FEI 34682, metres")
        << write("fei.tif", tiffWith({asciiTag(34682, feiText("2.615e-009", "2.615e-009"))}))
        << 2.615 << "nm";
    QTest::newRow("FEI 34680, metres")
        << write("feisfeg.tif",
                 tiffWith({asciiTag(34680, feiText("4.8828125e-007", "4.8828125e-007"))}))
        << 0.48828125 << "um";
    QTest::newRow("Zeiss 34118, nm")
        << write("zeiss.tif",
                 tiffWith({asciiTag(34118, zeissText({"Image Pixel Size = 3.437 nm"}))}))
        << 3.437 << "nm";
    QTest::newRow("Zeiss 34118, um")
        << write("zeiss-um.tif",
                 tiffWith({asciiTag(34118, zeissText({"Image Pixel Size = 1.123 \u00B5m"}))}))
        << 1.123 << "um";
    QTest::newRow("ImageJ, micron")
        << write("imagej.tif",
                 tiffWith({asciiTag(270, imageJDescription({"unit=micron"})),
                           rationalTag(282, 8, 1), rationalTag(283, 8, 1), shortTag(296, {1})}))
        << 0.125 << "um";
    QTest::newRow("OME, nm")
        << write("ome.tif", tiffWith({asciiTag(
                                270, omeXml("PhysicalSizeX=\"0.7731\" PhysicalSizeXUnit=\"nm\" "
                                            "PhysicalSizeY=\"0.7731\" PhysicalSizeYUnit=\"nm\""))}))
        << 0.7731 << "nm";
    // A Zeiss picture saved at half the scan's width: the field width over the picture's.
    QTest::newRow("Zeiss 34118, saved at half the scan")
        << write("zeiss-half.tif",
                 tiffWith({asciiTag(34118, zeissText({"Pixel Size = 5 nm", "Width = 2.4 \u00B5m",
                                                      "Store resolution = 480 * 1120"}))}))
        << 10.0 << "nm";
    QTest::newRow("FEI 34682, navigation camera without [Scan]")
        << write("fei-nav.tif", tiffWith({asciiTag(34682, feiBeamText("IRBeam", "0.0024", "0.0056",
                                                                      {}, kWidth, kHeight))}))
        << 10.0 << "um";
    QTest::newRow("FEI 34682, ion beam beside a left-over [EScan]")
        << write("fei-ion.tif",
                 tiffWith({asciiTag(
                     34682, feiBeamText("IBeam", "2.4e-006", "5.6e-006",
                                        {"[EScan]", "PixelWidth=1e-009", "PixelHeight=1e-009", ""},
                                        kWidth, kHeight))}))
        << 10.0 << "nm";
    QTest::newRow("ImageJ, um with pixels per centimetre")
        << write("imagej-cm.tif", tiffWith({asciiTag(270, imageJDescription({"unit=um"})),
                                            rationalTag(282, 20000, 1), rationalTag(283, 20000, 1),
                                            shortTag(296, {3})}))
        << 0.5 << "um";
    QTest::newRow("OME, the image of the first page")
        << write("ome-two.tif",
                 tiffWith({asciiTag(
                     270, omeSetXml({{"PhysicalSizeX=\"3\" PhysicalSizeXUnit=\"nm\"", 1},
                                     {"PhysicalSizeX=\"7\" PhysicalSizeXUnit=\"nm\"", 0}}))}))
        << 7.0 << "nm";
    write("jeol-new.txt", jeolTextOf({"$CM_FULL_SIZE 240 560", "$CM_PIXEL_SIZE 2.5nm"}));
    QTest::newRow("JEOL sidecar, single-$ keys")
        << write("jeol-new.tif", tiffWith({})) << 2.5 << "nm";
    QTest::newRow("DM4, nm") << write("nm.dm4", dmWith(0.0123, "nm")) << 0.0123 << "nm";
    QTest::newRow("DM3, angstrom")
        << write("a.dm3", dmWith(1.7, QStringLiteral("\u00C5"), 3)) << 0.17 << "nm";
    QTest::newRow("DM4, pm") << write("pm.dm4", dmWith(35.5, "pm")) << 0.0355 << "nm";
    QTest::newRow("DM4, um") << write("um.dm4", dmWith(0.2345, QStringLiteral("\u00B5m"))) << 0.2345
                             << "um";
    QTest::newRow("DM4, mm") << write("mm.dm4", dmWith(0.0213, "mm")) << 0.0213 << "mm";
    QTest::newRow("Velox, metres")
        << write("m.emd", veloxWith(veloxMetadataJson("1.234e-10", "1.234e-10"))) << 0.1234 << "nm";
    QTest::newRow("Velox, nm") << write("nm.emd",
                                        veloxWith(veloxMetadataJson("2.615", "2.615", "nm")))
                               << 2.615 << "nm";
    QTest::newRow("Velox, µm") << write("um.emd",
                                        veloxWith(veloxMetadataJson("0.0456", "0.0456", "µm")))
                               << 0.0456 << "um";
    QTest::newRow("open EMD, n_m")
        << write("open-nm.emd", openEmdWith(0.25, "n_m")) << 0.25 << "nm";
    QTest::newRow("open EMD, Å") << write("open-a.emd", openEmdWith(1.5, QStringLiteral("Å")))
                                 << 0.15 << "nm";
    QTest::newRow("open EMD, [u_m]")
        << write("open-um.emd", openEmdWith(0.002, "[u_m]")) << 2.0 << "nm";
    QTest::newRow("MRC, 2.5 Å") << write("a.mrc", mrcWith(2.5f)) << 0.25 << "nm";
    QTest::newRow("MRC big-endian, 12.34 Å")
        << write("b.mrc", mrcWith(12.34f, false)) << 1.234 << "nm";
    QTest::newRow("MRC, 0.5 Å") << write("c.mrc", mrcWith(0.5f)) << 0.05 << "nm";
    QTest::newRow("SER, 2.615 nm") << write("d_1.ser", serWith(2.615e-9)) << 2.615 << "nm";
    QTest::newRow("SER 0x220, 0.48828125 µm")
        << write("e_1.ser", serWith(4.8828125e-7, 0x0220)) << 0.48828125 << "um";
    QTest::newRow("SER, 35.5 pm") << write("f_1.ser", serWith(35.5e-12)) << 0.0355 << "nm";
}

void tst_ScaleFromFile::dragRecordsPixelsTimesTheFilesPixelSize()
{
    QFETCH(QString, path);
    QFETCH(double, pixelSize);
    QFETCH(QString, unit);
    for (float zoom : {1.0f, 0.5f, 3.0f}) {
        RunUnderTest run;
        frmMain* frame = run.frame;
        run.seams.openAnswers << path;
        frame->menuOpen->trigger();
        QVERIFY(frame->picWindow());
        QVERIFY(frame->menuScaleFromFile->isEnabled());
        frame->menuScaleFromFile->trigger();
        QCOMPARE(strMode, QString(kModeMeasure));
        QCOMPARE(strRulerUnit, unit);
        QCOMPARE(frame->counting()->lstview->columnText(2), QStringLiteral("粒径/") + unit);
        QVERIFY(!frame->menuScaleFromFile->isEnabled());
        QVERIFY(frame->menuSetScale->isEnabled());
        // The ruler follows the zoom as a drawn one does.
        zoomTo(frame, zoom);

        QWidget* pic = frame->picWindow()->pic;
        platform::ListView* records = frame->counting()->lstview;
        int row = 0;
        for (int n : {1, 2, 3, 7, 10, 11, 15, 37, 64, 101, 150, 200}) {
            // n picture pixels are n * zoom pixels of the window at this zoom; one drag a row,
            // clear of the labels before it.
            const int from = 10, to = from + int(n * zoom), y = 10 + 20 * row++;
            if (to - from != n * zoom)
                continue;
            const int before = records->count();
            TestSupport::leftDrag(pic, QPoint(from, y), QPoint(to, y));
            QCOMPARE(records->count(), before + 1);
            const QString expected = NumberText::fixed2(float(n * pixelSize));
            QVERIFY2(records->subItem(before + 1, 1) == expected,
                     qPrintable(QStringLiteral("zoom %1, %2 pixels: %3, not %4")
                                    .arg(zoom)
                                    .arg(n)
                                    .arg(records->subItem(before + 1, 1), expected)));
        }
    }
}

void tst_ScaleFromFile::onlyALengthCalibrationEnablesTheCommand_data()
{
    using namespace Fixtures;
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("a TIFF without a scale") << write("plain.tif", tiffWith({})) << false;
    QTest::newRow("a diffraction pattern, 1/nm")
        << write("diff.dm4", dmWith(0.01, "1/nm")) << false;
    QTest::newRow("pixels as the unit") << write("px.dm4", dmWith(1, "pixels")) << false;
    QTest::newRow("no unit") << write("none.dm4", dmWith(0.5, "")) << false;
    QTest::newRow("zero") << write("zero.dm4", dmWith(0, "nm")) << false;
    QTest::newRow("absurd, 2 m a pixel") << write("huge.dm4", dmWith(2, "m")) << false;
    QTest::newRow("FEI, pixels not square")
        << write("fei-oblong.tif", tiffWith({asciiTag(34682, feiText("2.6e-009", "2.7e-009"))}))
        << false;
    QTest::newRow("Zeiss, ion-beam picture with the electron column's fields")
        << write("zeiss-fib.tif",
                 tiffWith({asciiTag(34118,
                                    zeissText({"FIB Imaging = FIB", "Image Pixel Size = 3 nm"}))}))
        << false;
    QTest::newRow("Zeiss, Pixel Size of a wider scan")
        << write("zeiss-wide.tif",
                 tiffWith({asciiTag(
                     34118, zeissText({"Pixel Size = 5 nm", "Store resolution = 480 * 1120"}))}))
        << false;
    QTest::newRow("FEI, square within 0.1 %")
        << write("fei-square.tif", tiffWith({asciiTag(34682, feiText("2.6e-009", "2.6013e-009"))}))
        << true;
    QTest::newRow("MRC with a cell of zero") << write("zero.mrc", mrcWith(0)) << false;
    QTest::newRow("MRC with a cell equal to its sizes") << write("one.mrc", mrcWith(1)) << false;
    QTest::newRow("SER without a calibration") << write("none_1.ser", serWith(0)) << false;
    QTest::newRow("SER of 2 m a pixel") << write("huge_1.ser", serWith(2)) << false;
}

void tst_ScaleFromFile::onlyALengthCalibrationEnablesTheCommand()
{
    QFETCH(QString, path);
    QFETCH(bool, enabled);
    RunUnderTest run;
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.frame->picWindow());
    QCOMPARE(run.frame->menuScaleFromFile->isEnabled(), enabled);
}

void tst_ScaleFromFile::theRulerRouteStaysOpenAndClosingForgetsTheFile()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    QVERIFY(!frame->menuScaleFromFile->isEnabled());
    run.seams.openAnswers << write("route.dm4", dmWith(2.5, "nm"));
    frame->menuOpen->trigger();
    QVERIFY(frame->menuScaleFromFile->isEnabled());
    // The user may still lay a ruler by hand and type its length instead.
    TestSupport::leftDrag(frame->picWindow()->pic, QPoint(10, 30), QPoint(110, 30));
    QVERIFY(frame->menuSetScale->isEnabled());
    QCOMPARE(strMode, QString(kModeRuler));
    frame->menuClose->trigger();
    QVERIFY(!frame->menuScaleFromFile->isEnabled());
    QVERIFY(!frame->statusBar()->isVisible());
    run.seams.openAnswers << write("plain2.tif", tiffWith({}));
    frame->menuOpen->trigger();
    QVERIFY(!frame->menuScaleFromFile->isEnabled());
}

void tst_ScaleFromFile::theLineUnderTheWorkspaceTellsWhatTheFileSays()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    Fixtures::DmPicture stack = Fixtures::dmPicture(7, 64, 48, 5);
    stack.calibration = Fixtures::DmCalibration{2.615, 2.615, "nm", "nm"};
    run.seams.openAnswers << write("stack.dm4",
                                   Fixtures::dmBytes({Fixtures::dmThumbnail(), stack}, 4, true));
    frame->menuOpen->trigger();
    QVERIFY(frame->picWindow());
    QLabel* line = frame->pictureFactsLine();
    QVERIFY(line && line->isVisible());
    QVERIFY2(line->text().contains(QStringLiteral("共 5 帧")), qPrintable(line->text()));
    QVERIFY2(line->text().contains(QStringLiteral("2.615 nm")), qPrintable(line->text()));
    frame->menuEnglish->trigger();
    QVERIFY2(line->text().contains(QStringLiteral("Stack: plane 1 of 5")),
             qPrintable(line->text()));
    QVERIFY2(line->text().contains(QStringLiteral("Pixel size in the file: 2.615 nm")),
             qPrintable(line->text()));
    QCOMPARE(frame->menuScaleFromFile->text(), QStringLiteral("Scale from file(&F)"));
    frame->menuScaleFromFile->trigger();
    QVERIFY2(line->text().contains(QStringLiteral("Scale from file: 1 pixel = 2.615 nm")),
             qPrintable(line->text()));
    frame->menuChinese->trigger();
    QCOMPARE(frame->menuScaleFromFile->text(), QStringLiteral("从文件读取比例尺(&F)"));
    QVERIFY2(line->text().contains(QStringLiteral("比例尺取自文件: 1 像素 = 2.615 nm")),
             qPrintable(line->text()));
}

void tst_ScaleFromFile::theLineSaysWhyAndWhereInTheProgramsLanguage_data()
{
    using namespace Fixtures;
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("chinese"); // parts of the line, in Chinese
    QTest::addColumn<QStringList>("english");
    QTest::newRow("ion-beam picture")
        << write("line-fib.tif",
                 tiffWith({asciiTag(34118,
                                    zeissText({"FIB Imaging = FIB", "Image Pixel Size = 3 nm"}))}))
        << QStringList{QStringLiteral("文件中的比例尺不能使用"), QStringLiteral("离子束图像")}
        << QStringList{"The file's scale cannot be used", "an ion-beam picture"};
    QTest::newRow("Pixel Size of a wider scan")
        << write("line-wide.tif",
                 tiffWith({asciiTag(34118, zeissText({"Pixel Size = 5 nm", "Store resolution = "
                                                                           "480 * 1120"}))}))
        << QStringList{QStringLiteral("属于宽 480 像素的扫描, 而图像宽 240 像素")}
        << QStringList{"a scan 480 pixels wide, the picture is 240"};
    QTest::newRow("pixels not square")
        << write("line-oblong.tif", tiffWith({asciiTag(34682, feiText("2.6e-009", "2.7e-009"))}))
        << QStringList{QStringLiteral("像素不是正方形")} << QStringList{"pixels are not square"};
    QTest::newRow("the two scales disagree")
        << write("line-two.tif", tiffWith({asciiTag(34118, zeissText({"Image Pixel Size = 10 nm",
                                                                      "Width = 2.64 \u00B5m"}))}))
        << QStringList{QStringLiteral("Zeiss Image Pixel Size, TIFF 标签 34118"),
                       QStringLiteral(
                           "注意: 文件中的比例不一致: Zeiss Image Pixel Size 给出 10 nm, "
                           "Zeiss Width = 2.64 \u00B5m / 240 给出 11 nm (相差 10.0%)")}
        << QStringList{"Zeiss Image Pixel Size (TIFF tag 34118)",
                       "Note: the file's scales disagree: Zeiss Image Pixel Size gives 10 nm, "
                       "Zeiss Width = 2.64 \u00B5m / 240 gives 11 nm (10.0 % apart)"};
    write("line-jeol.txt", jeolTextOf({"$CM_FULL_SIZE 240 560", "$CM_PIXEL_SIZE 2.5nm"}));
    QTest::newRow("the source is a sidecar")
        << write("line-jeol.tif", tiffWith({}))
        << QStringList{QStringLiteral("JEOL $CM_PIXEL_SIZE, 附带文本 line-jeol.txt")}
        << QStringList{"JEOL $CM_PIXEL_SIZE in line-jeol.txt"};
    write("line-other.txt", jeolTextOf({"$CM_FULL_SIZE 1280 960", "$CM_PIXEL_SIZE 2.5nm"}));
    QTest::newRow("the sidecar describes another picture")
        << write("line-other.tif", tiffWith({}))
        << QStringList{QStringLiteral("附带文本描述的是 1280 960 的图像, 而此图像为 240 560")}
        << QStringList{"the text describes a 1280 960 picture, not 240 560"};
    QTest::newRow("a DM calibration")
        << write("line-dm.dm4", dmWith(2.5, QStringLiteral("nm")))
        << QStringList{QStringLiteral("DM4 标定")} << QStringList{"DM4 calibration"};
    QTest::newRow("a DM unit that is not a length")
        << write("line-dm-recip.dm4", dmWith(0.5, QStringLiteral("1/nm")))
        << QStringList{QStringLiteral("单位 \"1/nm\" 不是长度单位")}
        << QStringList{"the unit \"1/nm\" is not a length"};
}

void tst_ScaleFromFile::theLineSaysWhyAndWhereInTheProgramsLanguage()
{
    QFETCH(QString, path);
    QFETCH(QStringList, chinese);
    QFETCH(QStringList, english);
    RunUnderTest run;
    frmMain* frame = run.frame;
    run.seams.openAnswers << path;
    frame->menuOpen->trigger();
    QVERIFY(frame->picWindow());
    QLabel* line = frame->pictureFactsLine();
    QVERIFY(line && line->isVisible());
    const auto verifyLine = [line](const QStringList& parts, bool english) {
        for (const QString& part : parts)
            QVERIFY2(line->text().contains(part), qPrintable(line->text()));
        // One language at a time.
        static const QRegularExpression han(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
        QCOMPARE(line->text().contains(han), !english);
    };
    verifyLine(chinese, false);
    frame->menuEnglish->trigger();
    verifyLine(english, true);
    frame->menuChinese->trigger();
    verifyLine(chinese, false);
}

QTEST_MAIN(tst_ScaleFromFile)
#include "tst_scalefromfile.moc"
