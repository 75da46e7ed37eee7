// Times the picture loader on hostile files and on the largest pictures a small file may hold,
// and prints the slowest file and the largest memory growth:
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_hostile [folder...]
// Each folder's files (a fuzzing corpus, say) are measured too. Every file under 1 MB must be
// opened or refused within 1 s and 300 MB of memory beyond the program's own; the exit status
// is 1 when one is not, or when a file was not processed as expected.

#include "fixtures/Fixtures.h"
#include "fixtures/PictureFiles.h"
#include "picture/PictureFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

constexpr qint64 kSmallFile = 1024 * 1024;
constexpr qint64 kTimeBudgetMs = 1000;
constexpr qint64 kMemoryBudgetMb = 300;

// Resident memory in kB: now, and the peak since the last reset.
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Case {
    QString name;
    QString path;
    enum Expect { Refused, Opened, Either } expect;
    QString group;
};

// The slowest file and the largest memory growth of one group of files.
struct Extremes {
    QString group;
    int files = 0, opened = 0;
    qint64 slowestMs = -1, slowestWallMs = -1, largestMb = -1;
    QString slowest = {}, largest = {};
};

// Processor time of the process in ms: on a machine shared with other work, the wall clock
// measures the neighbours as much as the loader.
qint64 cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Result {
    qint64 ms = 0;     // processor time
    qint64 wallMs = 0; // wall clock
    qint64 growthMb = 0;
    bool opened = false;
    qint64 bytes = 0;
};

Result measure(const QString& path)
{
    Result r;
    r.bytes = QFileInfo(path).size();
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = cpuMs();
    {
        const picture::LoadedPicture loaded = picture::loadPicture(path);
        r.opened = loaded.ok();
        r.ms = cpuMs() - cpuStart;
        r.wallMs = timer.elapsed();
    }
    r.growthMb = (statusKb("VmHWM:") - before) / 1024;
    return r;
}

// The largest pictures small files can hold: flat pictures compress to almost nothing, so these
// reach the decode budget's floor.
QList<Fixtures::PictureFile> budgetEdgePictures()
{
    const auto flat = [](int w, int h, QImage::Format format) {
        QImage image(w, h, format);
        image.fill(QColor(120, 130, 140));
        return image;
    };
    const QImage grey = flat(8192, 8192, QImage::Format_Grayscale8);
    const QImage colour = flat(5760, 5760, QImage::Format_RGB32);
    QImage checker(4096, 120, QImage::Format_Grayscale8);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.scanLine(y)[x] = uchar((x + y) % 2 ? 255 : 0);
    return {
        {"flat 8192 x 8192 grey JPEG", "flatgrey.jpg", Fixtures::encoded(grey, "JPEG", 75)},
        {"flat 5760 x 5760 colour JPEG", "flatcolour.jpg", Fixtures::encoded(colour, "JPEG", 75)},
        {"flat 8192 x 8192 grey PNG", "flatgrey.png", Fixtures::encoded(grey, "PNG")},
        {"flat 5760 x 5760 colour PNG", "flatcolour.png", Fixtures::encoded(colour, "PNG")},
        {"flat 6688 x 6688 16-bit grey PNG", "flatdeep.png",
         Fixtures::encoded(flat(6688, 6688, QImage::Format_Grayscale16), "PNG")},
        {"flat 4096 x 4096 RLE8 BMP", "flat.bmp",
         Fixtures::bmpBytes(flat(4096, 4096, QImage::Format_Grayscale8), 8, true)},
        {"flat 8192 x 8192 colour PNG", "overcolour.png",
         Fixtures::encoded(flat(8192, 8192, QImage::Format_RGB32), "PNG")},
        {"1 MB of empty JPEG comments", "comments.jpg",
         QByteArray("\xFF\xD8", 2) + QByteArray("\xFF\xFE\0\x02", 4).repeated(262000)},
        {"1 MB of JPEG fill bytes", "fill.jpg",
         QByteArray("\xFF\xD8", 2) + QByteArray(1048000, '\xFF')},
        {"1 MB RLE8 BMP of one-pixel runs", "runs.bmp", Fixtures::bmpBytes(checker, 8, true)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    QList<Case> cases;
    for (const auto& file : Fixtures::hostilePictures())
        cases.append({file.name, Fixtures::writePictureFile(dir.path(), file), Case::Refused,
                      "hostile files"});
    for (const auto& file : Fixtures::acceptedPictures())
        cases.append({file.name, Fixtures::writePictureFile(dir.path(), file), Case::Opened,
                      "accepted forms"});
    for (const auto& file : budgetEdgePictures())
        cases.append({file.name, Fixtures::writePictureFile(dir.path(), file), Case::Either,
                      "largest small files"});
    for (int i = 1; i < argc; ++i)
        for (const QFileInfo& f : QDir(QString::fromLocal8Bit(argv[i])).entryInfoList(QDir::Files))
            cases.append({f.fileName(), f.filePath(), Case::Either, argv[i]});

    int processed = 0, opened = 0, wrong = 0, overBudget = 0;
    QList<Extremes> groups;
    for (const Case& c : cases) {
        const Result r = measure(c.path);
        ++processed;
        opened += r.opened;
        if ((c.expect == Case::Refused && r.opened) || (c.expect == Case::Opened && !r.opened)) {
            std::printf("UNEXPECTED %s: %s\n", r.opened ? "opened" : "refused", qPrintable(c.name));
            ++wrong;
        }
        if (groups.isEmpty() || groups.last().group != c.group)
            groups.append({c.group});
        Extremes& g = groups.last();
        ++g.files;
        g.opened += r.opened;
        if (r.bytes >= kSmallFile)
            continue;
        if (r.ms > g.slowestMs) {
            g.slowestMs = r.ms;
            g.slowestWallMs = r.wallMs;
            g.slowest = c.name;
        }
        if (r.growthMb > g.largestMb) {
            g.largestMb = r.growthMb;
            g.largest = c.name;
        }
        if (r.ms > kTimeBudgetMs || r.growthMb > kMemoryBudgetMb) {
            std::printf("OVER BUDGET %s: %lld ms processor time, %lld MB\n", qPrintable(c.name),
                        static_cast<long long>(r.ms), static_cast<long long>(r.growthMb));
            ++overBudget;
        }
        if (c.expect == Case::Either && c.group == QLatin1String("largest small files"))
            std::printf("  %-40s %7lld bytes %-8s %5lld ms (wall %5lld ms) %5lld MB\n",
                        qPrintable(c.name), static_cast<long long>(r.bytes),
                        r.opened ? "opened" : "refused", static_cast<long long>(r.ms),
                        static_cast<long long>(r.wallMs), static_cast<long long>(r.growthMb));
    }
    for (const Extremes& g : groups) {
        std::printf("%s: %d files, %d opened, %d refused\n", qPrintable(g.group), g.files, g.opened,
                    g.files - g.opened);
        std::printf("  slowest under 1 MB: %lld ms processor time, %lld ms wall (%s)\n",
                    static_cast<long long>(g.slowestMs), static_cast<long long>(g.slowestWallMs),
                    qPrintable(g.slowest));
        std::printf("  largest memory growth under 1 MB: %lld MB (%s)\n",
                    static_cast<long long>(g.largestMb), qPrintable(g.largest));
    }
    std::printf("files: %d processed (%d opened, %d refused)\n", processed, opened,
                processed - opened);
    std::printf("budget %lld ms / %lld MB: %s\n", static_cast<long long>(kTimeBudgetMs),
                static_cast<long long>(kMemoryBudgetMb), overBudget ? "EXCEEDED" : "held");
    return (wrong || overBudget || processed != cases.size()) ? 1 : 0;
}
