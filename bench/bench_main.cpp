// Drives the real windows offscreen and prints timings and memory:
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench [side]
// side is the picture's width and height in pixels (8192 by default).

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "platform/Seams.h"
#include "surface/PictureSurface.h"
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

// A figure of this process's memory from /proc, in kB; -1 where there is none.
long statusKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    return -1;
}

long peakRssMb()
{
    const long kb = statusKb("VmHWM");
    return kb < 0 ? -1 : kb / 1024;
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

long rssKb() { return statusKb("VmRSS"); }

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench: %s\n", what);
    std::exit(1);
}

// Markers recorded by gestures on a grid over the picture, a screen at a time, scrolled into
// view as a user would. A press never lands on a label: labels stand centred on their own
// gesture, narrower than the grid's columns and shorter than its rows.
class Recorder {
  public:
    static constexpr int kColumn = 48, kRow = 44;
    static constexpr QPoint kGesture{9, 12};

    Recorder(frmMain& frame, const PaintCounter& painted, QSize picture)
        : m_frame(frame), m_painted(painted)
    {
        const int columns = (picture.width() - kGesture.x()) / kColumn;
        const int rows = (picture.height() - kGesture.y()) / kRow;
        const QSize screen =
            frame.mdiArea()->viewport()->size() - QSize(2 * kColumn, 2 * kRow + 40);
        const int acrossScreen = screen.width() / kColumn, downScreen = screen.height() / kRow;
        for (int sy = 0; sy < rows; sy += downScreen)
            for (int sx = 0; sx < columns; sx += acrossScreen)
                for (int gy = sy; gy < std::min(rows, sy + downScreen); ++gy)
                    for (int gx = sx; gx < std::min(columns, sx + acrossScreen); ++gx)
                        m_order.push_back(QPoint(gx * kColumn + 8, gy * kRow + 4));
    }

    // The next gesture, with the events it causes processed and the picture painted; the
    // scrolling to a new screen before it is not counted. Returns its time.
    double gesture()
    {
        if (m_done >= m_order.size())
            fail("the grid is full");
        QWidget* pic = m_frame.picWindow()->pic;
        const QPoint from = m_order[m_done++];
        if (!pic->visibleRegion().contains(QRect(from, from + kGesture)))
            showAt(m_frame.mdiArea(), pic, from - QPoint(8, 4));
        if (!pic->visibleRegion().contains(QRect(from, from + kGesture)))
            fail("a gesture outside the visible part of the picture");
        QElapsedTimer t;
        t.start();
        TestSupport::leftDrag(pic, from, from + kGesture, 1);
        settle(m_painted);
        const double took = ms(t);
        starts.push_back(from);
        return took;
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
    const PaintCounter& m_painted;
    std::vector<QPoint> m_order; // screen by screen
    std::size_t m_done = 0;
};

// A frame of 1600 x 1000 with the picture open and a ruler drawn, ready to measure.
void setUpFrame(frmMain& frame, BenchSeams& seams, const QString& picture)
{
    frame.setExitHandler([] {});
    frame.setWindowState(Qt::WindowNoState);
    frame.show();
    QCoreApplication::processEvents();
    // Offscreen, a frame maximises to the virtual screen on show(); set its size afterwards.
    frame.setGeometry(QRect(QPoint(0, 0), QSize(1600, 1000)));
    QCoreApplication::processEvents();
    if (frame.size() != QSize(1600, 1000))
        fail("the frame is not 1600 x 1000");
    frame.grab(); // fonts load on the first paint
    seams.nextOpen = picture;
    frame.menuOpen->trigger();
    QCoreApplication::processEvents();
    if (!frame.picWindow())
        fail("the picture did not open");
    Module1::sngZoom = 1;
    Module1::strMode = Module1::kModeRuler;
    TestSupport::leftDrag(frame.picWindow()->pic, QPoint(20, 40), QPoint(320, 40), 4);
    setScale();
}

// One zoom step: the command, then the repaint of the frame it causes.
double zoomStep(QAction* command, const PaintCounter& painted)
{
    const long paints = painted.paints;
    QElapsedTimer t;
    t.start();
    command->trigger();
    settle(painted);
    const double took = ms(t);
    if (painted.paints == paints)
        fail("a zoom step was not painted");
    return took;
}

// The first move of the pointer over the middle of the visible picture.
double firstMove(QWidget* pic)
{
    const QPointF at = QRectF(pic->visibleRegion().boundingRect()).center() + QPointF(0.5, 0.25);
    QMouseEvent move(QEvent::MouseMove, at, pic->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendEvent(pic, &move);
    return ms(t);
}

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

    // Two frames on the same picture: one keeps no markers, the other gets 30,000. Their
    // gestures and zoom steps alternate, so that both are timed under the same load of a
    // shared machine. They share the run state, so each is given its own zoom factor back
    // before it acts.
    frmMain frame, bare;
    t.restart();
    setUpFrame(frame, seams, jpeg);
    const double openMs = ms(t);
    std::printf("Frame %d x %d at (%d, %d), picture area %d x %d\n", frame.width(), frame.height(),
                frame.x(), frame.y(), frame.mdiArea()->viewport()->width(),
                frame.mdiArea()->viewport()->height());
    std::printf("  decode alone        %8.1f ms\n", decodeMs);
    std::printf("  File > Open         %8.1f ms   (%.2f x decode, with showing the frame; "
                "target <= 1.2)\n",
                openMs, openMs / decodeMs);
    frmPic* image = frame.picWindow();
    PaintCounter painted, barePainted;
    image->pic->installEventFilter(&painted);

    // The steps: to 3 and back, down to 0.25 and back.
    struct Step {
        QAction* loaded;
        QAction* bare;
        const char* name;
    };
    std::vector<Step> steps;
    for (int i = 0; i < 8; ++i)
        steps.push_back({frame.menuZoomOut, bare.menuZoomOut, "enlarge"});
    steps.push_back({frame.menuZoomFull, bare.menuZoomFull, "original"});
    for (int i = 0; i < 3; ++i)
        steps.push_back({frame.menuZoomIn, bare.menuZoomIn, "reduce"});
    steps.push_back({frame.menuZoomFull, bare.menuZoomFull, "original"});

    resetPeakRss();
    const long peakBefore = peakRssMb();
    for (const Step& step : steps)
        zoomStep(step.loaded, painted);
    std::printf("  peak memory while zooming to 3 and back: %ld MB (before zooming %ld MB); "
                "decoded picture %ld MB, budget %ld MB\n",
                peakRssMb(), peakBefore, decodedMb, decodedMb * 3 / 2 + 150);

    setUpFrame(bare, seams, jpeg);
    bare.picWindow()->pic->installEventFilter(&barePainted);
    std::printf("Second frame, kept without markers: %d x %d\n", bare.width(), bare.height());

    // Recording: 30,000 gestures on one frame, a paint after each. The last thousand alternate
    // with the first thousand on the other frame.
    const int particles = 30000, compared = 1000;
    const QSize pictureSize = image->picOrg->picture().size();
    Recorder recorder(frame, painted, pictureSize), bareRecorder(bare, barePainted, pictureSize);
    recorder.starts.reserve(std::size_t(particles));
    const long heapBefore = heapBytes(), rssBefore = rssKb();
    const long paintsBefore = painted.paints;
    std::vector<double> thousands(1, 0.0);
    for (int i = 0; i < particles - compared; ++i) {
        thousands.back() += recorder.gesture();
        if ((i + 1) % 1000 == 0)
            thousands.push_back(0.0);
    }
    const long heapAfter = heapBytes(), rssAfter = rssKb();
    double firstThousand = 0, lastThousand = 0;
    std::vector<double> firstEach, lastEach;
    for (int i = 0; i < compared; ++i) {
        firstEach.push_back(bareRecorder.gesture());
        lastEach.push_back(recorder.gesture());
        firstThousand += firstEach.back();
        lastThousand += lastEach.back();
    }
    platform::ListView* records = frame.counting()->lstview;
    platform::ListView* bareRecords = bare.counting()->lstview;
    if (records->count() != particles || bareRecords->count() != compared)
        fail("not every gesture was recorded");
    std::printf("  %d particles recorded by %d gestures on a %d x %d px grid, %ld repaints of "
                "the picture (the instant record window %s)\n",
                records->count(), particles, Recorder::kColumn, Recorder::kRow,
                painted.paints - paintsBefore,
                frame.counting()->isMinimized() ? "minimised, as it starts" : "shown");
    std::printf("    gestures 29,001-30,000 took %.1f ms; the first 1000 on the other frame, "
                "alternating with them, %.1f ms: ratio %.2f (target <= 1.2)\n",
                lastThousand, firstThousand, lastThousand / firstThousand);
    std::printf("    median gesture: %.3f ms of the last 1000, %.3f ms of the first: ratio %.2f\n",
                median(lastEach), median(firstEach), median(lastEach) / median(firstEach));
    std::printf("    one after the other on one frame: first 1000 %.1f ms, 28,001-29,000 %.1f ms\n",
                thousands.front(), thousands[thousands.size() - 2]);
    const int measured = particles - compared;
    std::printf("    memory per particle over %d recordings: %.0f bytes of heap (target < 700), "
                "%.0f bytes resident\n",
                measured, double(heapAfter - heapBefore) / measured,
                double(rssAfter - rssBefore) * 1024.0 / measured);

    // The other frame goes back to no markers.
    while (bareRecords->count() > 0) {
        Module1::intSelPart = qint16(bareRecords->text(1).toInt());
        bare.menuDel->trigger();
    }
    Recorder::showAt(frame.mdiArea(), image->pic, QPoint(0, 0));
    Recorder::showAt(bare.mdiArea(), bare.picWindow()->pic, QPoint(0, 0));

    const int rounds = 7;
    std::vector<std::vector<double>> withNone(steps.size()), withAll(steps.size()),
        ratios(steps.size());
    std::vector<float> zoomAfter(steps.size());
    std::vector<QRect> seen(steps.size()); // visible part of the picture, in its own pixels
    std::vector<double> moves;
    std::vector<qint64> quarterGlyphs; // digits blended straight into the frame at zoom 0.25
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const float zoom = Module1::sngZoom;
            const double none = zoomStep(steps[i].bare, barePainted);
            Module1::sngZoom = zoom;
            const qint64 glyphsBefore = image->pic->labelGlyphs().directGlyphs();
            const double all = zoomStep(steps[i].loaded, painted);
            if (Module1::sngZoom == 0.25f)
                quarterGlyphs.push_back(image->pic->labelGlyphs().directGlyphs() - glyphsBefore);
            moves.push_back(firstMove(image->pic));
            withNone[i].push_back(none);
            withAll[i].push_back(all);
            ratios[i].push_back(all / none);
            zoomAfter[i] = Module1::sngZoom;
            const QRectF shown = image->pic->visibleRegion().boundingRect();
            seen[i] = QRectF(shown.topLeft() / zoomAfter[i], shown.size() / zoomAfter[i]).toRect();
        }
    std::printf("  zoom step with the repaint it causes, 0 against %d markers, alternating, "
                "medians of %d rounds\n",
                records->count(), rounds);
    double worstRatio = 0, quarterRatio = 0, slowest = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const long inView = std::count_if(recorder.starts.begin(), recorder.starts.end(),
                                          [&](QPoint p) { return seen[i].contains(p); });
        const double ratio = median(ratios[i]);
        if (zoomAfter[i] == 0.25f)
            quarterRatio = std::max(quarterRatio, ratio);
        else
            worstRatio = std::max(worstRatio, ratio);
        for (double v : withAll[i])
            slowest = std::max(slowest, v);
        std::printf("    %-9s to %.2f: %6.1f ms with 0, %6.1f ms with %d (%5ld in view): "
                    "ratio %.2f\n",
                    steps[i].name, double(zoomAfter[i]), median(withNone[i]), median(withAll[i]),
                    records->count(), inView, ratio);
    }
    std::printf("    worst ratio of a step with %d markers to the step with none: %.2f "
                "(target <= 2); to zoom 0.25: %.2f (target <= 3)\n",
                records->count(), worstRatio, quarterRatio);
    std::printf("    digits blended straight into the frame's picture per step to 0.25: %lld "
                "(0: the painter drew them)\n",
                quarterGlyphs.empty() ? -1LL : (long long)quarterGlyphs.front());
    {
        // The same rounds with the painter drawing every label itself, for comparison.
        image->pic->labelGlyphs().setDirectDrawing(false);
        std::vector<double> painterRatios;
        for (int round = 0; round < rounds; ++round)
            for (const Step& step : steps) {
                const float zoom = Module1::sngZoom;
                const double none = zoomStep(step.bare, barePainted);
                Module1::sngZoom = zoom;
                const double all = zoomStep(step.loaded, painted);
                if (Module1::sngZoom == 0.25f)
                    painterRatios.push_back(all / none);
            }
        image->pic->labelGlyphs().setDirectDrawing(true);
        std::printf("    to zoom 0.25 with the painter drawing each label itself instead: ratio "
                    "%.2f\n",
                    median(painterRatios));
    }
    std::printf("    slowest single step with %d markers: %.1f ms (every 64th command also "
                "brings every marker up to date)\n",
                records->count(), slowest);
    std::printf("    first pointer move after a zoom step with %d markers: median %.3f ms, worst "
                "%.3f ms of %zu (target < 2)\n",
                records->count(), median(moves), *std::max_element(moves.begin(), moves.end()),
                moves.size());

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
