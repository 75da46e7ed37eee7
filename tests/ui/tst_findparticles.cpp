#include "common/TestSupport.h"
#include "core/Measurement.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "picture/AvailableMemory.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/FindPreview.h"
#include "ui/frmCounting.h"
#include "ui/frmFind.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

using surface::LineControl;

namespace {

struct Disc {
    QPointF centre;
    double diameter; // pixels
};

// Dark discs on a bright background, three rows of three, and one cut by the left edge. The
// ruler goes under them: 150 pixels for 100 um.
const QList<Disc>& discs()
{
    static const QList<Disc> all{{{90, 60}, 20},  {{210, 64}, 26},  {{330, 58}, 32},
                                 {{88, 150}, 30}, {{212, 148}, 22}, {{331, 152}, 28},
                                 {{92, 240}, 24}, {{208, 238}, 34}, {{330, 242}, 18}};
    return all;
}

QImage particlesPicture(bool bright = false, int width = 440, int height = 330)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(bright ? QColor(40, 40, 40) : QColor(200, 200, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bright ? QColor(210, 210, 210) : QColor(50, 50, 50));
    for (const Disc& d : discs())
        p.drawEllipse(d.centre, d.diameter / 2, d.diameter / 2);
    p.drawEllipse(QPointF(4, 150), 14, 14); // cut by the edge
    return image;
}

QImage flatPicture()
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return image;
}

QImage edgeOnlyPicture()
{
    QImage image = flatPicture();
    image.fill(QColor(200, 200, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50));
    p.drawEllipse(QPointF(2, 100), 15, 15);
    p.drawEllipse(QPointF(298, 40), 15, 15);
    return image;
}

const QString kZhNothing = QStringLiteral("没有可以记录的颗粒。请调整阈值、粒径范围或查找范围。");

} // namespace

// Find particles walked as a user walks it: the real menu, the dialog, the record.
class tst_FindParticles : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void menuStatesFollowTheRun();
    void dialogCaptions_data();
    void dialogCaptions();
    void foundParticlesAreRecordedAsDrags_data();
    void foundParticlesAreRecordedAsDrags();
    void polarityIsDetected_data();
    void polarityIsDetected();
    void controlsChangeThePreview();
    void previewFollowsTheLastOfQuickChanges();
    void cancelLeavesTheRecord();
    void cancelPartWayOnALargePicture();
    void secondRunRecordsNothingTwice();
    void removeFoundRemovesOnlyFound();
    void badInputs_data();
    void badInputs();
    void tooLittleMemory();
    void numbersRunOut();
    void helpDescribesTheMeasureMenu_data();
    void helpDescribesTheMeasureMenu();

  private:
    void open(const QImage& picture);
    void calibrate();
    // Opens the dialog, waits until it shows what its controls say, runs `adjust`, waits again,
    // then presses `button`.
    void find(const std::function<void(frmFind*)>& adjust = {}, const char* button = "cmdOK");
    QStringList rows() const;
    frmPic* image() const { return m_frame->picWindow(); }
    surface::PictureSurface* pic() const { return image()->pic; }
    platform::ListView* records() const { return m_frame->counting()->lstview; }
    int markers() const { return pic()->lineCount(image()->lnePart) - 1; }

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    ScriptedSeams* m_seams = nullptr;
    QTemporaryDir m_dir;
};

void tst_FindParticles::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    m_seams = &m_run->seams;
}

void tst_FindParticles::cleanup() { m_run.reset(); }

void tst_FindParticles::open(const QImage& picture)
{
    const QString file = m_dir.filePath(QStringLiteral("particles.png"));
    QVERIFY(picture.save(file));
    m_seams->openAnswers << file;
    m_frame->menuOpen->trigger();
    QVERIFY(image());
    QVERIFY(QTest::qWaitForWindowExposed(pic()));
}

void tst_FindParticles::calibrate()
{
    TestSupport::leftDrag(pic(), QPoint(10, 318), QPoint(160, 318));
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtRulerLen"), "100");
        auto* units = dialog->findChild<QComboBox*>("cmbRulerUnit");
        units->setCurrentIndex(units->findText("um"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
}

void tst_FindParticles::find(const std::function<void(frmFind*)>& adjust, const char* button)
{
    // Polled only while the command runs: a dialog that closes at once with a message leaves no
    // poll behind for the next window.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&poll, adjust, button] {
        auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->upToDate() || !dialog->isVisible(), 30000);
        if (!dialog->isVisible())
            return;
        // The pictures here are dark particles on a bright background unless a case says
        // otherwise.
        dialog->optDarker->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->upToDate(), 30000);
        if (adjust)
            adjust(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->upToDate(), 30000);
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        if (dialog->isVisible()) // OK refused with a message: leave as a user would
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    });
    poll.start();
    QVERIFY(m_frame->menuFindParticles->isEnabled());
    m_frame->menuFindParticles->trigger();
}

QStringList tst_FindParticles::rows() const
{
    QStringList out;
    for (int i = 1; i <= records()->count(); ++i)
        out << records()->text(i) + QLatin1Char(' ') + records()->subItem(i, 1);
    return out;
}

void tst_FindParticles::menuStatesFollowTheRun()
{
    QVERIFY(!m_frame->menuFindParticles->isEnabled());
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
    open(particlesPicture());
    QVERIFY(!m_frame->menuFindParticles->isEnabled()); // ruler mode
    calibrate();
    QVERIFY(m_frame->menuFindParticles->isEnabled());
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
    find();
    QCOMPARE(records()->count(), discs().size());
    QVERIFY(m_frame->menuRemoveFound->isEnabled());
    m_frame->menuClose->trigger();
    QVERIFY(!m_frame->menuFindParticles->isEnabled());
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
    QVERIFY(m_frame->found().empty());
}

void tst_FindParticles::dialogCaptions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Chinese") << "Chi" << QStringList{"查找颗粒",   "确定",
                                                     "取消",       "比背景暗 (透射电镜明场)",
                                                     "自动阈值",   "分开相互接触的颗粒",
                                                     "等效圆直径", "整幅图片"};
    QTest::newRow("English") << "Eng"
                             << QStringList{"Find particles",
                                            "OK",
                                            "Cancel",
                                            "darker than the background (TEM bright field)",
                                            "Automatic threshold",
                                            "Split touching particles",
                                            "Equivalent circle diameter",
                                            "The whole picture"};
}

void tst_FindParticles::dialogCaptions()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    open(particlesPicture());
    calibrate();
    QStringList shown;
    bool defaultOk = false, modal = false;
    find(
        [&](frmFind* d) {
            shown = QStringList{d->windowTitle(),
                                d->cmdOK->text(),
                                d->cmdCancel->text(),
                                d->optDarker->text(),
                                d->chkAutoThreshold->text(),
                                d->chkSplitTouching->text(),
                                d->cmbMeasure->itemText(0),
                                d->optWholePicture->text()};
            defaultOk = d->cmdOK->isDefault();
            modal = d->isModal() && d->objectName() == "frmFind";
        },
        "cmdCancel");
    QCOMPARE(shown, texts);
    QVERIFY(defaultOk);
    QVERIFY(modal);
    QCOMPARE(records()->count(), 0);
}

void tst_FindParticles::foundParticlesAreRecordedAsDrags_data()
{
    QTest::addColumn<int>("zoomSteps"); // zoom-menu steps before Find: + enlarges, - reduces
    QTest::addColumn<bool>("bright");
    QTest::newRow("zoom 1, dark particles") << 0 << false;
    QTest::newRow("zoom 0.5, dark particles") << -2 << false;
    QTest::newRow("zoom 1.5, bright particles") << 2 << true;
}

void tst_FindParticles::foundParticlesAreRecordedAsDrags()
{
    QFETCH(int, zoomSteps);
    QFETCH(bool, bright);
    open(particlesPicture(bright));
    calibrate();
    // One particle measured by hand first: Find continues after it.
    TestSupport::leftDrag(pic(), QPoint(400, 20), QPoint(420, 20));
    QCOMPARE(records()->count(), 1);
    for (int i = 0; i < std::abs(zoomSteps); ++i)
        (zoomSteps > 0 ? m_frame->menuZoomOut : m_frame->menuZoomIn)->trigger();
    const float zoom = Module1::sngZoom;
    QCOMPARE(zoom, 1.0f + 0.25f * float(zoomSteps));

    find([&](frmFind* d) { (bright ? d->optBrighter : d->optDarker)->setChecked(true); });
    QCOMPARE(records()->count(), 1 + discs().size());

    const LineControl& ruler = pic()->line(image()->lneMeasure, 0);
    const float extent = Measurement::rulerExtent(ruler.x1, ruler.x2);
    const double unitsPerPixel = double(pic()->scaleWidth()) / 440.0;
    for (int i = 0; i < discs().size(); ++i) {
        const int n = 2 + i;
        const int row = 2 + i;
        QCOMPARE(records()->text(row), QString::number(n));
        // Exactly what a drag along the marker line gives.
        const LineControl& line = pic()->line(image()->lnePart, n);
        QVERIFY(line.visible);
        QCOMPARE(line.borderColor, Module1::lngLineColor);
        const float length = Measurement::gestureLength(line.x1, line.y1, line.x2, line.y2);
        const QString size = NumberText::fixed2(
            Measurement::trueSize(NumberText::fixed2(length), Module1::sngRulerLen, extent));
        QCOMPARE(records()->subItem(row, 1), size);
        const auto& label = pic()->label(image()->lblPart, n);
        QCOMPARE(label.caption, QString::number(n));
        QCOMPARE(label.foreColor, Module1::lngMarkColor);
        QVERIFY(label.visible);
        const auto at = Measurement::placeLabel(line.x1, line.y1, line.x2, line.y2,
                                                pic()->textWidth(label.caption),
                                                pic()->textHeight(label.caption), 1);
        QCOMPARE(label.left, at.left);
        QCOMPARE(label.top, at.top);
        // In reading order, through the disc's centre, and the disc's size.
        const Disc& disc = discs()[i];
        const QPointF middle((line.x1 + line.x2) / 2.0, (line.y1 + line.y2) / 2.0);
        const QPointF centre = disc.centre * unitsPerPixel;
        QVERIFY2(QLineF(middle, centre).length() < 1.5 * unitsPerPixel,
                 qPrintable(QStringLiteral("particle %1").arg(n)));
        const double expected = disc.diameter * 100.0 / 150.0;
        QVERIFY2(std::abs(size.toDouble() - expected) < 0.04 * expected,
                 qPrintable(size + QStringLiteral(" um for %1").arg(expected)));
    }
    QCOMPARE(m_frame->found().numbers().size(), std::size_t(discs().size()));
}

void tst_FindParticles::polarityIsDetected_data()
{
    QTest::addColumn<bool>("bright");
    QTest::newRow("dark particles") << false;
    QTest::newRow("bright particles") << true;
}

void tst_FindParticles::polarityIsDetected()
{
    QFETCH(bool, bright);
    open(particlesPicture(bright));
    calibrate();
    bool detected = false, automatic = false;
    QString shown = QStringLiteral("no dialog");
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->upToDate(), 30000);
        detected = (bright ? dialog->optBrighter : dialog->optDarker)->isChecked();
        shown = dialog->optBrighter->isChecked() ? QStringLiteral("brighter")
                                                 : QStringLiteral("darker");
        automatic = dialog->chkAutoThreshold->isChecked() && !dialog->settings().threshold;
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    poll.start();
    m_frame->menuFindParticles->trigger();
    QVERIFY2(detected, qPrintable(shown));
    QVERIFY(automatic);
    QCOMPARE(records()->count(), discs().size());
}

void tst_FindParticles::controlsChangeThePreview()
{
    open(particlesPicture());
    calibrate();
    QString allText, fewerText, dataBarShown;
    int fewer = -1;
    find(
        [&](frmFind* d) {
            allText = d->lblSummary->text();
            // The three discs under 25 px (16.67 um) are too small now. Typed as a user types
            // it, the new limit sorts the particles found anew at once, with no new find.
            d->txtSmallest->setFocus();
            d->txtSmallest->selectAll();
            QTest::keyClicks(d->txtSmallest, QStringLiteral("16.8"));
            QTest::keyClick(d->txtSmallest, Qt::Key_Tab); // the value counts as the focus leaves
            QCOMPARE(d->txtSmallest->value(), 16.8);
            QVERIFY(d->upToDate());
            fewer = int(d->plan().toRecord.size());
            fewerText = d->lblLegend->text();
            dataBarShown = d->lblDataBar->isVisible() ? "shown" : "hidden";
            // The largest width, chosen from the keyboard, sizes them anew at once too: no
            // outline is wider than a circle of its area.
            const double meanCircle = d->plan().meanSize;
            d->cmbMeasure->setFocus();
            QTest::keyClick(d->cmbMeasure, Qt::Key_Down);
            QCOMPARE(d->cmbMeasure->currentIndex(), 1);
            QVERIFY(d->upToDate());
            QCOMPARE(int(d->plan().toRecord.size()), fewer);
            QVERIFY(d->plan().meanSize > meanCircle);
        },
        "cmdCancel");
    QVERIFY2(allText.startsWith(QStringLiteral("将记录 9 个颗粒, 平均粒径 ")), qPrintable(allText));
    QCOMPARE(fewer, 5);
    QVERIFY2(fewerText.contains(QStringLiteral("太小: 4")), qPrintable(fewerText));
    QVERIFY2(fewerText.contains(QStringLiteral("被图片边缘截断: 1")), qPrintable(fewerText));
    QCOMPARE(dataBarShown, QStringLiteral("hidden"));
    QCOMPARE(records()->count(), 0);
}

void tst_FindParticles::previewFollowsTheLastOfQuickChanges()
{
    open(particlesPicture());
    calibrate();
    QString high, back;
    int automatic = -1, returned = -2;
    find(
        [&](frmFind* d) {
            // Keys come faster than finds: each step starts one at once, and a find still
            // running for the step before stops, its answer wanted no more.
            d->sldThreshold->setFocus();
            automatic = d->sldThreshold->value();
            int steps = 0;
            for (; d->sldThreshold->value() < 200; ++steps)
                QTest::keyClick(d->sldThreshold, Qt::Key_PageUp);
            QVERIFY(!d->upToDate());
            QTRY_VERIFY_WITH_TIMEOUT(d->upToDate(), 30000);
            high = d->lblSummary->text();
            for (int i = 0; i < steps; ++i)
                QTest::keyClick(d->sldThreshold, Qt::Key_PageDown);
            returned = d->sldThreshold->value();
            QTRY_VERIFY_WITH_TIMEOUT(d->upToDate(), 30000);
            back = d->lblSummary->text();
        },
        "cmdCancel");
    QCOMPARE(high, frmFind::problemText(analysis::FindProblem::ThresholdNothing));
    QCOMPARE(returned, automatic);
    QVERIFY2(back.startsWith(QStringLiteral("将记录 9 个颗粒, 平均粒径 ")), qPrintable(back));
}

void tst_FindParticles::cancelLeavesTheRecord()
{
    open(particlesPicture());
    calibrate();
    TestSupport::leftDrag(pic(), QPoint(400, 20), QPoint(420, 20));
    const QStringList before = rows();
    find([](frmFind* d) { d->chkSplitTouching->setChecked(false); }, "cmdCancel");
    QCOMPARE(rows(), before);
    QCOMPARE(markers(), 1);
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
    QVERIFY(m_seams->messages.isEmpty()); // a plain Cancel says nothing
}

void tst_FindParticles::cancelPartWayOnALargePicture()
{
    QImage large(4096, 4096, QImage::Format_Grayscale8);
    large.fill(200);
    QPainter(&large).fillRect(1000, 1000, 40, 40, QColor(50, 50, 50));
    open(large);
    calibrate();
    TestSupport::leftDrag(pic(), QPoint(400, 20), QPoint(420, 20));
    const QStringList before = rows();
    bool preparing = false, answering = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        // The analysis runs on another thread: the dialog answers while it works.
        preparing = dialog->prgFind->isVisible() && !dialog->cmdOK->isEnabled();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(20);
        answering = clock.elapsed() < 500 && dialog->prgFind->isVisible();
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    });
    poll.start();
    m_frame->menuFindParticles->trigger();
    QVERIFY(preparing);
    QVERIFY(answering);
    QCOMPARE(rows(), before);
    QCOMPARE(markers(), 1);
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].text, QStringLiteral("查找颗粒已取消, 记录没有改变。"));
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
}

void tst_FindParticles::secondRunRecordsNothingTwice()
{
    open(particlesPicture());
    calibrate();
    // The first disc measured by hand across its middle: Find leaves it out.
    TestSupport::leftDrag(pic(), QPoint(80, 60), QPoint(100, 61));
    find();
    QCOMPARE(records()->count(), discs().size());
    const QStringList once = rows();
    int already = -1;
    find([&already](frmFind* d) { already = d->plan().alreadyRecorded; });
    QCOMPARE(already, discs().size());
    QCOMPARE(rows(), once);
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].text, kZhNothing);
    // Another measure leaves the same particles out too.
    find([](frmFind* d) { d->cmbMeasure->setCurrentIndex(1); });
    QCOMPARE(rows(), once);
}

void tst_FindParticles::removeFoundRemovesOnlyFound()
{
    open(particlesPicture());
    calibrate();
    TestSupport::leftDrag(pic(), QPoint(400, 20), QPoint(420, 20)); // 1, by hand
    find();                                                         // 2 to 10
    QCOMPARE(records()->count(), 10);
    // Deleting the last found one by hand frees its number for the next drag: that particle
    // was measured by hand and stays.
    Module1::intSelPart = 10;
    m_frame->menuDel->trigger();
    TestSupport::leftDrag(pic(), QPoint(400, 60), QPoint(425, 60)); // 10, by hand
    QCOMPARE(records()->text(records()->count()), QStringLiteral("10"));
    const QString handTen = records()->subItem(records()->count(), 1);
    QVERIFY(m_frame->menuRemoveFound->isEnabled());
    m_frame->menuRemoveFound->trigger();
    QCOMPARE(rows(), (QStringList{rows().value(0), QStringLiteral("10 ") + handTen}));
    QCOMPARE(markers(), 2);
    QVERIFY(pic()->hasLine(image()->lnePart, 1));
    QVERIFY(pic()->hasLabel(image()->lblPart, 10));
    QVERIFY(!pic()->hasLine(image()->lnePart, 5));
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
    // The next drag continues after the last row, as after any deletion.
    TestSupport::leftDrag(pic(), QPoint(400, 100), QPoint(425, 100));
    QCOMPARE(records()->text(3), QStringLiteral("11"));
}

void tst_FindParticles::badInputs_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("threshold"); // -1: automatic
    QTest::addColumn<QString>("message");
    QTest::newRow("no whole particle") << edgeOnlyPicture() << "Chi" << -1 << kZhNothing;
    QTest::newRow("no whole particle, English")
        << edgeOnlyPicture() << "Eng" << -1
        << "There is no particle to record. Adjust the threshold, the size limits or where to "
           "look.";
    QTest::newRow("threshold leaves nothing")
        << particlesPicture() << "Chi" << 255
        << QStringLiteral("在这个阈值下没有颗粒。请移动阈值滑块。");
    QTest::newRow("threshold leaves everything, English")
        << particlesPicture() << "Eng" << 0
        << "This threshold takes in the whole picture: no particles can be told apart. Move the "
           "threshold slider.";
    QTest::newRow("flat picture") << flatPicture() << "Chi" << -1
                                  << QStringLiteral(
                                         "这张图片没有明暗对比, 无法从中查找颗粒。记录没有改变。");
    QTest::newRow("flat picture, English")
        << flatPicture() << "Eng" << -1
        << "This picture is flat: it has no contrast to find particles by. The record is "
           "unchanged.";
}

void tst_FindParticles::badInputs()
{
    QFETCH(QImage, picture);
    QFETCH(QString, language);
    QFETCH(int, threshold);
    QFETCH(QString, message);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    open(picture);
    calibrate();
    find([threshold](frmFind* d) {
        if (threshold >= 0)
            d->sldThreshold->setValue(threshold);
    });
    QCOMPARE(records()->count(), 0);
    QCOMPARE(markers(), 0);
    QCOMPARE(m_seams->messages.size(), 1);
    const ScriptedSeams::Message& said = m_seams->messages[0];
    QCOMPARE(said.title, language == "Eng" ? QStringLiteral("Prompt") : QStringLiteral("提示"));
    QCOMPARE(said.text, message);
    QVERIFY(!m_frame->menuRemoveFound->isEnabled());
}

void tst_FindParticles::tooLittleMemory()
{
    open(particlesPicture());
    calibrate();
    const picture::PretendAvailableMemory little(100 * 1024);
    bool dialogShown = false;
    find([&dialogShown](frmFind*) { dialogShown = true; }, "cmdCancel");
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].text,
             QStringLiteral("这台电脑的内存不足以在这张图片中查找颗粒。记录没有改变。"));
    QCOMPARE(records()->count(), 0);
    QVERIFY(!dialogShown);
}

void tst_FindParticles::numbersRunOut()
{
    open(particlesPicture());
    calibrate();
    records()->setSubItem(records()->add(1, QStringLiteral("32764")), 1, QStringLiteral("1.00"));
    find();
    QCOMPARE(records()->count(), 4);
    QCOMPARE(records()->text(4), QStringLiteral("32767"));
    QCOMPARE(markers(), 3);
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].text,
             QStringLiteral("颗粒编号最大为 32767: 记录了 3 个颗粒, 另有 6 个颗粒没有记录。"));
    // Those recorded are the first three in reading order.
    const LineControl& first = pic()->line(image()->lnePart, 32765);
    QVERIFY(std::abs((first.y1 + first.y2) / 2 - 60 * 15) < 30);
}

void tst_FindParticles::helpDescribesTheMeasureMenu_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("Chinese") << "Chi"
                             << "txtHowtouse"
                             << QStringList{"\"测量\" 菜单",
                                            "\"查找颗粒\"",
                                            "\"删除查找到的颗粒\"",
                                            "\"端点吸附到边缘\"",
                                            "等效圆直径",
                                            "数据栏",
                                            "32767",
                                            "已经记录过"};
    QTest::newRow("English") << "Eng"
                             << "txtHowToUseEng"
                             << QStringList{"The Measure menu",
                                            "Find particles",
                                            "Remove found particles",
                                            "Snap ends to edges",
                                            "equivalent circle diameter",
                                            "data bar",
                                            "32767",
                                            "already recorded"};
}

void tst_FindParticles::helpDescribesTheMeasureMenu()
{
    QFETCH(QString, language);
    QFETCH(QString, page);
    QFETCH(QStringList, mentions);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    QString text;
    TestSupport::whenModal([&text, page](QWidget* help) {
        auto* shown = help->findChild<QTextEdit*>(page);
        if (shown && shown->isVisible())
            text = shown->toPlainText();
        help->close();
    });
    m_frame->menuHelping->trigger();
    for (const QString& m : mentions)
        QVERIFY2(text.contains(m), qPrintable(m));
}

QTEST_MAIN(tst_FindParticles)
#include "tst_findparticles.moc"
