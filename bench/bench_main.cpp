// Drives the real windows offscreen and prints timings and memory:
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench [side]
// side is the picture's width and height in pixels (8192 by default).

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "platform/PictureSurface.h"
#include "platform/Seams.h"
#include "ui/ReportExport.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace {

class BenchSeams : public platform::Seams {
  public:
    QString nextOpen, nextSave;
    platform::MessageAnswer message(QWidget*, platform::MessageIcon, platform::MessageButtons,
                                    const QString&, const QString&) override
    {
        return platform::MessageAnswer::No;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return nextOpen; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return nextSave; }
    bool openInTextEditor(const QString&) override { return true; }
};

long peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void setScale()
{
    Module1::sngRulerLen = 100;
    Module1::strRulerUnit = QStringLiteral("nm");
    Module1::strMode = Module1::kModeMeasure;
}

// Counts the repaints a widget receives and the pixels they cover.
class PaintCounter : public QObject {
  public:
    long paints = 0;
    double pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

// Lets queued work and the repaint it asks for run, as the event loop does between inputs.
void settle(const PaintCounter& counter)
{
    const long before = counter.paints;
    for (int i = 0; i < 4 && counter.paints == before; ++i)
        QCoreApplication::processEvents();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

long heapBytes()
{
#ifdef __GLIBC__
    return long(mallinfo2().uordblks);
#else
    return -1;
#endif
}

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

// Markers recorded by gestures on a grid, a screen at a time, scrolled into view as a user
// would: a press never lands on a label, since labels stand centred on their own gesture,
// narrower than the grid's columns and shorter than its rows.
class Recorder {
  public:
    static constexpr int kColumn = 48, kRow = 44;
    static constexpr QPoint kGesture{9, 12};

    Recorder(frmMain& frame, const PaintCounter& counter) : m_frame(frame), m_counter(counter) {}

    // Gestures on the grid cells of `area` (pixels of the picture at zoom 1), one screen at a
    // time; a paint follows every gesture. Returns the time per thousand.
    std::vector<double> record(const QRect& area, int count)
    {
        frmPic* image = m_frame.picWindow();
        QMdiArea* mdi = m_frame.mdiArea();
        const QSize screen = mdi->viewport()->size() - QSize(2 * kColumn, 2 * kRow + 40);
        const int columns = area.width() / kColumn, rows = area.height() / kRow;
        const int perScreenX = screen.width() / kColumn, perScreenY = screen.height() / kRow;
        std::vector<double> thousands;
        QElapsedTimer t;
        t.start();
        int done = 0;
        for (int sy = 0; sy < rows && done < count; sy += perScreenY)
            for (int sx = 0; sx < columns && done < count; sx += perScreenX) {
                const QPoint corner = area.topLeft() + QPoint(sx * kColumn, sy * kRow);
                showAt(mdi, image->pic, corner);
                for (int gy = sy; gy < std::min(rows, sy + perScreenY) && done < count; ++gy)
                    for (int gx = sx; gx < std::min(columns, sx + perScreenX) && done < count;
                         ++gx) {
                        const QPoint from =
                            area.topLeft() + QPoint(gx * kColumn + 8, gy * kRow + 4);
                        if (!image->pic->visibleRegion().contains(QRect(from, from + kGesture)))
                            fail("a gesture outside the visible part of the picture");
                        TestSupport::leftDrag(image->pic, from, from + kGesture, 1);
                        starts.push_back(from);
                        settle(m_counter);
                        if (++done % 1000 == 0) {
                            thousands.push_back(ms(t));
                            t.restart();
                        }
                    }
            }
        return thousands;
    }

    std::vector<QPoint> starts; // of every gesture, in pixels at zoom 1

    // Scrolls the frame so that `corner` of the picture is near the viewport's top-left.
    static void showAt(QMdiArea* mdi, QWidget* pic, QPoint corner)
    {
        const QPoint at = pic->mapTo(mdi->viewport(), corner);
        mdi->horizontalScrollBar()->setValue(mdi->horizontalScrollBar()->value() + at.x() - 4);
        mdi->verticalScrollBar()->setValue(mdi->verticalScrollBar()->value() + at.y() - 4);
        QCoreApplication::processEvents();
    }

  private:
    frmMain& m_frame;
    const PaintCounter& m_counter;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int side = argc > 1 ? std::atoi(argv[1]) : 8192;
    QTemporaryDir dir;
    BenchSeams seams;
    platform::setSeams(&seams);

    std::printf("Picture %d x %d RGB JPEG\n", side, side);
    const QString jpeg = dir.filePath(QStringLiteral("micrograph.jpg"));
    {
        QImage picture(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, (y * 3) & 0xFF);
        }
        picture.save(jpeg, "JPEG", 90);
    }

    QElapsedTimer t;
    QImageReader::setAllocationLimit(2048);
    t.start();
    QImage decoded = QImageReader(jpeg).read();
    const double decodeMs = ms(t);
    const long decodedMb = long(decoded.sizeInBytes() / (1024 * 1024));
    decoded = QImage();

    frmMain frame;
    frame.setExitHandler([] {});
    frame.setWindowState(Qt::WindowNoState);
    frame.show();
    QCoreApplication::processEvents();
    // Offscreen, a frame maximises to the virtual screen on show(); set its size afterwards.
    frame.setGeometry(QRect(QPoint(0, 0), QSize(1600, 1000)));
    QCoreApplication::processEvents();
    std::printf("Frame %d x %d, picture area %d x %d\n", frame.width(), frame.height(),
                frame.mdiArea()->viewport()->width(), frame.mdiArea()->viewport()->height());
    if (frame.size() != QSize(1600, 1000))
        fail("the frame is not 1600 x 1000");
    frame.grab(); // fonts load on the first paint

    seams.nextOpen = jpeg;
    t.restart();
    frame.menuOpen->trigger();
    QCoreApplication::processEvents();
    const double openMs = ms(t);
    std::printf("  decode alone        %8.1f ms\n", decodeMs);
    std::printf("  File > Open         %8.1f ms   (%.2f x decode; target <= 1.2)\n", openMs,
                openMs / decodeMs);

    frmPic* image = frame.picWindow();
    if (!image)
        fail("the picture did not open");
    PaintCounter painted;
    image->pic->installEventFilter(&painted);
    TestSupport::leftDrag(image->pic, QPoint(20, 40), QPoint(320, 40), 4); // the ruler
    setScale();

    // One zoom step: the command, then the repaint of the frame it causes.
    struct Step {
        QAction* command;
        const char* name;
    };
    const std::vector<Step> steps = [&] {
        std::vector<Step> out;
        for (int i = 0; i < 8; ++i)
            out.push_back({frame.menuZoomOut, "enlarge"});
        out.push_back({frame.menuZoomFull, "original"});
        for (int i = 0; i < 3; ++i)
            out.push_back({frame.menuZoomIn, "reduce"});
        out.push_back({frame.menuZoomFull, "original"});
        return out;
    }();
    // Zoom factors after each step, the times per step over the rounds, and the first pointer
    // move after each step.
    struct Rounds {
        std::vector<float> zoom;
        std::vector<QRect> seen; // the visible part of the picture, in its own pixels
        std::vector<std::vector<double>> took;
        std::vector<double> firstMove;
        double slowest = 0;
    };
    auto zoomRounds = [&](int rounds) {
        Rounds r;
        r.took.resize(steps.size());
        QWidget* pic = frame.picWindow()->pic;
        for (int round = 0; round < rounds; ++round)
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const long paints = painted.paints;
                t.restart();
                steps[i].command->trigger();
                settle(painted);
                const double took = ms(t);
                if (painted.paints == paints)
                    fail("a zoom step was not painted");
                r.took[i].push_back(took);
                r.slowest = std::max(r.slowest, took);
                if (round == 0) {
                    r.zoom.push_back(Module1::sngZoom);
                    const QRectF shown = pic->visibleRegion().boundingRect();
                    const double z = Module1::sngZoom;
                    r.seen.push_back(QRectF(shown.topLeft() / z, shown.size() / z).toRect());
                }
                // The first move of the pointer over the picture after the step.
                const QRect seen = pic->visibleRegion().boundingRect();
                const QPointF at = seen.center() + QPointF(0.5, 0.25);
                QMouseEvent move(QEvent::MouseMove, at, pic->mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                t.restart();
                QCoreApplication::sendEvent(pic, &move);
                r.firstMove.push_back(ms(t));
            }
        return r;
    };
    resetPeakRss();
    const long peakBefore = peakRssMb();
    const Rounds empty = zoomRounds(3);
    std::printf("  peak memory while zooming to 3 and back: %ld MB (before zooming %ld MB); "
                "decoded picture %ld MB, budget %ld MB\n",
                peakRssMb(), peakBefore, decodedMb, decodedMb * 3 / 2 + 150);

    // Recording: 30,000 gestures, events processed and the frame painted after each.
    const int particles = 30000;
    platform::ListView* records = frame.counting()->lstview;
    const QRect grid(0, 0, side - Recorder::kColumn, side - Recorder::kRow);
    const long heapBefore = heapBytes(), rssBefore = rssKb();
    const long paintsBefore = painted.paints;
    Recorder recorder(frame, painted);
    recorder.starts.reserve(std::size_t(particles));
    const std::vector<double> thousands = recorder.record(grid, particles);
    const long heapAfter = heapBytes(), rssAfter = rssKb();
    if (records->count() != particles)
        fail("not every gesture was recorded");
    std::printf("  %d particles recorded by %d gestures, %ld repaints of the picture\n",
                records->count(), particles, painted.paints - paintsBefore);
    std::printf("    first 1000: %.1f ms, last 1000: %.1f ms, ratio %.2f (target <= 1.2)\n",
                thousands.front(), thousands.back(), thousands.back() / thousands.front());
    std::printf("    memory per particle: %.0f bytes of heap (target < 700), %.0f bytes resident\n",
                double(heapAfter - heapBefore) / particles,
                double(rssAfter - rssBefore) * 1024.0 / particles);

    Recorder::showAt(frame.mdiArea(), image->pic, QPoint(0, 0));
    const Rounds loaded = zoomRounds(5);
    std::printf("  zoom step with repaint of the %dx%d frame, median of rounds (0 markers: 3 "
                "rounds, %d markers: 5 rounds)\n",
                frame.width(), frame.height(), records->count());
    double worstRatio = 0, quarterRatio = 0, worstMove = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double a = median(empty.took[i]), b = median(loaded.took[i]);
        const bool quarter = empty.zoom[i] == 0.25f;
        (quarter ? quarterRatio : worstRatio) =
            std::max(quarter ? quarterRatio : worstRatio, b / a);
        const long inView = std::count_if(recorder.starts.begin(), recorder.starts.end(),
                                          [&](QPoint p) { return loaded.seen[i].contains(p); });
        std::printf("    %-9s to %.2f: %7.1f ms with 0, %7.1f ms with %d (ratio %.2f), "
                    "%ld markers in view\n",
                    steps[i].name, double(empty.zoom[i]), a, b, records->count(), b / a, inView);
    }
    for (double m : loaded.firstMove)
        worstMove = std::max(worstMove, m);
    std::printf("    worst ratio, 30,000 markers to none: %.2f (target <= 2); "
                "to zoom 0.25: %.2f (target <= 3)\n",
                worstRatio, quarterRatio);
    std::printf("    slowest single step with %d markers: %.1f ms (with 0: %.1f ms)\n",
                records->count(), loaded.slowest, empty.slowest);
    std::printf("    first pointer move after a zoom step with %d markers: median %.3f ms, "
                "worst %.3f ms (target < 2)\n",
                records->count(), median(loaded.firstMove), worstMove);

    // Report with 32,767 records.
    records->clearRows();
    for (int n = 1; n <= 32767; ++n)
        records->setSubItem(records->add(n, QString::number(n)), 1,
                            QString::number(1 + (n % 997) * 0.37, 'f', 2));
    for (int size : {8192, 16384, 32767}) {
        platform::ListView subset;
        for (int n = 1; n <= size; ++n)
            subset.setSubItem(subset.add(n, records->text(n)), 1, records->subItem(n, 1));
        t.restart();
        auto* report = new frmReport(&frame, &subset);
        report->show();
        QCoreApplication::processEvents();
        const double openReport = ms(t);
        seams.nextSave = dir.filePath(QStringLiteral("report.txt"));
        t.restart();
        ReportExport::exportText(report, &subset);
        const double exportMs = ms(t);
        std::printf("  report of %5d records: opens in %6.1f ms (target < 150), "
                    "text export %6.1f ms (target < 100)\n",
                    size, openReport, exportMs);
        delete report;
    }
    platform::setSeams(nullptr);
    return 0;
}
