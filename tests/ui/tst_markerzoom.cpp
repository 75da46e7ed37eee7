#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/ZoomPlace.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <bit>
#include <map>
#include <memory>
#include <random>

namespace {

// A marker as the zoom commands would leave it if each moved every marker at once.
struct Marker {
    float x1, y1, x2, y2, left, top;
};

QString bits(const Marker& m)
{
    QString out;
    for (float v : {m.x1, m.y1, m.x2, m.y2, m.left, m.top})
        out += QString::number(std::bit_cast<quint32>(v), 16) + QLatin1Char(' ');
    return out;
}

// The label rule with the text measured afresh in the surface's font and scale.
void placeLabel(Marker& m, int n, const surface::PictureSurface& pic, int markPos)
{
    const QString text = QString::number(n);
    const QFontMetrics metrics(pic.font());
    const double pxWidth = pic.widthTwips() / 15.0;
    const double pxHeight = pic.heightTwips() / 15.0;
    const double w = float(metrics.horizontalAdvance(text) * double(pic.scaleWidth()) / pxWidth);
    const double h = float(metrics.height() * double(pic.scaleHeight()) / pxHeight);
    const double xs = double(m.x1) + double(m.x2);
    const double ys = double(m.y1) + double(m.y2);
    const double shift = markPos == 0 ? 2.0 : markPos == 1 ? 1.0 : 0.0;
    m.left = float((xs - shift * w) / 2.0);
    m.top = float((ys - shift * h) / 2.0);
}

// Every marker moved by one zoom command, one after the other, by the literal rule.
void zoomEagerly(std::map<int, Marker>& markers, float to, float from,
                 const surface::PictureSurface& pic, int markPos)
{
    auto move = [to, from](float& v) { v = float(double(v) * double(to) / double(from)); };
    for (auto& [n, m] : markers) {
        move(m.x1);
        move(m.y1);
        move(m.x2);
        move(m.y2);
        placeLabel(m, n, pic, markPos);
    }
}

} // namespace

// The markers after a long run of zooms, mark-position changes, deletions and recordings on
// the real image window, bit for bit against every marker moved at each zoom command.
class tst_MarkerZoom : public QObject {
    Q_OBJECT
  private slots:
    void lazyZoomMatchesEagerZoom_data();
    void lazyZoomMatchesEagerZoom();
    void aGestureRepaintsOnlyWhatChanged();
    void workspaceScrollRule_data();
    void workspaceScrollRule();

  private:
    QTemporaryDir m_dir;
};

void tst_MarkerZoom::lazyZoomMatchesEagerZoom_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("seed 1") << 1u << 2500;
    QTest::newRow("seed 7") << 7u << 2500;
    QTest::newRow("seed 2027") << 2027u << 2500;
}

void tst_MarkerZoom::lazyZoomMatchesEagerZoom()
{
    QFETCH(unsigned, seed);
    QFETCH(int, steps);
    auto run = std::make_unique<RunUnderTest>();
    frmMain* frame = run->frame;
    run->seams.openAnswers << Fixtures::writeImage(m_dir.filePath("probe.png"), 240, 160);
    frame->menuOpen->trigger();
    frmPic* image = frame->picWindow();
    QVERIFY(image);
    surface::PictureSurface* pic = image->pic;
    platform::ListView* records = frame->counting()->lstview;
    TestSupport::leftDrag(pic, QPoint(10, 150), QPoint(160, 150));
    Module1::sngRulerLen = 100;
    Module1::strMode = Module1::kModeMeasure;

    std::mt19937 random(seed);
    auto below = [&random](int n) { return int(random() % unsigned(n)); };
    std::map<int, Marker> expected;
    auto read = [&](int n) {
        const auto& l = pic->line(image->lnePart, n);
        const auto& t = pic->label(image->lblPart, n);
        return Marker{l.x1, l.y1, l.x2, l.y2, t.left, t.top};
    };
    auto pixelOf = [pic](float x, float y) { return pic->toPixels(x, y).toPoint(); };
    int zooms = 0, recorded = 0, deleted = 0;

    for (int step = 0; step < steps; ++step) {
        const int kind = below(100);
        if (kind < 40) {
            // A gesture somewhere on the surface; on a label it starts nothing.
            const QPoint from(below(pic->width()), below(pic->height()));
            const QPoint to = from + QPoint(1 + below(30), below(30) - 15);
            const int before = records->count();
            TestSupport::leftDrag(pic, from, to, 2);
            if (records->count() == before)
                continue;
            const int n = records->text(records->count()).toInt();
            Marker fresh = read(n); // created just now: nothing to catch up
            Marker rule = fresh;
            placeLabel(rule, n, *pic, Module1::intMarkPos);
            QCOMPARE(bits(fresh), bits(rule));
            expected[n] = fresh;
            ++recorded;
        } else if (kind < 65) {
            QAction* commands[] = {frame->menuZoomOut, frame->menuZoomIn, frame->menuZoomFull};
            QAction* command = commands[below(3)];
            const float from = Module1::sngZoom;
            const bool runs = command == frame->menuZoomFull ||
                              (command == frame->menuZoomOut ? from < 3 : from > 0.25f);
            command->trigger();
            if (runs) {
                zoomEagerly(expected, Module1::sngZoom, from, *pic, Module1::intMarkPos);
                ++zooms;
            }
        } else if (kind < 73) {
            Module1::intMarkPos = qint16(below(3));
        } else if (kind < 85 && !expected.empty()) {
            auto victim = expected.begin();
            std::advance(victim, below(int(expected.size())));
            Module1::intSelPart = qint16(victim->first);
            frame->menuDel->trigger();
            expected.erase(victim);
            ++deleted;
        } else if (kind < 90) {
            pic->grab(); // paints the visible markers, which catch up
        } else if (kind < 95 && !expected.empty()) {
            // The pointer over a label: its tool tip text is set, so it is written.
            auto over = expected.begin();
            std::advance(over, below(int(expected.size())));
            const Marker& m = over->second;
            TestSupport::moveHeld(pic, pixelOf(m.left, m.top) + QPoint(2, 2), Qt::NoButton);
        } else if (!expected.empty()) {
            auto some = expected.begin();
            std::advance(some, below(int(expected.size())));
            QCOMPARE(bits(read(some->first)), bits(some->second));
        }
    }

    QVERIFY2(zooms > 400 && recorded > 300 && deleted > 100,
             qPrintable(QStringLiteral("zooms %1, recorded %2, deleted %3")
                            .arg(zooms)
                            .arg(recorded)
                            .arg(deleted)));
    for (int n = 1; n <= pic->highestLineIndex(image->lnePart); ++n)
        QCOMPARE(pic->hasLine(image->lnePart, n), expected.count(n) == 1);
    for (const auto& [n, m] : expected)
        QCOMPARE(bits(read(n)), bits(m));
}

namespace {

// Collects the areas a widget is asked to repaint.
class PaintSpy : public QObject {
  public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

void tst_MarkerZoom::aGestureRepaintsOnlyWhatChanged()
{
    auto run = std::make_unique<RunUnderTest>();
    frmMain* frame = run->frame;
    run->seams.openAnswers << Fixtures::writeImage(m_dir.filePath("probe.png"), 400, 300);
    frame->menuOpen->trigger();
    surface::PictureSurface* pic = frame->picWindow()->pic;
    QVERIFY(QTest::qWaitForWindowExposed(pic));
    TestSupport::leftDrag(pic, QPoint(10, 290), QPoint(160, 290));
    Module1::sngRulerLen = 100;
    Module1::strMode = Module1::kModeMeasure;
    QTest::qWait(20);

    PaintSpy spy;
    pic->installEventFilter(&spy);
    // The label template stands near (248, 168); the gesture is well away from it.
    TestSupport::leftDrag(pic, QPoint(300, 250), QPoint(330, 280));
    QTRY_VERIFY(spy.painted.contains(QPoint(315, 265)));
    QCOMPARE(frame->counting()->lstview->count(), 1);
    QVERIFY(!spy.painted.contains(QPoint(260, 190)));
    QVERIFY(!spy.painted.contains(QPoint(250, 170)));
    qint64 area = 0;
    for (const QRect& r : spy.painted)
        area += qint64(r.width()) * r.height();
    QVERIFY2(area < 3000, qPrintable(QString::number(area)));
}

void tst_MarkerZoom::workspaceScrollRule_data()
{
    // A workspace of 1000 x 700; the picture's surface 5, 25 inside its window.
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("onPicture"); // at zoom 1
    QTest::addColumn<float>("zoom");
    QTest::addColumn<QRect>("window"); // unscrolled
    QTest::addColumn<int>("room");
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("the point comes back under the pointer")
        << QPointF(500, 400) << QPointF(300, 200) << 2.0f << QRect(0, 0, 1210, 1230) << 0
        << QPoint(105, 25);
    QTest::newRow("stopped by the left and top edges")
        << QPointF(500, 400) << QPointF(10, 10) << 2.0f << QRect(0, 0, 1210, 1230) << 0
        << QPoint(0, 0);
    QTest::newRow("stopped by the right and bottom edges")
        << QPointF(100, 100) << QPointF(600, 600) << 2.0f << QRect(0, 0, 1210, 1230) << 0
        << QPoint(210, 530);
    QTest::newRow("beyond the right edge by the record's room")
        << QPointF(100, 100) << QPointF(600, 600) << 2.0f << QRect(0, 0, 1210, 1230) << 187
        << QPoint(397, 530);
    QTest::newRow("a pointer now under a scroll bar counts at the workspace's edge")
        << QPointF(500, 705) << QPointF(300, 600) << 2.0f << QRect(0, 0, 1210, 1230) << 0
        << QPoint(105, 526);
    QTest::newRow("a picture smaller than the workspace does not scroll")
        << QPointF(900, 600) << QPointF(200, 150) << 1.0f << QRect(0, 0, 410, 330) << 0
        << QPoint(0, 0);
    QTest::newRow("a window moved out past the origin: its own edges stop it")
        << QPointF(10, 10) << QPointF(0, 0) << 1.0f << QRect(-300, -50, 1610, 1230) << 0
        << QPoint(-300, -35);
}

void tst_MarkerZoom::workspaceScrollRule()
{
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, onPicture);
    QFETCH(float, zoom);
    QFETCH(QRect, window);
    QFETCH(int, room);
    QFETCH(QPoint, scroll);
    QCOMPARE(ZoomPlace::scrollFor({pointer, onPicture}, zoom, window, QPoint(5, 25), room,
                                  QSize(1000, 700)),
             scroll);
}

QTEST_MAIN(tst_MarkerZoom)
#include "tst_markerzoom.moc"
