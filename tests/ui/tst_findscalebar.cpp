#include "analysis/ScaleBar.h"
#include "common/TestSupport.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "fixtures/ScaleBarPictures.h"
#include "fixtures/TiffFiles.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/HelpPages.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmSetScale.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Module1;
using Fixtures::BarPicture;

// Set -> Find scale bar through the real menu and dialog: the ruler lies over the bar, the
// dialog comes filled in, and from its OK on the run goes as after a drawn ruler.
class tst_FindScaleBar : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void enabledWhileAPictureIsOpenInRulerMode();
    void dragAfterFindAndOKMeasuresByTheBar_data();
    void dragAfterFindAndOKMeasuresByTheBar();
    void noBarSaysSoAndChangesNothing();
    void anUnreadableLabelLeavesTheBoxEmpty();
    void cancelLeavesTheRulerDrawn();
    void theLineUnderTheWorkspaceSaysWhenTheFileDisagrees_data();
    void theLineUnderTheWorkspaceSaysWhenTheFileDisagrees();
    void theHelpPagesTellOfIt();

  private:
    QString save(const QString& name, const QImage& picture);
    QString saveTiff(const QString& name, const QImage& picture, const QString& pixelSize);
    QTemporaryDir m_dir;
};

namespace {

struct DialogSeen {
    QString length, unit;
    bool shown = false;
};

// Chooses Find scale bar; the scale dialog, if it opens, is read and answered with `button`.
DialogSeen findScaleBar(frmMain* frame, const char* button)
{
    DialogSeen seen;
    TestSupport::whenModal([&seen, button](QWidget* w) {
        auto* dialog = qobject_cast<frmSetScale*>(w);
        if (!dialog) {
            w->close();
            return;
        }
        seen.shown = true;
        seen.length = dialog->txtRulerLen->text();
        seen.unit = dialog->cmbRulerUnit->currentText();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    });
    frame->menuFindScaleBar->trigger();
    return seen;
}

float rulerExtentPixels(frmMain* frame)
{
    const surface::LineControl& r =
        frame->picWindow()->pic->line(frame->picWindow()->lneMeasure, 0);
    return std::abs(r.x2 - r.x1) / 15.0f / sngZoom;
}

BarPicture plainBar(const QString& label)
{
    BarPicture s;
    s.label = label;
    s.bright = false;
    s.left = 301.37;
    s.top = 540.4;
    s.length = 187.7;
    s.thickness = 4.5;
    s.font = QStringLiteral("DejaVu Sans");
    s.fontPixels = 22;
    return s;
}

} // namespace

void tst_FindScaleBar::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLocale::setDefault(QLocale::c());
}

QString tst_FindScaleBar::save(const QString& name, const QImage& picture)
{
    const QString path = m_dir.filePath(name);
    return picture.save(path) ? path : QString();
}

QString tst_FindScaleBar::saveTiff(const QString& name, const QImage& picture,
                                   const QString& pixelSize)
{
    Fixtures::TiffSpec spec;
    spec.width = picture.width();
    spec.height = picture.height();
    spec.type = picture::SampleType::UInt8;
    spec.tags = {Fixtures::asciiTag(34682, Fixtures::feiText(pixelSize, pixelSize))};
    QList<double> samples;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            samples << qGray(picture.pixel(x, y));
    QFile f(m_dir.filePath(name));
    const QByteArray bytes = Fixtures::tiffFileOf(spec, samples);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName()
                                                                          : QString();
}

void tst_FindScaleBar::enabledWhileAPictureIsOpenInRulerMode()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    QVERIFY(!frame->menuFindScaleBar->isEnabled());
    QCOMPARE(frame->menuFindScaleBar->text(), QStringLiteral("查找比例尺(&B)"));
    frame->menuEnglish->trigger();
    QCOMPARE(frame->menuFindScaleBar->text(), QStringLiteral("Find scale bar(&B)"));
    run.seams.openAnswers << save("enable.png", Fixtures::barPicture(plainBar("500 nm")));
    frame->menuOpen->trigger();
    QVERIFY(frame->menuFindScaleBar->isEnabled());
    // A drawn ruler and a typed length end ruler mode, and with it the command.
    TestSupport::leftDrag(frame->picWindow()->pic, QPoint(10, 30), QPoint(110, 30));
    TestSupport::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<frmSetScale*>(w);
        QTest::keyClicks(dialog->txtRulerLen, "100");
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    frame->menuSetScale->trigger();
    QCOMPARE(strMode, QString(kModeMeasure));
    QVERIFY(!frame->menuFindScaleBar->isEnabled());
    frame->menuClose->trigger();
    QVERIFY(!frame->menuFindScaleBar->isEnabled());
    frame->menuOpen->setEnabled(true);
    run.seams.openAnswers << m_dir.filePath("enable.png");
    frame->menuOpen->trigger();
    QVERIFY(frame->menuFindScaleBar->isEnabled());
}

void tst_FindScaleBar::dragAfterFindAndOKMeasuresByTheBar_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("length"); // what the box shows
    QTest::addColumn<QString>("unit");
    QTest::addColumn<float>("zoom");
    QTest::newRow("500 nm") << "500 nm"
                            << "500"
                            << "nm" << 1.0f;
    QTest::newRow("0.5 µm, as 500 nm, zoom 2") << QStringLiteral("0.5 \u00B5m") << "500"
                                               << "nm" << 2.0f;
    QTest::newRow("2 µm") << QStringLiteral("2 \u00B5m") << "2"
                          << "um" << 1.0f;
    QTest::newRow("1 mm, zoom 0.75") << "1 mm"
                                     << "1"
                                     << "mm" << 0.75f;
}

void tst_FindScaleBar::dragAfterFindAndOKMeasuresByTheBar()
{
    QFETCH(QString, label);
    QFETCH(QString, length);
    QFETCH(QString, unit);
    QFETCH(float, zoom);
    RunUnderTest run;
    frmMain* frame = run.frame;
    const BarPicture spec = plainBar(label);
    const QImage picture = Fixtures::barPicture(spec);
    run.seams.openAnswers << save("bar.png", picture);
    frame->menuOpen->trigger();
    QVERIFY(frame->picWindow());
    frame->menuZoomFull->trigger();
    while (sngZoom < zoom)
        frame->menuZoomOut->trigger();
    while (sngZoom > zoom)
        frame->menuZoomIn->trigger();

    const DialogSeen seen = findScaleBar(frame, "cmdOK");
    QVERIFY(seen.shown);
    QCOMPARE(seen.length, length);
    QCOMPARE(seen.unit, unit);
    QCOMPARE(strMode, QString(kModeMeasure));
    QCOMPARE(strRulerUnit, unit);
    QCOMPARE(frame->counting()->lstview->columnText(2), QStringLiteral("粒径/") + unit);
    QVERIFY(frame->statusBar()->isHidden() || !frame->pictureFactsLine() ||
            frame->pictureFactsLine()->text().isEmpty());

    // The ruler runs between the bar's ends as found, which lie within half a pixel of the
    // drawn ones, and keeps their fraction of a pixel.
    const auto found = analysis::findScaleBar(frame->picWindow()->picOrg->picture());
    QVERIFY(found);
    const float extent = rulerExtentPixels(frame);
    QVERIFY2(std::abs(extent - found->length()) < 0.005,
             qPrintable(QStringLiteral("%1 %2").arg(extent).arg(found->length())));
    QVERIFY(std::abs(extent - spec.length) < 0.5);
    QVERIFY(std::abs(extent - std::round(extent)) > 0.01); // not whole pixels

    // A drag of n picture pixels measures n x label / bar length.
    platform::ListView* records = frame->counting()->lstview;
    QWidget* pic = frame->picWindow()->pic;
    int row = 0;
    for (int n : {40, 100, 187, 250}) {
        const int from = 20, y = 20 + 30 * row++;
        const int to = from + int(std::lround(n * zoom));
        const int before = records->count();
        TestSupport::leftDrag(pic, QPoint(from, y), QPoint(to, y));
        QCOMPARE(records->count(), before + 1);
        const double pixels = (to - from) / double(zoom);
        const QString expected = NumberText::fixed2(pixels * sngRulerLen / extent);
        QCOMPARE(records->subItem(before + 1, 1), expected);
        // The same to the last digit but where the ends' last thousandth of a pixel tips it.
        const double exact = pixels * sngRulerLen / found->length();
        QVERIFY(std::abs(records->subItem(before + 1, 1).toDouble() - exact) <=
                0.005 + 1e-4 * exact);
    }
}

void tst_FindScaleBar::noBarSaysSoAndChangesNothing()
{
    for (const QString& language : {QStringLiteral("Chi"), QStringLiteral("Eng")}) {
        RunUnderTest run;
        frmMain* frame = run.frame;
        if (language == QLatin1String("Eng"))
            frame->menuEnglish->trigger();
        run.seams.openAnswers << save("nobar.png", Fixtures::micrograph(640, 480, 7));
        frame->menuOpen->trigger();
        QVERIFY(frame->picWindow());
        const surface::LineControl before =
            frame->picWindow()->pic->line(frame->picWindow()->lneMeasure, 0);
        // No dialog may open: the command only says so.
        frame->menuFindScaleBar->trigger();
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(run.seams.messages.size(), 1);
        const QString text = run.seams.messages.front().text;
        QVERIFY2(language == QLatin1String("Chi")
                     ? text.contains(QStringLiteral("没有找到比例尺"))
                     : text.contains(QStringLiteral("No scale bar was found")),
                 qPrintable(text));
        QCOMPARE(run.seams.messages.front().title, language == QLatin1String("Chi")
                                                       ? QStringLiteral("提示")
                                                       : QStringLiteral("Prompt"));
        const surface::LineControl after =
            frame->picWindow()->pic->line(frame->picWindow()->lneMeasure, 0);
        QCOMPARE(after.visible, before.visible);
        QCOMPARE(after.x1, before.x1);
        QCOMPARE(after.x2, before.x2);
        QVERIFY(!frame->menuSetScale->isEnabled());
        QVERIFY(frame->menuFindScaleBar->isEnabled());
        QCOMPARE(strMode, QString(kModeRuler));
        QCOMPARE(sngRulerLen, 0.0f);
    }
}

void tst_FindScaleBar::anUnreadableLabelLeavesTheBoxEmpty()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    run.seams.openAnswers << save("unreadable.png",
                                  Fixtures::barPicture(plainBar(QStringLiteral("xkcd ?"))));
    frame->menuOpen->trigger();
    const DialogSeen seen = findScaleBar(frame, "cmdCancel");
    QVERIFY(seen.shown);
    QCOMPARE(seen.length, QString());
    QCOMPARE(seen.unit, QStringLiteral("nm"));
    QCOMPARE(strMode, QString(kModeRuler));
    QVERIFY(frame->menuSetScale->isEnabled());
    const surface::LineControl& ruler =
        frame->picWindow()->pic->line(frame->picWindow()->lneMeasure, 0);
    QVERIFY(ruler.visible);
    QVERIFY(std::abs(rulerExtentPixels(frame) - 187.7f) < 0.5f);
    QVERIFY(run.seams.messages.isEmpty());
}

void tst_FindScaleBar::cancelLeavesTheRulerDrawn()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    run.seams.openAnswers << save("cancel.png", Fixtures::barPicture(plainBar("200 nm")));
    frame->menuOpen->trigger();
    const DialogSeen seen = findScaleBar(frame, "cmdCancel");
    QVERIFY(seen.shown);
    QCOMPARE(seen.length, QStringLiteral("200"));
    QCOMPARE(strMode, QString(kModeRuler));
    QCOMPARE(sngRulerLen, 0.0f);
    QVERIFY(frame->menuSetScale->isEnabled());
    QVERIFY(frame->menuFindScaleBar->isEnabled());
    const surface::LineControl& ruler =
        frame->picWindow()->pic->line(frame->picWindow()->lneMeasure, 0);
    QVERIFY(ruler.visible);
    QVERIFY(std::abs(rulerExtentPixels(frame) - 187.7f) < 0.5f);
    // Set -> Scale afterwards is the dialog as after a drawn ruler: nothing typed yet.
    QString shownLength = QStringLiteral("?");
    TestSupport::whenModal([&shownLength](QWidget* w) {
        auto* dialog = qobject_cast<frmSetScale*>(w);
        shownLength = dialog->txtRulerLen->text();
        QTest::keyClicks(dialog->txtRulerLen, "200");
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    frame->menuSetScale->trigger();
    QCOMPARE(shownLength, QString());
    QCOMPARE(strMode, QString(kModeMeasure));
}

void tst_FindScaleBar::theLineUnderTheWorkspaceSaysWhenTheFileDisagrees_data()
{
    QTest::addColumn<QString>("pixelSize"); // metres, as the file writes it
    QTest::addColumn<bool>("disagrees");
    // 187.7 pixels for 500 nm: 2.6638 nm a pixel.
    QTest::newRow("agrees") << "2.6638e-009" << false;
    QTest::newRow("1.5 % off") << "2.625e-009" << false;
    QTest::newRow("10 % short") << "2.4e-009" << true;
    QTest::newRow("half the pixel") << "1.3319e-009" << true;
}

void tst_FindScaleBar::theLineUnderTheWorkspaceSaysWhenTheFileDisagrees()
{
    QFETCH(QString, pixelSize);
    QFETCH(bool, disagrees);
    RunUnderTest run;
    frmMain* frame = run.frame;
    run.seams.openAnswers << saveTiff("fei.tif", Fixtures::barPicture(plainBar("500 nm")),
                                      pixelSize);
    frame->menuOpen->trigger();
    QVERIFY(frame->picWindow());
    QVERIFY(frame->menuScaleFromFile->isEnabled());
    QVERIFY(findScaleBar(frame, "cmdCancel").shown);
    QLabel* line = frame->pictureFactsLine();
    QVERIFY(line);
    QCOMPARE(line->text().contains(QStringLiteral("比例尺标注为 500 nm")), disagrees);
    frame->menuEnglish->trigger();
    QCOMPARE(line->text().contains(QStringLiteral("The scale bar reads 500 nm")), disagrees);
    if (disagrees)
        QVERIFY2(line->text().contains(QStringLiteral("by the file's pixel size its 187.")),
                 qPrintable(line->text()));
    frame->menuChinese->trigger();
    QCOMPARE(line->text().contains(QStringLiteral("比例尺标注为")), disagrees);
}

void tst_FindScaleBar::theHelpPagesTellOfIt()
{
    QVERIFY(HelpPages::howToUseChinese().contains(QStringLiteral("\"设置\" → \"查找比例尺\"")));
    QVERIFY(HelpPages::howToUseChinese().contains(QStringLiteral("0.5 µm 填为 500 nm")));
    QVERIFY(HelpPages::howToUseEnglish().contains(QStringLiteral("Set, Find scale bar")));
    QVERIFY(HelpPages::howToUseEnglish().contains(QStringLiteral("0.5 \u00B5m gives 500 nm")));
}

QTEST_MAIN(tst_FindScaleBar)
#include "tst_findscalebar.moc"
