#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "surface/DeviceLines.h"
#include "surface/PictureSurface.h"
#include "ui/RecordInView.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>

// The measuring desk on a scaled screen. CTest runs this program once for each scale factor
// (QT_SCALE_FACTOR 1, 1.5 and 2); every test holds at every factor. Pointer positions are
// whole device pixels, as a real pointer's are.
class tst_Scaled : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragsMeasureWholeDevicePixels_data();
    void dragsMeasureWholeDevicePixels();
    void linesAreOneLogicalPixelOnThePointer_data();
    void linesAreOneLogicalPixelOnThePointer();
    void picturesStaySharpAtZoomOne();
    void histogramBarsStayInsideTheFrame();
    void zoomKeepsThePointUnderThePointer_data();
    void zoomKeepsThePointUnderThePointer();

  public:
    // How the pointer reaches the surface: through the window system's entry into Qt, which
    // hands widgets whole logical pixels, or as an event carrying the fractional position.
    enum class Route { WindowSystem, WidgetEvent };

  private:
    qreal ratio() const { return m_frame->devicePixelRatio(); }
    frmPic* image() const { return m_frame->picWindow(); }
    surface::PictureSurface* pic() const { return image()->pic; }
    void openPicture(const QImage& picture);
    void calibrate();
    // Positions are whole device pixels of the frame window.
    void mouse(QEvent::Type type, QPoint device, Qt::MouseButtons held, Qt::MouseButton button,
               Route route);
    void drag(QPoint from, QPoint to, Route route = Route::WindowSystem,
              const std::function<void()>& whileHeld = {});
    // The picture's top-left device pixel in the frame window.
    QPoint pictureOrigin() const;
    QImage screen() const
    {
        return m_frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<RunUnderTest> m_run;
    frmMain* m_frame = nullptr;
    QTemporaryDir m_dir;
    ulong m_timestamp = 0;
};

Q_DECLARE_METATYPE(tst_Scaled::Route)

namespace {

QImage plainPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    return picture;
}

// Device rows (or columns) in `line` of the image where the pixel has `color`.
QList<int> runsOf(const QImage& shot, QRgb color, int fixed, bool alongColumn, int from, int to)
{
    QList<int> at;
    for (int i = from; i <= to; ++i) {
        const QPoint p = alongColumn ? QPoint(fixed, i) : QPoint(i, fixed);
        if (shot.rect().contains(p) && shot.pixel(p) == color)
            at << i;
    }
    return at;
}

QList<int> span(int first, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << first + i;
    return out;
}

} // namespace

void tst_Scaled::initTestCase()
{
    // A factor that did not take would turn every test below into one at factor 1. A screen
    // scaled by the system (Windows' display setting of 150 %, PELLISK_SCREEN_SCALE=1.5)
    // multiplies it.
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    QVERIFY2(!factor.isEmpty(), "run with QT_SCALE_FACTOR set");
    const QByteArray screen = qgetenv("PELLISK_SCREEN_SCALE");
    QCOMPARE(qApp->devicePixelRatio(),
             factor.toDouble() * (screen.isEmpty() ? 1 : screen.toDouble()));
    QLocale::setDefault(QLocale::c());
}

void tst_Scaled::init()
{
    m_run = std::make_unique<RunUnderTest>();
    m_frame = m_run->frame;
}

void tst_Scaled::cleanup() { m_run.reset(); }

void tst_Scaled::openPicture(const QImage& picture)
{
    const QString path = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(path));
    m_run->seams.openAnswers << path;
    m_frame->menuOpen->trigger();
    QVERIFY(image());
    QVERIFY(QTest::qWaitForWindowExposed(pic()));
}

void tst_Scaled::calibrate()
{
    TestSupport::leftDrag(pic(), QPoint(10, 150), QPoint(160, 150));
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtRulerLen"), "100");
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    m_frame->menuSetScale->trigger();
    QCOMPARE(Module1::strMode, Module1::kModeMeasure);
}

void tst_Scaled::mouse(QEvent::Type type, QPoint device, Qt::MouseButtons held,
                       Qt::MouseButton button, Route route)
{
    const QPointF local = QPointF(device) / ratio();
    if (route == Route::WindowSystem) {
        QWindow* window = m_frame->windowHandle();
        m_timestamp += 500; // far enough apart to make no double click
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, button, type,
                            Qt::NoModifier, int(m_timestamp));
        return;
    }
    const QPointF inPic = local - QPointF(pic()->mapTo(m_frame, QPoint(0, 0)));
    QMouseEvent event(type, inPic, m_frame->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(pic(), &event);
}

void tst_Scaled::drag(QPoint from, QPoint to, Route route, const std::function<void()>& whileHeld)
{
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, route);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, Qt::NoButton, route);
    mouse(QEvent::MouseMove, to, Qt::LeftButton, Qt::NoButton, route);
    if (whileHeld)
        whileHeld();
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton, route);
}

QPoint tst_Scaled::pictureOrigin() const
{
    const QPointF logical(pic()->mapTo(m_frame, QPoint(0, 0)));
    return QPoint(int(std::ceil(logical.x() * ratio())), int(std::ceil(logical.y() * ratio())));
}

void tst_Scaled::dragsMeasureWholeDevicePixels_data()
{
    QTest::addColumn<float>("zoom");
    QTest::addColumn<int>("length"); // device pixels
    QTest::addColumn<Route>("route");
    for (const Route route : {Route::WindowSystem, Route::WidgetEvent}) {
        const char* how = route == Route::WindowSystem ? "window system" : "widget event";
        QTest::addRow("83 pixels at zoom 1, %s", how) << 1.0f << 83 << route;
        QTest::addRow("39 pixels at zoom 0.5, %s", how) << 0.5f << 39 << route;
        QTest::addRow("121 pixels at zoom 2.75, %s", how) << 2.75f << 121 << route;
    }
}

void tst_Scaled::dragsMeasureWholeDevicePixels()
{
    QFETCH(float, zoom);
    QFETCH(int, length);
    QFETCH(Route, route);
    openPicture(plainPicture(300, 200));
    calibrate();
    while (Module1::sngZoom > zoom)
        m_frame->menuZoomIn->trigger();
    while (Module1::sngZoom < zoom)
        m_frame->menuZoomOut->trigger();
    QCOMPARE(Module1::sngZoom, zoom);

    // Whatever pixel a drag starts on, its length is the device pixels it spans, in twips:
    // 83 device pixels at factor 2 are 41.5 logical pixels, 622.5 twips.
    const QString expected = QString::number(length / ratio() * 15.0, 'f', 2);
    const QPoint start = pictureOrigin() + QPoint(21, 31);
    QStringList lengths, sizes;
    for (const int shift : {0, 1, 2}) {
        drag(start + QPoint(shift, shift), start + QPoint(shift + length, shift), route);
        lengths << image()->strPixelLen;
        sizes << image()->strTrueLen;
    }
    QCOMPARE(lengths, QStringList(3, expected));
    QCOMPARE(sizes, QStringList(3, sizes.first()));
    QCOMPARE(m_frame->counting()->lstview->count(), 3);
}

void tst_Scaled::linesAreOneLogicalPixelOnThePointer_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QRgb>("color");
    QTest::newRow("ruler") << "ruler" << qRgb(255, 0, 0);
    QTest::newRow("gesture") << "gesture" << qRgb(255, 255, 0);
    QTest::newRow("marker") << "marker" << qRgb(0, 0, 255);
}

void tst_Scaled::linesAreOneLogicalPixelOnThePointer()
{
    QFETCH(QString, line);
    QFETCH(QRgb, color);
    openPicture(plainPicture(300, 200));
    if (line != "ruler")
        calibrate();

    // Pointer rows and columns of every residue the factor has (1.5: thirds of a pixel).
    const int width = surface::DeviceLines::widthFor(ratio());
    for (const int shift : {0, 1, 2}) {
        const QPoint from = pictureOrigin() + QPoint(40 + shift, 60 + 7 * shift);
        const QPoint to = from + QPoint(101, 0);
        QImage shot;
        drag(from, to, Route::WindowSystem, [&] {
            if (line != "marker")
                shot = screen();
        });
        if (line == "marker")
            shot = screen();
        // A quarter of the way along, clear of the number label in the middle.
        const int x = from.x() + 25;
        QCOMPARE(runsOf(shot, color, x, true, from.y() - 5, from.y() + 5), span(from.y(), width));
        QCOMPARE(runsOf(shot, color, from.y(), false, from.x() - 6, from.x() + 30),
                 span(from.x(), 31));
        QCOMPARE(runsOf(shot, color, from.y(), false, to.x() - 30, to.x() + 6),
                 span(to.x() - 30, 31 + width - 1));
    }
}

void tst_Scaled::picturesStaySharpAtZoomOne()
{
    // A checkerboard of two colours: any smoothing mixes them.
    QImage picture(120, 80, QImage::Format_RGB32);
    const QRgb a = qRgb(200, 40, 40), b = qRgb(40, 40, 200);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + y) % 2 ? a : b);
    openPicture(picture);
    auto mixedPixels = [this, a, b] {
        const QImage shot = screen();
        const QRect shown(pictureOrigin(), QSize(int(120 * ratio()), int(80 * ratio())));
        int mixed = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                mixed += shot.pixel(x, y) != a && shot.pixel(x, y) != b;
        return mixed;
    };
    QCOMPARE(mixedPixels(), 0);
    m_frame->menuZoomOut->trigger();
    m_frame->menuZoomOut->trigger();
    m_frame->menuZoomFull->trigger();
    QCOMPARE(Module1::sngZoom, 1.0f);
    QCOMPARE(mixedPixels(), 0);
}

void tst_Scaled::histogramBarsStayInsideTheFrame()
{
    // Bars of frequency 0 and others, with every bar side meeting the frame's bottom edge.
    platform::ListView* list = m_frame->counting()->lstview;
    const QStringList sizes{"2.50", "3.00", "3.20", "3.50", "4.00",
                            "4.40", "4.80", "5.00", "5.50", "6.20"};
    for (const QString& size : sizes)
        list->setSubItem(list->add(list->count() + 1, QString::number(list->count() + 1)), 1, size);

    QImage shot, exported;
    QRect area;
    TestSupport::whenModal([&](QWidget* w) {
        auto* report = qobject_cast<frmReport*>(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        shot = report->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPointF at(report->pic->mapTo(report, QPoint(0, 0)));
        area = QRectF(at * ratio(), QSizeF(report->pic->size()) * ratio()).toAlignedRect();
        exported = report->pic->image();
        w->close();
    });
    m_frame->menuViewReport->trigger();
    QVERIFY(!shot.isNull());

    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0);
    const int width = surface::DeviceLines::widthFor(ratio());
    // The frame's top and bottom edges are the only black rows longer than half the surface.
    QList<int> edgeRows;
    int lowestRed = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int blacks = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            blacks += shot.pixel(x, y) == black;
            if (shot.pixel(x, y) == red)
                lowestRed = y;
        }
        if (blacks > area.width() / 2)
            edgeRows << y;
    }
    QCOMPARE(edgeRows.size(), 2 * width);
    const int bottomEdge = edgeRows[width];
    QCOMPARE(edgeRows.mid(width), span(bottomEdge, width));
    QVERIFY2(lowestRed >= 0 && lowestRed < bottomEdge,
             qPrintable(QStringLiteral("red at row %1, bottom edge from row %2")
                            .arg(lowestRed)
                            .arg(bottomEdge)));

    // Every bar side is equally thick, and so is every bar top.
    const int justAbove = bottomEdge - 1;
    QList<int> sides = runsOf(shot, red, justAbove, false, area.left(), area.right());
    QList<int> sideWidths, sideStarts;
    for (int i = 0; i < sides.size(); ++i) {
        if (i == 0 || sides[i] != sides[i - 1] + 1) {
            sideStarts << sides[i];
            sideWidths << 0;
        }
        ++sideWidths.last();
    }
    QVERIFY(sideStarts.size() >= 4);
    QCOMPARE(QSet<int>(sideWidths.begin(), sideWidths.end()), QSet<int>{width});
    for (int i = 1; i < sideStarts.size(); ++i) {
        const int middle = (sideStarts[i - 1] + sideStarts[i]) / 2;
        const QList<int> top = runsOf(shot, red, middle, true, area.top(), justAbove);
        QCOMPARE(top.size(), width);
    }

    // The exported image is what the screen shows.
    QCOMPARE(exported.size(), area.size());
    QImage shown = shot.copy(area);
    shown.setDevicePixelRatio(1);
    QCOMPARE(exported.convertToFormat(QImage::Format_RGB32), shown);
}

void tst_Scaled::zoomKeepsThePointUnderThePointer_data()
{
    QTest::addColumn<float>("from");
    QTest::addColumn<QPointF>("corner"); // where the workspace is scrolled, as shares of its range
    QTest::addColumn<QString>("command");
    QTest::addColumn<float>("to");
    QTest::addColumn<bool>("kept");   // false: an edge of the picture stops the workspace first
    QTest::addColumn<bool>("record"); // the instant record restored beside the picture
    QTest::addColumn<QSize>("picture");
    const QSize wide(640, 480), tall(800, 900); // tall: higher than the workspace at zoom 1
    const QList<QPair<const char*, QPointF>> corners{{"top left", {0, 0}},
                                                     {"top right", {1, 0}},
                                                     {"bottom left", {0, 1}},
                                                     {"bottom right", {1, 1}},
                                                     {"middle", {0.5, 0.5}}};
    for (const auto& [name, corner] : corners) {
        const bool middle = corner == QPointF(0.5, 0.5);
        QTest::addRow("enlarge at the %s", name)
            << 2.0f << corner << "menuZoomOut" << 2.25f << true << false << wide;
        QTest::addRow("reduce at the %s", name)
            << 2.0f << corner << "menuZoomIn" << 1.75f << middle << false << wide;
        QTest::addRow("original at the %s", name)
            << 2.0f << corner << "menuZoomFull" << 1.0f << false << false << wide;
    }
    // Back from the largest zoom while scrolled to the far corner: the picture must show,
    // whether the instant record stands beside it or is minimised.
    for (const bool record : {false, true}) {
        const char* with = record ? "record shown" : "record minimised";
        for (const QSize& size : {wide, tall}) {
            const char* shape = size == wide ? "wide" : "tall";
            QTest::addRow("original from 3 at the bottom right, %s, %s", shape, with)
                << 3.0f << QPointF(1, 1) << "menuZoomFull" << 1.0f << false << record << size;
            QTest::addRow("reduce from 3 at the bottom right, %s, %s", shape, with)
                << 3.0f << QPointF(1, 1) << "menuZoomIn" << 2.75f << false << record << size;
        }
        QTest::addRow("enlarge at the middle, %s", with)
            << 2.0f << QPointF(0.5, 0.5) << "menuZoomOut" << 2.25f << true << record << wide;
    }
}

void tst_Scaled::zoomKeepsThePointUnderThePointer()
{
    QFETCH(float, from);
    QFETCH(QPointF, corner);
    QFETCH(QString, command);
    QFETCH(float, to);
    QFETCH(bool, kept);
    QFETCH(bool, record);
    QFETCH(QSize, picture);
    m_frame->setWindowState(Qt::WindowNoState);
    m_frame->resize(1000, 760);
    openPicture(plainPicture(picture.width(), picture.height()));
    if (record)
        m_frame->menuCounting->trigger();
    while (Module1::sngZoom < from)
        m_frame->menuZoomOut->trigger();
    QMdiArea* area = m_frame->mdiArea();
    QWidget* viewport = area->viewport();
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    across->setValue(int(across->maximum() * corner.x()));
    down->setValue(int(down->maximum() * corner.y()));
    settle();

    // A right click 80 pixels in from that corner of the workspace, on the picture (left of a
    // restored record).
    const int room = record ? 2 * RecordInView::kGap + m_frame->counting()->width() : 0;
    const QPoint pointer(corner.x() > 0.5   ? viewport->width() - room - 80
                         : corner.x() < 0.5 ? 80
                                            : viewport->width() / 2,
                         corner.y() > 0.5   ? viewport->height() - 80
                         : corner.y() < 0.5 ? 80
                                            : viewport->height() / 2);
    const QPoint at = pic()->mapFrom(viewport, pointer);
    QVERIFY(pic()->rect().contains(at));
    const QPointF onPicture = QPointF(at) / double(from);
    TestSupport::whenPopup([command](QMenu* menu) { TestSupport::clickMenuItem(menu, command); });
    QTest::mousePress(pic(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(pic(), Qt::RightButton, Qt::NoModifier, at);
    settle();
    QCOMPARE(Module1::sngZoom, to);

    // The picture's point is under the pointer again, or the workspace stands at the edge
    // that stopped it.
    const QPointF now = pic()->mapTo(viewport, onPicture * double(to)) - QPointF(pointer);
    const auto keptOrStopped = [](double off, const QScrollBar* bar) {
        return std::abs(off) <= 1 ||
               (off > 0 ? bar->value() == bar->maximum() : bar->value() == bar->minimum());
    };
    const QString where = QStringLiteral("%1 px across, %2 px down; scrolled %3 of %4, %5 of %6")
                              .arg(now.x())
                              .arg(now.y())
                              .arg(across->value())
                              .arg(across->maximum())
                              .arg(down->value())
                              .arg(down->maximum());
    if (kept)
        QVERIFY2(std::abs(now.x()) <= 1 && std::abs(now.y()) <= 1, qPrintable(where));
    QVERIFY2(keptOrStopped(now.x(), across) && keptOrStopped(now.y(), down), qPrintable(where));

    // The picture fills the workspace as far as its size allows, and the workspace scrolls
    // over the picture and no further (beside a restored record, as far as its last column
    // clears the record).
    const QRect window = image()->geometry();
    const QRect seen = window.intersected(viewport->rect().adjusted(0, 0, -room, 0));
    QCOMPARE(seen.size(), window.size().boundedTo(viewport->size() - QSize(room, 0)));
    QCOMPARE(across->minimum(), 0);
    QCOMPARE(down->minimum(), 0);
    QCOMPARE(across->maximum(), qMax(0, window.width() + room - viewport->width()));
    QCOMPARE(down->maximum(), qMax(0, window.height() - viewport->height()));
}

QTEST_MAIN(tst_Scaled)
#include "tst_scaled.moc"
