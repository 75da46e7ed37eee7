#include "common/TestSupport.h"
#include "core/Module1.h"
#include "fixtures/DmFiles.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/PlaneStepper.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Module1;

// Stepping through the planes of a stack, through the Open command, the keys and the buttons
// under the workspace, as a user goes.
class tst_Stacks : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void lineSaysWhichPlaneIsShown_data();
    void lineSaysWhichPlaneIsShown();
    void pageKeysStepWithinTheStack();
    void pageKeysBelongToThePictureWindow();
    void buttonsStepAndStopAtTheEnds();
    void measuringThenSteppingKeepsTheRun();
    void recordRowsTellTheirPlane_data();
    void recordRowsTellTheirPlane();
    void singlePlaneShowsNoStepping_data();
    void singlePlaneShowsNoStepping();
    void aPlaneThatCannotBeReadLeavesTheRun_data();
    void aPlaneThatCannotBeReadLeavesTheRun();

  private:
    QString writeStack(const QString& name, int planes = kPlanes);
    // Opens `path` in a fresh run and gives the picture window the keyboard, as a click on it
    // does under X11.
    void open(RunUnderTest& run, const QString& path);
    QTemporaryDir m_dir;
    static constexpr int kPlanes = 4;
};

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr int kBlock = 8;

// Plane k is black with a white band kBlock pixels wide at x = kBlock * k: which plane is
// shown can be read off the picture.
Fixtures::DmPicture bandedStack(int planes)
{
    Fixtures::DmPicture p;
    p.dataType = 6; // uint8
    p.width = kWidth;
    p.height = kHeight;
    p.depth = planes;
    p.samples = QByteArray(qsizetype(kWidth) * kHeight * planes, '\0');
    for (int k = 0; k < planes; ++k)
        for (int y = 0; y < kHeight; ++y)
            for (int x = kBlock * k; x < kBlock * (k + 1); ++x)
                p.samples[(qsizetype(k) * kHeight + y) * kWidth + x] = char(255);
    p.calibration = Fixtures::DmCalibration{2.5, 2.5, "nm", "nm"};
    return p;
}

// The plane the picture as loaded shows, from 0, read off its white band; -1 when none.
int planeShown(frmPic* image)
{
    const QImage& shown = image->picOrg->picture();
    for (int k = 0; k * kBlock < kWidth; ++k)
        if (qGray(shown.pixel(kBlock * k + kBlock / 2, kHeight / 2)) > 200)
            return k;
    return -1;
}

void press(frmMain* frame, Qt::Key key)
{
    QTest::keyClick(frame->windowHandle(), key);
    QCoreApplication::processEvents();
}

QString lineText(frmMain* frame) { return frame->pictureFactsLine()->text(); }

} // namespace

QString tst_Stacks::writeStack(const QString& name, int planes)
{
    const QByteArray bytes =
        Fixtures::dmBytes({Fixtures::dmThumbnail(), bandedStack(planes)}, 4, true);
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

void tst_Stacks::open(RunUnderTest& run, const QString& path)
{
    run.seams.openAnswers << path;
    run.frame->menuOpen->trigger();
    QVERIFY(run.frame->picWindow());
    run.frame->mdiArea()->setActiveSubWindow(run.frame->picWindow());
    QTRY_VERIFY(run.frame->picWindow()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == run.frame->picWindow());
}

void tst_Stacks::lineSaysWhichPlaneIsShown_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("Chinese") << "Chi" << QStringLiteral("图像堆栈: 第 1 帧, 共 4 帧")
                             << QStringLiteral("图像堆栈: 第 2 帧, 共 4 帧");
    QTest::newRow("English") << "Eng" << QStringLiteral("Stack: plane 1 of 4")
                             << QStringLiteral("Stack: plane 2 of 4");
}

void tst_Stacks::lineSaysWhichPlaneIsShown()
{
    QFETCH(QString, language);
    QFETCH(QString, first);
    QFETCH(QString, second);
    RunUnderTest run;
    if (language == kLangEnglish)
        run.frame->menuEnglish->trigger();
    open(run, writeStack("line.dm4"));
    QVERIFY(run.frame->statusBar()->isVisible());
    QVERIFY2(lineText(run.frame).startsWith(first), qPrintable(lineText(run.frame)));
    press(run.frame, Qt::Key_PageDown);
    QVERIFY2(lineText(run.frame).startsWith(second), qPrintable(lineText(run.frame)));
    // The rest of the line (the file's pixel size) stays.
    QVERIFY2(lineText(run.frame).contains(QStringLiteral("2.5 nm")),
             qPrintable(lineText(run.frame)));
    // The buttons say what they do and which key does the same.
    const QString next = run.frame->planeStepper()->cmdNextPlane->toolTip();
    QVERIFY2(next.contains("Page Down") &&
                 next.contains(language == kLangEnglish ? "Next" : "下一帧"),
             qPrintable(next));
}

void tst_Stacks::pageKeysStepWithinTheStack()
{
    RunUnderTest run;
    open(run, writeStack("keys.dm4"));
    frmPic* image = run.frame->picWindow();
    QCOMPARE(planeShown(image), 0);
    press(run.frame, Qt::Key_PageUp); // nothing before the first plane
    QCOMPARE(planeShown(image), 0);
    QCOMPARE(image->facts().plane, 0);
    QList<int> seen;
    for (int i = 0; i < kPlanes + 1; ++i) {
        press(run.frame, Qt::Key_PageDown);
        seen << planeShown(image);
    }
    QCOMPARE(seen, (QList<int>{1, 2, 3, 3, 3})); // and nothing after the last
    QVERIFY2(lineText(run.frame).contains(QStringLiteral("第 4 帧, 共 4 帧")),
             qPrintable(lineText(run.frame)));
    press(run.frame, Qt::Key_PageUp);
    QCOMPARE(planeShown(image), 2);
    // The plane is painted on the image surface as it is shown.
    QCOMPARE(qGray(image->pic->image().pixel(2 * kBlock + kBlock / 2, 5)), 255);
    QCOMPARE(qGray(image->pic->image().pixel(3 * kBlock + kBlock / 2, 5)), 0);
    QVERIFY(run.seams.messages.isEmpty());
}

void tst_Stacks::pageKeysBelongToThePictureWindow()
{
    RunUnderTest run;
    open(run, writeStack("record-active.dm4"));
    frmMain* frame = run.frame;
    frame->menuCounting->trigger(); // the instant record shown and given the keyboard
    frame->mdiArea()->setActiveSubWindow(frame->counting());
    QTRY_VERIFY(frame->counting()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == frame->counting());
    press(frame, Qt::Key_PageDown);
    QCOMPARE(planeShown(frame->picWindow()), 0);
    frame->mdiArea()->setActiveSubWindow(frame->picWindow());
    press(frame, Qt::Key_PageDown);
    QCOMPARE(planeShown(frame->picWindow()), 1);
    // Page keys with a modifier are left to others.
    QTest::keyClick(frame->windowHandle(), Qt::Key_PageDown, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(planeShown(frame->picWindow()), 1);
}

void tst_Stacks::buttonsStepAndStopAtTheEnds()
{
    RunUnderTest run;
    open(run, writeStack("buttons.dm4", 3));
    PlaneStepper* stepper = run.frame->planeStepper();
    QVERIFY(stepper && stepper->isVisible());
    QToolButton* previous = stepper->cmdPreviousPlane;
    QToolButton* next = stepper->cmdNextPlane;
    QCOMPARE(previous->objectName(), QStringLiteral("cmdPreviousPlane"));
    QCOMPARE(next->objectName(), QStringLiteral("cmdNextPlane"));
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(planeShown(run.frame->picWindow()), 1);
    QVERIFY(previous->isEnabled() && next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(planeShown(run.frame->picWindow()), 2);
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());
    // The buttons leave the keyboard with the picture: the keys go on stepping.
    QCOMPARE(next->focusPolicy(), Qt::NoFocus);
    press(run.frame, Qt::Key_PageUp);
    QCOMPARE(planeShown(run.frame->picWindow()), 1);
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(planeShown(run.frame->picWindow()), 0);
    QVERIFY(!previous->isEnabled());
    // Closing the picture takes the buttons away with the line.
    run.frame->menuClose->trigger();
    QVERIFY(!stepper->isVisible());
    QVERIFY(!run.frame->statusBar()->isVisible());
}

void tst_Stacks::measuringThenSteppingKeepsTheRun()
{
    RunUnderTest run;
    frmMain* frame = run.frame;
    open(run, writeStack("measure.dm4"));
    frmPic* image = frame->picWindow();
    frame->menuZoomOut->trigger(); // zoom 1.25
    frame->menuZoomOut->trigger(); // zoom 1.5
    QCOMPARE(sngZoom, 1.5f);
    frame->menuScaleFromFile->trigger();
    QCOMPARE(strMode, QString(kModeMeasure));
    const float rulerLength = sngRulerLen;
    const QString unit = strRulerUnit;
    const surface::LineControl ruler = image->pic->line(image->lneMeasure, 0);
    TestSupport::leftDrag(image->pic, QPoint(10, 20), QPoint(70, 20));
    TestSupport::leftDrag(image->pic, QPoint(10, 50), QPoint(40, 60));
    platform::ListView* records = frame->counting()->lstview;
    QCOMPARE(records->count(), 2);
    const QStringList sizes{records->subItem(1, 1), records->subItem(2, 1)};
    const QSize surfaceSize = image->pic->size();

    frame->mdiArea()->setActiveSubWindow(image);
    press(frame, Qt::Key_PageDown);
    QCOMPARE(planeShown(image), 1);
    // The run goes on as it was: zoom, ruler, scale, mode, records and markers.
    QCOMPARE(sngZoom, 1.5f);
    QCOMPARE(image->pic->size(), surfaceSize);
    QCOMPARE(strMode, QString(kModeMeasure));
    QCOMPARE(sngRulerLen, rulerLength);
    QCOMPARE(strRulerUnit, unit);
    const surface::LineControl rulerNow = image->pic->line(image->lneMeasure, 0);
    QCOMPARE(rulerNow.x1, ruler.x1);
    QCOMPARE(rulerNow.x2, ruler.x2);
    QCOMPARE(rulerNow.y1, ruler.y1);
    QVERIFY(rulerNow.visible);
    QCOMPARE(records->count(), 2);
    QCOMPARE((QStringList{records->subItem(1, 1), records->subItem(2, 1)}), sizes);
    for (int n : {1, 2}) {
        QVERIFY(image->pic->hasLine(image->lnePart, n));
        QVERIFY(image->pic->line(image->lnePart, n).visible);
        QVERIFY(image->pic->label(image->lblPart, n).visible);
    }
    QVERIFY2(lineText(frame).contains(QStringLiteral("比例尺取自文件")),
             qPrintable(lineText(frame)));

    // Measuring goes on on the plane shown, with the next number and the same scale.
    TestSupport::leftDrag(image->pic, QPoint(10, 90), QPoint(70, 90));
    QCOMPARE(records->count(), 3);
    QCOMPARE(records->text(3), QStringLiteral("3"));
    QCOMPARE(records->subItem(3, 1), records->subItem(1, 1));
    QCOMPARE(image->planeOf(1), std::optional<int>(0));
    QCOMPARE(image->planeOf(3), std::optional<int>(1));
    // Deleting a particle forgets its plane with it.
    TestSupport::whenPopup([](QMenu* menu) { TestSupport::clickMenuItem(menu, "menuDel"); });
    frame->popupParticleMenu(2);
    QCOMPARE(records->count(), 2);
    QCOMPARE(image->planeOf(2), std::nullopt);
    QVERIFY(!image->pic->hasLine(image->lnePart, 2));
}

void tst_Stacks::recordRowsTellTheirPlane_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("Chinese") << "Chi" << QStringLiteral("颗粒 1 测于第 1 帧 (共 4 帧)")
                             << QStringLiteral("颗粒 2 测于第 3 帧 (共 4 帧)");
    QTest::newRow("English") << "Eng" << QStringLiteral("Particle 1 was measured on plane 1 of 4")
                             << QStringLiteral("Particle 2 was measured on plane 3 of 4");
}

void tst_Stacks::recordRowsTellTheirPlane()
{
    QFETCH(QString, language);
    QFETCH(QString, first);
    QFETCH(QString, second);
    RunUnderTest run;
    frmMain* frame = run.frame;
    open(run, writeStack("tips.dm4"));
    frmPic* image = frame->picWindow();
    frame->menuScaleFromFile->trigger();
    TestSupport::leftDrag(image->pic, QPoint(10, 20), QPoint(60, 20));
    frame->mdiArea()->setActiveSubWindow(image);
    press(frame, Qt::Key_PageDown);
    press(frame, Qt::Key_PageDown);
    TestSupport::leftDrag(image->pic, QPoint(10, 50), QPoint(60, 50));
    if (language == kLangEnglish)
        frame->menuEnglish->trigger(); // the tips follow the language of the moment
    frame->menuCounting->trigger();
    platform::ListView* records = frame->counting()->lstview;
    QCOMPARE(records->count(), 2);
    const auto tipOver = [records](int row) {
        const QRect at = records->visualItemRect(records->model()->index(row - 1, 1));
        QHelpEvent help(QEvent::ToolTip, at.center(),
                        records->viewport()->mapToGlobal(at.center()));
        QCoreApplication::sendEvent(records->viewport(), &help);
        const QString text = QToolTip::text();
        QToolTip::hideText();
        return text;
    };
    QCOMPARE(tipOver(1), first);
    QCOMPARE(tipOver(2), second);
    // The record itself keeps its two columns.
    QCOMPARE(records->columnCount(), 2);
}

void tst_Stacks::singlePlaneShowsNoStepping_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("DM, one plane") << writeStack("single.dm4", 1);
    QTest::newRow("PNG") << Fixtures::writeImage(m_dir.filePath("plain.png"), 64, 48);
}

void tst_Stacks::singlePlaneShowsNoStepping()
{
    QFETCH(QString, path);
    RunUnderTest run;
    open(run, path);
    const QImage before = run.frame->picWindow()->picOrg->picture();
    QVERIFY(!run.frame->planeStepper() || !run.frame->planeStepper()->isVisible());
    QVERIFY(!lineText(run.frame).contains(QStringLiteral("帧")));
    press(run.frame, Qt::Key_PageDown);
    press(run.frame, Qt::Key_PageUp);
    QCOMPARE(run.frame->picWindow()->picOrg->picture(), before);
    QVERIFY(run.seams.messages.isEmpty());
}

void tst_Stacks::aPlaneThatCannotBeReadLeavesTheRun_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("language");
    QTest::newRow("removed, Chinese") << "remove"
                                      << "Chi";
    QTest::newRow("cut short, English") << "truncate"
                                        << "Eng";
    QTest::newRow("replaced by a picture of another size") << "replace"
                                                           << "Chi";
}

void tst_Stacks::aPlaneThatCannotBeReadLeavesTheRun()
{
    QFETCH(QString, damage);
    QFETCH(QString, language);
    RunUnderTest run;
    frmMain* frame = run.frame;
    if (language == kLangEnglish)
        frame->menuEnglish->trigger();
    const QString path = writeStack("damaged-" + damage + ".dm4");
    open(run, path);
    frmPic* image = frame->picWindow();
    frame->menuScaleFromFile->trigger();
    TestSupport::leftDrag(image->pic, QPoint(10, 20), QPoint(60, 20));
    const QString line = lineText(frame);
    const QImage shown = image->picOrg->picture();

    QFile file(path);
    if (damage == "remove") {
        QVERIFY(file.remove());
    } else if (damage == "truncate") {
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        Fixtures::DmPicture other = bandedStack(kPlanes);
        other.width = kWidth / 2;
        other.samples.truncate(other.samples.size() / 2);
        file.write(Fixtures::dmBytes({other}, 4, true));
        file.close();
    }
    press(frame, Qt::Key_PageDown);

    QCOMPARE(run.seams.messages.size(), 1);
    const ScriptedSeams::Message& m = run.seams.messages.first();
    QCOMPARE(m.icon, platform::MessageIcon::Critical);
    QCOMPARE(m.text,
             language == kLangEnglish
                 ? QStringLiteral("Error when loading image, pls check the pattern or "
                                  "directory of the image file.")
                 : QStringLiteral("图片加载错误, 请检查图片格式或图片文件的路径是否正确. "));
    QCOMPARE(frame->picWindow(), image);
    QCOMPARE(image->picOrg->picture(), shown);
    QCOMPARE(image->facts().plane, 0);
    QCOMPARE(lineText(frame), line);
    QCOMPARE(frame->counting()->lstview->count(), 1);
    QVERIFY(image->pic->hasLine(image->lnePart, 1));
    QCOMPARE(strMode, QString(kModeMeasure));
}

QTEST_MAIN(tst_Stacks)
#include "tst_stacks.moc"
