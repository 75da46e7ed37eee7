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
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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

QPoint gesturePoint(int i, int side)
{
    const int span = qMax(64, side - 64);
    return QPoint(16 + (i * 37) % span, 16 + (i * 101) % span);
}

void measure(frmPic* image, int count, int firstIndex, std::vector<double>* perThousand, int side)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const QPoint from = gesturePoint(firstIndex + i, side);
        TestSupport::leftDrag(image->pic, from, from + QPoint(9, 12), 1);
        if ((i + 1) % 1000 == 0) {
            QCoreApplication::processEvents();
            perThousand->push_back(ms(t));
            t.restart();
        }
    }
}

void setScale()
{
    Module1::sngRulerLen = 100;
    Module1::strRulerUnit = QStringLiteral("nm");
    Module1::strMode = Module1::kModeMeasure;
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

    frmMain frame;
    frame.setExitHandler([] {});
    frame.resize(1600, 1000);
    frame.setWindowState(Qt::WindowNoState);
    frame.show();
    QCoreApplication::processEvents();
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
    setScale();
    std::vector<double> thousands;
    measure(image, 5000, 0, &thousands, side);
    std::printf("  5,000 particles recorded, %.1f ms per thousand\n",
                thousands.empty() ? 0.0 : thousands.back());

    // Zoom commands, each followed by one repaint of the 1600 x 1000 frame.
    double worst = 0;
    auto zoom = [&](QAction* command, const char* name) {
        t.restart();
        command->trigger();
        QCoreApplication::processEvents();
        frame.grab();
        const double took = ms(t);
        worst = std::max(worst, took);
        std::printf("  %-10s to %.2f    %8.1f ms\n", name, double(Module1::sngZoom), took);
    };
    resetPeakRss();
    const long before = peakRssMb();
    for (int i = 0; i < 8; ++i)
        zoom(frame.menuZoomOut, "enlarge");
    const long peakAtThree = peakRssMb();
    zoom(frame.menuZoomFull, "original");
    for (int i = 0; i < 3; ++i)
        zoom(frame.menuZoomIn, "reduce");
    zoom(frame.menuZoomFull, "original");
    std::printf("  slowest zoom command with repaint: %.1f ms (target < 50)\n", worst);
    std::printf("  peak memory at zoom 3: %ld MB (before zooming %ld MB); decoded picture %ld MB, "
                "budget %ld MB\n",
                peakAtThree, before, decodedMb, decodedMb * 3 / 2 + 150);

    // Recording up to 30,000 particles: the last thousand against the first.
    frame.menuClose->trigger();
    QCoreApplication::processEvents();
    frame.menuOpen->trigger();
    QCoreApplication::processEvents();
    image = frame.picWindow();
    setScale();
    thousands.clear();
    measure(image, 30000, 0, &thousands, side);
    std::printf("  30,000 particles: first thousand %.1f ms, last thousand %.1f ms "
                "(ratio %.2f; target <= 1.5)\n",
                thousands.front(), thousands.back(), thousands.back() / thousands.front());

    // Report with 32,767 records.
    platform::ListView* records = frame.counting()->lstview;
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
