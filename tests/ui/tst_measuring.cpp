#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using surface::LineControl;

// Walks the road of a measurement with the mouse on the real image window. Surface units are
// twips: 15 to a pixel at zoom 1.
class tst_Measuring : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void openShowsPictureInRulerMode();
    void largePictureScrollsInTheFrame();
    void cancelledOpenChangesNothing();
    void badFilesShowTheLoadMessage_data();
    void badFilesShowTheLoadMessage();
    void rulerGesture();
    void scaleDialogFilterAndStates();
    void scaleDialogRefusesZeroLengthAndZeroRuler();
    void measuringRecordsParticles();
    void gesturesThatRecordNothing();
    void deletingParticlesAndReusingNumbers();
    void particleMenuInEnglishAndCancel();
    void zoomMenuAndRescaling();
    void sizesDoNotDependOnZoom();
    void closingResetsTheRun();
    void particleNumberLimit();

  private:
    void openImage(int width = 400, int height = 300);
    void drawRuler(QPoint from, QPoint to) { TestSupport::leftDrag(pic(), from, to); }
    void setScale(const QString& length, const QString& unit);
    void calibrate(); // ruler pixels 10 to 160 (2250 units) = 100 um
    void measure(QPoint from, QPoint to) { TestSupport::leftDrag(pic(), from, to); }
    QStringList rows() const;
    void choose(QWidget* target, QPoint at, const QString& item, QStringList* shown = nullptr);
    frmPic* image() const { return m_frame->picWindow(); }
    surface::PictureSurface* pic() const { return image()->pic; }
    platform::ListView* records() const { return m_frame->counting()->lstview; }
    QPoint labelCentre(int n) const;

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    ScriptedSeams* m_seams = nullptr;
    QTemporaryDir m_dir;
};

void tst_Measuring::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    m_seams = &m_run->seams;
}

void tst_Measuring::cleanup() { m_run.reset(); }

void tst_Measuring::openImage(int width, int height)
{
    m_seams->openAnswers << Fixtures::writeImage(m_dir.filePath("Probe 7 – 颗粒.png"), width,
                                                 height);
    m_frame->menuOpen->trigger();
    QVERIFY(image());
    QVERIFY(QTest::qWaitForWindowExposed(pic()));
}

void tst_Measuring::setScale(const QString& length, const QString& unit)
{
    TestSupport::whenModal([length, unit](QWidget* dialog) {
        auto* box = dialog->findChild<QLineEdit*>("txtRulerLen");
        box->clear();
        QTest::keyClicks(box, length);
        auto* units = dialog->findChild<QComboBox*>("cmbRulerUnit");
        units->setCurrentIndex(units->findText(unit));
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        if (dialog->isVisible())
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
}

void tst_Measuring::calibrate()
{
    drawRuler(QPoint(10, 280), QPoint(160, 280));
    setScale("100", "um");
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
}

QStringList tst_Measuring::rows() const
{
    QStringList out;
    for (int i = 1; i <= records()->count(); ++i)
        out << records()->text(i) + QLatin1Char(' ') + records()->subItem(i, 1);
    return out;
}

void tst_Measuring::choose(QWidget* target, QPoint at, const QString& item, QStringList* shown)
{
    TestSupport::whenPopup([item, shown](QMenu* menu) {
        if (shown)
            *shown = TestSupport::menuTexts(menu);
        TestSupport::clickMenuItem(menu, item);
    });
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at);
}

QPoint tst_Measuring::labelCentre(int n) const
{
    const auto& l = pic()->label(image()->lblPart, n);
    const QSizeF size = pic()->labelSize(image()->lblPart, n);
    return pic()
        ->toPixels(l.left + float(size.width()) / 2, l.top + float(size.height()) / 2)
        .toPoint();
}

void tst_Measuring::openShowsPictureInRulerMode()
{
    openImage(400, 300);
    QCOMPARE(m_seams->openDialogs.size(), 1);
    QCOMPARE(m_seams->openDialogs[0].title, QStringLiteral("Open an image file"));
    // The two designed entries first and unchanged, then the other kinds that open and all.
    QCOMPARE(m_seams->openDialogs[0].filter,
             QStringLiteral("JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|"
                            "TIFF (*.tif *.tiff)|*.tif;*.tiff|WebP (*.webp)|*.webp|"
                            "DM3/DM4 (*.dm3 *.dm4)|*.dm3;*.dm4|EMD (*.emd)|*.emd|"
                            "SER/EMI (*.ser *.emi)|*.ser;*.emi|MRC (*.mrc *.mrcs)|*.mrc;*.mrcs|"
                            "全部图片 (*.jpg *.jpeg *.bmp *.png *.tif *.tiff *.webp *.dm3 *.dm4 "
                            "*.emd *.ser *.emi *.mrc *.mrcs *.st *.ali *.rec)|"
                            "*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff;*.webp;*.dm3;*.dm4;"
                            "*.emd;*.ser;*.emi;*.mrc;*.mrcs;*.st;*.ali;*.rec"));
    QCOMPARE(image()->objectName(), QStringLiteral("frmPic"));
    QCOMPARE(image()->windowTitle(), QStringLiteral("Image"));
    QCOMPARE(image()->pos(), QPoint(0, 0));
    QCOMPARE(pic()->widthTwips(), 6000.0f);
    QCOMPARE(pic()->heightTwips(), 4500.0f);
    QCOMPARE(image()->widthTwips(), 6100.0f);
    QCOMPARE(image()->heightTwips(), 4880.0f);
    QVERIFY(pic()->geometry().bottom() < image()->widget()->height() + 1); // nothing cut off
    QCOMPARE(pic()->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(Module1::strMode, Module1::kModeRuler);
    QCOMPARE(Module1::sngZoom, 1.0f);
    QVERIFY(!m_frame->menuOpen->isEnabled());
    QVERIFY(m_frame->menuClose->isEnabled());
    QVERIFY(!m_frame->menuSetScale->isEnabled());
    QCOMPARE(m_frame->menuZoomNow->text(), QStringLiteral("[  1.00  ]"));
    QCOMPARE(pic()->image().pixelColor(0, 0), QColor(60, 60, 60)); // the picture is shown
}

void tst_Measuring::largePictureScrollsInTheFrame()
{
    openImage(2000, 1500);
    QCOMPARE(image()->widget()->size(), QSize(2000, 1500));
    const QMdiArea* area = m_frame->mdiArea();
    QVERIFY(area->horizontalScrollBar()->maximum() > 0);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
}

void tst_Measuring::cancelledOpenChangesNothing()
{
    m_frame->menuOpen->trigger();
    QCOMPARE(m_seams->openDialogs.size(), 1);
    QVERIFY(m_seams->messages.isEmpty());
    QVERIFY(!image());
    QVERIFY(Module1::strMode.isEmpty());
}

void tst_Measuring::badFilesShowTheLoadMessage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    const QString zh = QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. ");
    const QString en = QStringLiteral(
        "Error when loading image, pls check the pattern or directory of the image file.");
    for (const auto& [name, file] : Fixtures::writeBadPictures(m_dir.path())) {
        QTest::addRow("%s, Chinese", qPrintable(name)) << file << "Chi" << zh << "提示";
        QTest::addRow("%s, English", qPrintable(name)) << file << "Eng" << en << "Prompt";
    }
}

void tst_Measuring::badFilesShowTheLoadMessage()
{
    QFETCH(QString, file);
    QFETCH(QString, language);
    QFETCH(QString, message);
    QFETCH(QString, title);
    if (language == "Eng")
        m_frame->menuEnglish->trigger();
    m_seams->openAnswers << file;
    m_frame->menuOpen->trigger();
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].text, message);
    QCOMPARE(m_seams->messages[0].title, title);
    QCOMPARE(m_seams->messages[0].icon, platform::MessageIcon::Critical);
    QVERIFY(!image());
    QVERIFY(m_frame->findChildren<frmPic*>().isEmpty());
    QVERIFY(m_frame->menuOpen->isEnabled());
    QVERIFY(!m_frame->menuClose->isEnabled());
    QVERIFY(Module1::strMode.isEmpty());
}

void tst_Measuring::rulerGesture()
{
    openImage();
    const int ruler = image()->lneMeasure;
    // A diagonal drag gives a horizontal ruler at the height of the press.
    drawRuler(QPoint(10, 50), QPoint(110, 80));
    LineControl l = pic()->line(ruler, 0);
    QVERIFY(l.visible);
    QCOMPARE(l.x1, 150.0f);
    QCOMPARE(l.x2, 1650.0f);
    QCOMPARE(l.y1, 750.0f);
    QCOMPARE(l.y2, 750.0f);
    QVERIFY(m_frame->menuSetScale->isEnabled());

    // The middle button during the drag leaves it going.
    QTest::mousePress(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
    TestSupport::moveHeld(pic(), QPoint(60, 120), Qt::LeftButton);
    QTest::mousePress(pic(), Qt::MiddleButton, Qt::NoModifier, QPoint(60, 120));
    TestSupport::moveHeld(pic(), QPoint(90, 120), Qt::LeftButton | Qt::MiddleButton);
    QTest::mouseRelease(pic(), Qt::MiddleButton, Qt::NoModifier, QPoint(90, 120));
    QTest::mouseRelease(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 130));
    l = pic()->line(ruler, 0);
    QCOMPARE(l.x1, 300.0f);
    QCOMPARE(l.x2, 3000.0f);
    QCOMPARE(l.y2, 1500.0f);

    // A middle click on its own changes nothing; a click gives a ruler without extent.
    QTest::mouseClick(pic(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pic()->line(ruler, 0).x1, 300.0f);
    QTest::mouseClick(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 70));
    QCOMPARE(pic()->line(ruler, 0).x1, pic()->line(ruler, 0).x2);
    QVERIFY(m_frame->menuSetScale->isEnabled());
}

void tst_Measuring::scaleDialogFilterAndStates()
{
    openImage();
    drawRuler(QPoint(10, 280), QPoint(160, 280));
    QString shownText, shownUnit, caption;
    bool enabled = false;
    TestSupport::whenModal([&](QWidget* dialog) {
        auto* box = dialog->findChild<QLineEdit*>("txtRulerLen");
        shownText = box->text();
        shownUnit = dialog->findChild<QComboBox*>("cmbRulerUnit")->currentText();
        enabled = box->isEnabled();
        caption = dialog->windowTitle();
        QTest::keyClicks(box, "a-, 1x.2.5");
        QCOMPARE(box->text(), QStringLiteral("1.2."));
        box->clear();
        QTest::keyClicks(box, ".125");
        QTest::keyClick(box, Qt::Key_Return); // Enter confirms
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(shownText, QString());
    QCOMPARE(shownUnit, QStringLiteral("nm"));
    QCOMPARE(caption, QStringLiteral("设置标尺"));
    QVERIFY(enabled);
    QCOMPARE(Module1::sngRulerLen, 0.125f);
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
    QCOMPARE(records()->columnText(2), QStringLiteral("粒径/nm"));

    // In measuring mode the fields show the whole current length, greyed; OK keeps it.
    TestSupport::whenModal([&](QWidget* dialog) {
        auto* box = dialog->findChild<QLineEdit*>("txtRulerLen");
        shownText = box->text();
        enabled = box->isEnabled() || dialog->findChild<QComboBox*>("cmbRulerUnit")->isEnabled();
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(shownText, QStringLiteral("0.125"));
    QVERIFY(!enabled);
    QCOMPARE(Module1::sngRulerLen, 0.125f);
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);

    // Esc cancels, also from the length box.
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClick(dialog->findChild<QLineEdit*>("txtRulerLen"), Qt::Key_Escape);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
}

void tst_Measuring::scaleDialogRefusesZeroLengthAndZeroRuler()
{
    openImage();
    drawRuler(QPoint(50, 50), QPoint(50, 120)); // vertical: no horizontal extent
    bool stayedOpen = false;
    TestSupport::whenModal([&](QWidget* dialog) {
        auto* ok = dialog->findChild<QPushButton*>("cmdOK");
        dialog->findChild<QComboBox*>("cmbRulerUnit")->setCurrentIndex(2);
        QTest::mouseClick(ok, Qt::LeftButton); // empty length: refused silently
        const bool openAfterEmpty = dialog->isVisible();
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtRulerLen"), "50");
        QTest::mouseClick(ok, Qt::LeftButton); // no ruler extent: refused with a message
        stayedOpen = openAfterEmpty && dialog->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(m_seams->messages.size(), 1);
    QCOMPARE(m_seams->messages[0].title, QStringLiteral("提示"));
    QCOMPARE(Module1::strMode, Module1::kModeRuler);
    QCOMPARE(Module1::strRulerUnit, QStringLiteral("mm")); // taken before the refusal
    QCOMPARE(records()->columnText(2), QStringLiteral("粒径/"));
}

void tst_Measuring::measuringRecordsParticles()
{
    openImage();
    calibrate();
    QCOMPARE(records()->columnText(2), QStringLiteral("粒径/um"));
    QVERIFY(pic()->line(image()->lneMeasure, 0).visible);

    // 50 pixels = 750 units against a ruler of 2250 units set to 100.
    measure(QPoint(20, 20), QPoint(50, 60));
    QCOMPARE(rows(), QStringList{"1 33.33"});
    QCOMPARE(image()->strPixelLen, QStringLiteral("750.00"));
    const LineControl marker = pic()->line(image()->lnePart, 1);
    QVERIFY(marker.visible);
    QCOMPARE(marker.borderColor, 0xFF0000);
    QCOMPARE(marker.x1, 300.0f);
    QCOMPARE(marker.y2, 900.0f);
    QVERIFY(!pic()->line(image()->lneTest, 0).visible);
    const auto& label = pic()->label(image()->lblPart, 1);
    QCOMPARE(label.caption, QStringLiteral("1"));
    QCOMPARE(label.foreColor, 0x0000FF);
    // Middle position: the label is centred on the line's middle.
    const QSizeF size = pic()->labelSize(image()->lblPart, 1);
    QCOMPARE(label.left + float(size.width()) / 2, 525.0f);

    // Hovering the label gives its tool tip.
    TestSupport::moveHeld(pic(), labelCentre(1), Qt::NoButton);
    QCOMPARE(pic()->label(image()->lblPart, 1).toolTipText, QStringLiteral("1"));

    // A drag from bottom to top measures the same; mark settings apply to later particles.
    Module1::lngLineColor = 0xFF00FF;
    Module1::intMarkPos = 2;
    measure(QPoint(50, 160), QPoint(20, 120));
    QCOMPARE(rows(), (QStringList{"1 33.33", "2 33.33"}));
    QCOMPARE(pic()->line(image()->lnePart, 2).borderColor, 0xFF00FF);
    QCOMPARE(pic()->line(image()->lnePart, 1).borderColor, 0xFF0000);
    QCOMPARE(pic()->label(image()->lblPart, 2).left, 525.0f);
    QCOMPARE(pic()->label(image()->lblPart, 2).top, 2100.0f);

    // A release outside the picture ends the gesture at the pointer; nothing is clamped.
    measure(QPoint(10, 10), QPoint(-20, -30));
    QCOMPARE(pic()->line(image()->lnePart, 3).x2, -300.0f);
    QCOMPARE(pic()->line(image()->lnePart, 3).y2, -450.0f);
    QCOMPARE(rows().last(), QStringLiteral("3 33.33"));
}

void tst_Measuring::gesturesThatRecordNothing()
{
    openImage();
    calibrate();
    // A click shows the gesture as a point and records nothing.
    QTest::mousePress(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(pic()->line(image()->lneTest, 0).visible);
    QTest::mouseRelease(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(!pic()->line(image()->lneTest, 0).visible);
    QCOMPARE(records()->count(), 0);

    // A left press on a label starts no gesture.
    measure(QPoint(20, 20), QPoint(50, 60));
    TestSupport::leftDrag(pic(), labelCentre(1), QPoint(200, 200));
    QCOMPARE(records()->count(), 1);

    // A right press during a drag drops the gesture before the zoom menu opens.
    QTest::mousePress(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    TestSupport::moveHeld(pic(), QPoint(150, 150), Qt::LeftButton);
    bool menuOpened = false;
    TestSupport::whenPopup([&menuOpened](QMenu* menu) {
        menuOpened = menu == qobject_cast<QMenu*>(menu);
        menu->close();
    });
    QTest::mousePress(pic(), Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
    QVERIFY(menuOpened);
    QVERIFY(!pic()->line(image()->lneTest, 0).visible);
    QTest::mouseRelease(pic(), Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
    QTest::mouseRelease(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(180, 180));
    QCOMPARE(records()->count(), 1);

    // The middle button during a drag neither restarts nor ends it; moves with two buttons
    // held do not follow.
    QTest::mousePress(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 200));
    QTest::mousePress(pic(), Qt::MiddleButton, Qt::NoModifier, QPoint(20, 200));
    TestSupport::moveHeld(pic(), QPoint(300, 250), Qt::LeftButton | Qt::MiddleButton);
    QCOMPARE(pic()->line(image()->lneTest, 0).x2, 300.0f);
    QTest::mouseRelease(pic(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 250));
    QCOMPARE(records()->count(), 1);
    QTest::mouseRelease(pic(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 240));
    QCOMPARE(rows().last(), QStringLiteral("2 33.33"));
}

void tst_Measuring::deletingParticlesAndReusingNumbers()
{
    openImage();
    calibrate();
    for (int i = 0; i < 3; ++i)
        measure(QPoint(20 + 60 * i, 20), QPoint(50 + 60 * i, 60));
    QStringList shown;
    choose(pic(), labelCentre(2), "menuDel", &shown);
    QCOMPARE(shown, (QStringList{"删除颗粒 2", "-", "取消"}));
    QCOMPARE(Module1::intSelPart, qint16(2));
    QCOMPARE(rows(), (QStringList{"1 33.33", "3 33.33"}));
    QVERIFY(!pic()->hasLine(image()->lnePart, 2));
    QVERIFY(!pic()->hasLabel(image()->lblPart, 2));
    QVERIFY(pic()->hasLine(image()->lnePart, 3));
    measure(QPoint(20, 100), QPoint(50, 140));
    QCOMPARE(records()->text(3), QStringLiteral("4"));

    // Deleting the last row by its row in the instant record hands its number out again.
    m_frame->menuCounting->trigger();
    QTest::qWait(20);
    const QRect row3 = records()->visualItemRect(records()->topLevelItem(2));
    choose(records()->viewport(), row3.center(), "menuDel", &shown);
    QCOMPARE(shown.first(), QStringLiteral("删除颗粒 4"));
    QCOMPARE(rows(), (QStringList{"1 33.33", "3 33.33"}));
    measure(QPoint(20, 100), QPoint(50, 140));
    QCOMPARE(records()->text(3), QStringLiteral("4"));
    QVERIFY(pic()->line(image()->lnePart, 4).visible);

    // Deleting every particle starts the numbers again at 1.
    for (int n : {1, 3, 4})
        choose(pic(), labelCentre(n), "menuDel");
    QCOMPARE(records()->count(), 0);
    measure(QPoint(20, 100), QPoint(50, 140));
    QCOMPARE(rows(), QStringList{"1 33.33"});
}

void tst_Measuring::particleMenuInEnglishAndCancel()
{
    openImage();
    calibrate();
    for (int i = 0; i < 7; ++i)
        measure(QPoint(20 + 40 * i, 20), QPoint(50 + 40 * i, 60));
    m_frame->menuEnglish->trigger();
    QStringList shown;
    choose(pic(), labelCentre(7), "menuCancelDel", &shown);
    QCOMPARE(shown, (QStringList{"Delete No. 7", "-", "Cancel"}));
    QCOMPARE(records()->count(), 7);
    QCOMPARE(Module1::intSelPart, qint16(7));
    choose(pic(), labelCentre(7), "menuDel");
    QCOMPARE(records()->count(), 6);
}

void tst_Measuring::zoomMenuAndRescaling()
{
    openImage(200, 100);
    calibrate();
    measure(QPoint(20, 20), QPoint(50, 60));
    measure(QPoint(60, 20), QPoint(90, 60));
    measure(QPoint(100, 20), QPoint(130, 60));
    choose(pic(), labelCentre(2), "menuDel");
    const LineControl ruler = pic()->line(image()->lneMeasure, 0);
    const LineControl first = pic()->line(image()->lnePart, 1);
    const float labelLeft = pic()->label(image()->lblPart, 3).left;

    QStringList shown;
    choose(pic(), QPoint(190, 90), "menuZoomOut", &shown);
    QCOMPARE(shown,
             (QStringList{"放大 +0.25", "缩小 -0.25", "原始  1.00", "-", "[  1.00  ] [off]"}));
    QCOMPARE(Module1::sngZoom, 1.25f);
    QCOMPARE(m_frame->menuZoomNow->text(), QStringLiteral("[  1.25  ]"));
    for (int i = 0; i < 3; ++i)
        choose(pic(), QPoint(5, 5), "menuZoomOut");
    QCOMPARE(Module1::sngZoom, 2.0f);
    QCOMPARE(pic()->widthTwips(), 6000.0f);
    QCOMPARE(pic()->heightTwips(), 3000.0f);
    QCOMPARE(image()->widthTwips(), 6100.0f);
    QCOMPARE(image()->heightTwips(), 3380.0f);
    QCOMPARE(pic()->line(image()->lnePart, 1).x2, 2 * first.x2);
    QCOMPARE(pic()->line(image()->lnePart, 1).y2, 2 * first.y2);
    QCOMPARE(pic()->line(image()->lneMeasure, 0).x2, 2 * ruler.x2);
    QVERIFY(!pic()->hasLine(image()->lnePart, 2));
    // The picture is painted from the picture as loaded at twice its size.
    QCOMPARE(pic()->size(), QSize(400, 200));

    for (int i = 0; i < 4; ++i)
        choose(pic(), QPoint(5, 5), "menuZoomOut");
    QCOMPARE(Module1::sngZoom, 3.0f);
    QVERIFY(!m_frame->menuZoomOut->isEnabled());
    choose(pic(), QPoint(5, 5), "menuZoomOut", &shown);
    QCOMPARE(shown[0], QStringLiteral("放大 +0.25 [off]"));

    // Back to 1: every line at its former coordinates.
    choose(pic(), QPoint(5, 5), "menuZoomFull");
    QCOMPARE(Module1::sngZoom, 1.0f);
    QCOMPARE(pic()->line(image()->lnePart, 1).x1, first.x1);
    QCOMPARE(pic()->line(image()->lnePart, 1).y2, first.y2);
    QCOMPARE(pic()->line(image()->lneMeasure, 0).x1, ruler.x1);
    QCOMPARE(pic()->label(image()->lblPart, 3).left, labelLeft);

    // Reduce to the limit, in English captions.
    m_frame->menuEnglish->trigger();
    for (int i = 0; i < 3; ++i)
        choose(pic(), QPoint(2, 2), "menuZoomIn", &shown);
    QCOMPARE(shown, (QStringList{"Zoom Out +0.25", "Zoom In  -0.25", "Original  1.00", "-",
                                 "[  0.50  ] [off]"}));
    QCOMPARE(m_frame->menuZoomNow->text(), QStringLiteral("[  0.25  ]"));
    QVERIFY(!m_frame->menuZoomIn->isEnabled());

    // A new position takes effect at the next zoom command, "Original" at zoom 1 included.
    choose(pic(), QPoint(2, 2), "menuZoomFull");
    Module1::intMarkPos = 2;
    choose(pic(), QPoint(2, 2), "menuZoomFull");
    QCOMPARE(pic()->label(image()->lblPart, 1).left, (first.x1 + first.x2) / 2);
}

void tst_Measuring::sizesDoNotDependOnZoom()
{
    openImage();
    calibrate();
    measure(QPoint(20, 20), QPoint(50, 60));
    for (int i = 0; i < 4; ++i)
        choose(pic(), QPoint(390, 290), "menuZoomOut");
    QCOMPARE(Module1::sngZoom, 2.0f);
    measure(QPoint(40, 40), QPoint(100, 120));
    QCOMPARE(rows(), (QStringList{"1 33.33", "2 33.33"}));
}

void tst_Measuring::closingResetsTheRun()
{
    openImage();
    calibrate();
    measure(QPoint(20, 20), QPoint(50, 60));
    for (int i = 0; i < 8; ++i)
        choose(pic(), QPoint(5, 5), "menuZoomOut");
    m_frame->menuClose->trigger();
    QTest::qWait(10);
    QVERIFY(!m_frame->picWindow() || !m_frame->picWindow()->isVisible());
    QCOMPARE(records()->count(), 0);
    QCOMPARE(records()->columnText(2), QStringLiteral("粒径/"));
    QCOMPARE(Module1::strMode, Module1::kModeRuler);
    QCOMPARE(Module1::sngRulerLen, 0.0f);
    QCOMPARE(Module1::strRulerUnit, QStringLiteral("nm"));
    QVERIFY(m_frame->menuOpen->isEnabled());
    QVERIFY(!m_frame->menuClose->isEnabled());
    QVERIFY(!m_frame->menuSetScale->isEnabled());

    // A new image opens at zoom 1; its close box resets the run the same way, in English too.
    openImage();
    QCOMPARE(m_frame->menuZoomNow->text(), QStringLiteral("[  1.00  ]"));
    QVERIFY(m_frame->menuZoomOut->isEnabled());
    QVERIFY(m_frame->menuZoomIn->isEnabled());
    calibrate();
    measure(QPoint(20, 20), QPoint(50, 60));
    QCOMPARE(rows(), QStringList{"1 33.33"});
    m_frame->menuEnglish->trigger();
    image()->close();
    QCOMPARE(records()->count(), 0);
    QCOMPARE(records()->columnText(2), QStringLiteral("Particle size/nm"));
    QVERIFY(m_frame->menuOpen->isEnabled());
}

void tst_Measuring::particleNumberLimit()
{
    openImage();
    calibrate();
    records()->setSubItem(records()->add(1, QStringLiteral("32767")), 1, QStringLiteral("1.00"));
    const int highest = pic()->highestLineIndex(image()->lnePart);
    measure(QPoint(20, 20), QPoint(50, 60));
    QCOMPARE(records()->count(), 1);
    QCOMPARE(pic()->highestLineIndex(image()->lnePart), highest);
    QCOMPARE(m_seams->messages.size(), 1);
    QVERIFY(m_seams->messages[0].text.contains(QStringLiteral("32767")));
    QVERIFY(!pic()->line(image()->lneTest, 0).visible);
}

QTEST_MAIN(tst_Measuring)
#include "tst_measuring.moc"
