// The instant record stays in view while measuring. Run at QT_SCALE_FACTOR 1, 1.5 and 2.

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "ui/RecordInView.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Place = std::optional<QPoint>;
using Picture = std::optional<QRect>;

class tst_RecordInView : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void placeRule_data();
    void placeRule();
    void recordStaysAboveTheActivatedPicture_data();
    void recordStaysAboveTheActivatedPicture();
    void minimiseAndRestoreKeepTheirRule();
    void minimisedRecordStaysInViewAboveThePicture_data();
    void minimisedRecordStaysInViewAboveThePicture();
    void placeChosenByTheUserIsKept();
    void recordMakesRoomForAZoomedPicture();
    void noRecordAboveThePictureWithoutAnImage();

  private:
    void openImage(int width, int height);
    void settle() const;
    void scrollTo(int x, int y) const;
    // The record is restored, whole in the visible workspace as far as its size allows, and
    // nothing covers it: what shows at its corners and centre belongs to it.
    void verifyInView() const;
    // Minimised, its bar lies whole in the visible workspace and nothing covers it; the check
    // mark is off.
    void verifyMinimisedInView() const;
    void verifyUncovered(const QRect& r) const;
    QRect recordInWorkspace() const { return record()->geometry(); }
    frmCounting* record() const { return m_frame->counting(); }
    QMdiArea* area() const { return m_frame->mdiArea(); }

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    QTemporaryDir m_dir;
};

void tst_RecordInView::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
    // A frame of a known size in logical pixels whatever the screen and its scale factor.
    m_frame->setWindowState(Qt::WindowNoState);
    m_frame->resize(1000, 760);
    settle();
}

void tst_RecordInView::cleanup() { m_run.reset(); }

void tst_RecordInView::settle() const
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void tst_RecordInView::openImage(int width, int height)
{
    m_run->seams.openAnswers << Fixtures::writeImage(m_dir.filePath("probe.png"), width, height);
    m_frame->menuOpen->trigger();
    QVERIFY(m_frame->picWindow());
    settle();
}

void tst_RecordInView::scrollTo(int x, int y) const
{
    area()->horizontalScrollBar()->setValue(x);
    area()->verticalScrollBar()->setValue(y);
    settle();
}

void tst_RecordInView::verifyInView() const
{
    QVERIFY(record()->isVisible());
    QVERIFY(!record()->isMinimized());
    QVERIFY(m_frame->menuCounting->isChecked());
    const QRect workspace = area()->viewport()->rect();
    const QRect r = recordInWorkspace();
    QVERIFY2(workspace.contains(r.topLeft()),
             qPrintable(QStringLiteral("record at %1,%2").arg(r.x()).arg(r.y())));
    if (r.width() <= workspace.width())
        QVERIFY(r.right() <= workspace.right());
    if (r.height() <= workspace.height())
        QVERIFY(r.bottom() <= workspace.bottom());
    verifyUncovered(r.intersected(workspace));
}

void tst_RecordInView::verifyMinimisedInView() const
{
    QVERIFY(record()->isVisible());
    QVERIFY(record()->isMinimized());
    QVERIFY(!m_frame->menuCounting->isChecked());
    const QRect workspace = area()->viewport()->rect();
    const QRect r = recordInWorkspace();
    QVERIFY2(workspace.contains(r), qPrintable(QStringLiteral("bar at %1,%2 %3x%4 in %5x%6")
                                                   .arg(r.x())
                                                   .arg(r.y())
                                                   .arg(r.width())
                                                   .arg(r.height())
                                                   .arg(workspace.width())
                                                   .arg(workspace.height())));
    verifyUncovered(r);
}

void tst_RecordInView::verifyUncovered(const QRect& r) const
{
    const QRect seen = r.adjusted(2, 2, -2, -2);
    for (const QPoint p :
         {seen.topLeft(), seen.topRight(), seen.bottomLeft(), seen.bottomRight(), seen.center()}) {
        QWidget* shown = area()->viewport()->childAt(p);
        QVERIFY2(shown && (shown == record() || record()->isAncestorOf(shown)),
                 qPrintable(QStringLiteral("at %1,%2: %3")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(shown ? shown->metaObject()->className() : "nothing")));
    }
}

void tst_RecordInView::placeRule_data()
{
    QTest::addColumn<QSize>("workspace");
    QTest::addColumn<QPoint>("designed");
    QTest::addColumn<Picture>("picture");
    QTest::addColumn<Place>("user");
    QTest::addColumn<QPoint>("expected");
    const QSize big(1200, 800);
    const QPoint designed(619, 116);
    // The record is 171 x 452.
    QTest::newRow("no picture: designed place")
        << big << designed << Picture() << Place() << designed;
    QTest::newRow("no picture, small workspace: pulled in")
        << QSize(400, 500) << designed << Picture() << Place() << QPoint(229, 48);
    QTest::newRow("small picture: just right of it")
        << big << designed << Picture(QRect(0, 0, 300, 200)) << Place() << QPoint(308, 116);
    QTest::newRow("picture nearly as wide: at the right edge")
        << big << designed << Picture(QRect(0, 0, 1100, 200)) << Place() << QPoint(1021, 116);
    QTest::newRow("wide picture scrolled: at the right edge")
        << big << designed << Picture(QRect(-500, -300, 2000, 1500)) << Place()
        << QPoint(1021, 116);
    QTest::newRow("the user's place wins") << big << designed << Picture(QRect(0, 0, 300, 200))
                                           << Place(QPoint(40, 50)) << QPoint(40, 50);
    QTest::newRow("the user's place, pulled back into the workspace")
        << big << designed << Picture() << Place(QPoint(5000, -20)) << QPoint(1029, 0);
    QTest::newRow("workspace smaller than the record: its top-left corner shows")
        << QSize(100, 100) << designed << Picture(QRect(0, 0, 300, 200)) << Place() << QPoint(0, 0);
}

void tst_RecordInView::placeRule()
{
    QFETCH(QSize, workspace);
    QFETCH(QPoint, designed);
    QFETCH(Picture, picture);
    QFETCH(Place, user);
    QFETCH(QPoint, expected);
    QCOMPARE(recordPlace(workspace, QSize(171, 452), designed, picture, user), expected);
}

void tst_RecordInView::recordStaysAboveTheActivatedPicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::newRow("picture smaller than the workspace") << QSize(300, 200);
    QTest::newRow("picture reaching under the record") << QSize(900, 500);
    QTest::newRow("picture larger than the workspace") << QSize(2000, 1500);
}

void tst_RecordInView::recordStaysAboveTheActivatedPicture()
{
    QFETCH(QSize, picture);
    m_frame->menuCounting->trigger();
    openImage(picture.width(), picture.height());
    frmPic* image = m_frame->picWindow();

    // A click on the picture activates and raises its window, as a real press does.
    area()->setActiveSubWindow(image);
    settle();
    QCOMPARE(area()->activeSubWindow(), image);
    verifyInView();
    QCOMPARE(area()->subWindowList(QMdiArea::StackingOrder).constLast(), record());
    const QRect before = recordInWorkspace();
    if (!image->geometry().intersects(before))
        QVERIFY(before.left() > image->geometry().right()); // beside the picture

    // Scrolled to the far corner, the record is where it was and the picture's last column
    // shows left of it.
    scrollTo(area()->horizontalScrollBar()->maximum(), area()->verticalScrollBar()->maximum());
    area()->setActiveSubWindow(image);
    settle();
    verifyInView();
    QCOMPARE(recordInWorkspace(), before);
    QVERIFY(image->geometry().right() < before.left());

    scrollTo(area()->horizontalScrollBar()->maximum() / 2, 0);
    verifyInView();
    QCOMPARE(recordInWorkspace(), before);
}

void tst_RecordInView::minimiseAndRestoreKeepTheirRule()
{
    openImage(2000, 1500);
    m_frame->menuCounting->trigger();
    settle();
    verifyInView();

    m_frame->menuCounting->trigger();
    settle();
    QVERIFY(record()->isMinimized());
    QVERIFY(!m_frame->menuCounting->isChecked());
    // Put away, its bar stays in view above the picture, clear of the scale bar in the
    // picture's lower corner where the workspace would line it up.
    area()->setActiveSubWindow(m_frame->picWindow());
    settle();
    verifyMinimisedInView();
    const QPoint lowerLeft(8, area()->viewport()->height() - 8);
    QWidget* atCorner = area()->viewport()->childAt(lowerLeft);
    QVERIFY(atCorner && m_frame->picWindow()->isAncestorOf(atCorner));

    // Restored while the workspace is scrolled, it comes back into view above the picture.
    scrollTo(300, 200);
    m_frame->menuCounting->trigger();
    settle();
    QVERIFY(m_frame->menuCounting->isChecked());
    area()->setActiveSubWindow(m_frame->picWindow());
    settle();
    verifyInView();

    // Restored by other means than the menu, the mark follows as before.
    record()->showMinimized();
    QVERIFY(!m_frame->menuCounting->isChecked());
    record()->showNormal();
    settle();
    QVERIFY(m_frame->menuCounting->isChecked());
    verifyInView();
}

void tst_RecordInView::minimisedRecordStaysInViewAboveThePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPointF>("scrolled"); // share of the scroll range
    QTest::newRow("small picture") << QSize(300, 200) << QPointF(0, 0);
    QTest::newRow("large picture, unscrolled") << QSize(2000, 1500) << QPointF(0, 0);
    QTest::newRow("large picture, half way") << QSize(2000, 1500) << QPointF(0.5, 0.5);
    QTest::newRow("large picture, far corner") << QSize(2000, 1500) << QPointF(1, 1);
    QTest::newRow("large picture, lower left") << QSize(2000, 1500) << QPointF(0, 1);
}

void tst_RecordInView::minimisedRecordStaysInViewAboveThePicture()
{
    QFETCH(QSize, picture);
    QFETCH(QPointF, scrolled);
    // It starts minimised, as the program always has.
    QVERIFY(record()->isMinimized());
    QVERIFY(!m_frame->menuCounting->isChecked());
    openImage(picture.width(), picture.height());
    QVERIFY(record()->isMinimized());
    // A click on the picture activates and raises its window, as a real press does.
    area()->setActiveSubWindow(m_frame->picWindow());
    settle();
    verifyMinimisedInView();

    scrollTo(int(area()->horizontalScrollBar()->maximum() * scrolled.x()),
             int(area()->verticalScrollBar()->maximum() * scrolled.y()));
    area()->setActiveSubWindow(m_frame->picWindow());
    settle();
    verifyMinimisedInView();

    // The check mark still follows the window: restored, it is on; minimised again, off.
    m_frame->menuCounting->trigger();
    settle();
    verifyInView();
    m_frame->menuCounting->trigger();
    settle();
    verifyMinimisedInView();
}

void tst_RecordInView::placeChosenByTheUserIsKept()
{
    openImage(2000, 1500);
    m_frame->menuCounting->trigger();
    settle();
    // Drag the record by its title bar to near the workspace's left edge: hover, press, move,
    // release, each at a point of the workspace.
    const QPoint start = record()->pos() + QPoint(record()->width() / 2, 8);
    const QPoint shift = QPoint(40, 60) - record()->pos();
    auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button,
                       Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(record()->mapFromParent(at)),
                          QPointF(area()->viewport()->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(record(), &event);
    };
    send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, start + shift * i / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + shift, Qt::LeftButton, Qt::NoButton);
    settle();
    const QPoint chosen = record()->pos();
    QVERIFY2((chosen - QPoint(40, 60)).manhattanLength() < 8,
             qPrintable(QStringLiteral("%1,%2").arg(chosen.x()).arg(chosen.y())));

    scrollTo(500, 400);
    area()->setActiveSubWindow(m_frame->picWindow());
    settle();
    QCOMPARE(record()->pos(), chosen);
    verifyInView();
}

void tst_RecordInView::recordMakesRoomForAZoomedPicture()
{
    openImage(300, 200);
    m_frame->menuCounting->trigger();
    settle();
    QVERIFY(record()->geometry().left() > m_frame->picWindow()->geometry().right());
    for (int i = 0; i < 8; ++i) // zoom 3: the picture now reaches under the record
        m_frame->menuZoomOut->trigger();
    settle();
    QCOMPARE(Module1::sngZoom, 3.0f);
    verifyInView();
    scrollTo(area()->horizontalScrollBar()->maximum(), area()->verticalScrollBar()->maximum());
    verifyInView();
    QVERIFY(m_frame->picWindow()->geometry().right() < record()->geometry().left());
}

void tst_RecordInView::noRecordAboveThePictureWithoutAnImage()
{
    // Before any picture, restoring the record puts it at its designed place, in view.
    m_frame->menuCounting->trigger();
    settle();
    verifyInView();
    QVERIFY(area()->horizontalScrollBar()->maximum() == 0);
    // After the picture closes, the workspace no longer scrolls for it.
    openImage(2000, 1500);
    m_frame->menuClose->trigger();
    settle();
    verifyInView();
    QCOMPARE(area()->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(area()->verticalScrollBar()->maximum(), 0);
}

QTEST_MAIN(tst_RecordInView)
#include "tst_recordinview.moc"
