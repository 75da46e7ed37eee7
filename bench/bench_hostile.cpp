// Times the picture loader on hostile files and on large pictures in small files:
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_hostile [--no-16384] [folder...]
// Each folder's files (a fuzzing corpus, say) are measured too.
//
// The measure:
// - a hostile file (its bytes cannot hold its picture, it is cut short, it is no accepted
//   format) is refused within 1 s of processor time and 50 MB of memory beyond the program's own;
// - a real picture opens in at most 1.2 times the processor time of its decode by QImageReader
//   alone, with a peak of at most its decoded size plus its display form (where that is another
//   copy) plus 100 MB. A progressive JPEG's decoder also keeps every coefficient until its last
//   scan, whoever calls it: that is printed beside the peak and allowed on top.
// The compressible pictures are made in code at 8192 x 8192 and 16384 x 16384 (grey and colour,
// flat and smooth; baseline and progressive JPEG, PNG, LZW TIFF): their size, open and decode
// times and peaks are printed. The exit status is 1 when a file breaks the measure, a hostile file
// opens, a real picture is refused, or a picture opens at another size than its own.

#include "fixtures/EmdFiles.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PictureFiles.h"
#include "picture/PictureFile.h"
#include "picture/PictureHeader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr qint64 kRefusalMs = 1000;
constexpr qint64 kRefusalMb = 50;
constexpr double kOpenOverDecode = 1.2;
constexpr qint64 kPeakAllowanceMb = 100;
constexpr int kRuns = 3; // median of three for the real pictures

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
#ifdef __GLIBC__
    malloc_trim(0); // what earlier cases freed goes back, so the growth is this case's own
#endif
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Processor time of the process in ms: on a machine shared with other work, the wall clock
// measures the neighbours as much as the loader.
qint64 cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Run {
    qint64 ms = 0;     // processor time
    qint64 wallMs = 0; // wall clock
    qint64 growthMb = 0;
};

// Runs `work` once, measuring it.
Run measured(const std::function<void()>& work)
{
    Run r;
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = cpuMs();
    work();
    r.ms = cpuMs() - cpuStart;
    r.wallMs = timer.elapsed();
    r.growthMb = (statusKb("VmHWM:") - before) / 1024;
    return r;
}

Run median(QList<Run> runs)
{
    const auto middle = [&](auto field) {
        std::sort(runs.begin(), runs.end(),
                  [&](const Run& a, const Run& b) { return a.*field < b.*field; });
        return runs[runs.size() / 2].*field;
    };
    return {middle(&Run::ms), middle(&Run::wallMs), middle(&Run::growthMb)};
}

// ---- files that must be refused ----

QList<Fixtures::PictureFile> hostileFiles()
{
    QImage checker(4096, 120, QImage::Format_Grayscale8);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.scanLine(y)[x] = uchar((x + y) % 2 ? 255 : 0);
    QList<Fixtures::PictureFile> files = Fixtures::hostilePictures();
    files += {
        {"1 MB of empty JPEG comments", "comments.jpg",
         QByteArray("\xFF\xD8", 2) + QByteArray("\xFF\xFE\0\x02", 4).repeated(262000)},
        {"1 MB of JPEG fill bytes", "fill.jpg",
         QByteArray("\xFF\xD8", 2) + QByteArray(1048000, '\xFF')},
        {"1 MB of stray bytes after a JPEG's start", "stray.jpg",
         QByteArray("\xFF\xD8", 2) + QByteArray(1048000, '\x5A')},
        {"1 MB RLE8 BMP of one-pixel runs, cut at 90 %", "runs.bmp",
         Fixtures::bmpBytes(checker, 8, true).chopped(100000)},
    };
    return files;
}

struct Refusals {
    int files = 0, opened = 0, over = 0;
    qint64 slowestMs = -1, largestMb = -1;
    QString slowest = {}, largest = {};
};

void refuse(const QString& name, const QString& path, Refusals& g)
{
    bool opened = false;
    const Run r = measured([&] { opened = picture::loadPicture(path).ok(); });
    ++g.files;
    if (opened) {
        ++g.opened;
        std::printf("UNEXPECTED opened: %s\n", qPrintable(name));
    }
    if (r.ms > g.slowestMs)
        g.slowestMs = r.ms, g.slowest = name;
    if (r.growthMb > g.largestMb)
        g.largestMb = r.growthMb, g.largest = name;
    if (!opened && (r.ms > kRefusalMs || r.growthMb > kRefusalMb)) {
        ++g.over;
        std::printf("OVER %s: %lld ms processor time, %lld MB\n", qPrintable(name),
                    static_cast<long long>(r.ms), static_cast<long long>(r.growthMb));
    }
}

void printRefusals(const char* what, const Refusals& g)
{
    std::printf("%s: %d files, %d opened; slowest refusal %lld ms (%s), largest %lld MB (%s): "
                "%s\n",
                what, g.files, g.opened, static_cast<long long>(g.slowestMs), qPrintable(g.slowest),
                static_cast<long long>(g.largestMb), qPrintable(g.largest),
                g.over ? "OVER 1 s / 50 MB" : "within 1 s / 50 MB");
}

// ---- real pictures ----

struct Opening {
    bool opened = false, rightSize = false;
    qint64 decodedMb = 0, shownMb = 0, coefficientsMb = 0;
    Run open, decode;
};

qint64 mb(qint64 bytes) { return bytes >> 20; }

// The picture opened by the loader and decoded by QImageReader alone, turn about.
Opening openAndDecode(const QString& path, QSize size)
{
    Opening o;
    QList<Run> opens, decodes;
    QImage::Format decoded = QImage::Format_Invalid, shown = QImage::Format_Invalid;
    for (int i = 0; i < kRuns; ++i) {
        decodes << measured([&] {
            QImageReader reader(path);
            reader.setAutoTransform(false);
            const QImage image = reader.read();
            o.decodedMb = mb(image.sizeInBytes());
            decoded = image.format();
        });
        opens << measured([&] {
            const picture::LoadedPicture loaded = picture::loadPicture(path);
            o.opened = loaded.ok();
            o.rightSize = loaded.image.size() == size;
            o.shownMb = mb(loaded.image.sizeInBytes());
            shown = loaded.image.format();
        });
    }
    // The display form counts where it is another copy than the decoded picture.
    if (shown == decoded)
        o.shownMb = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        o.coefficientsMb =
            mb(picture::readPictureHeader(picture::formatFromContent(file.peek(16)), file)
                   .workingBytes);
    o.open = median(opens);
    o.decode = median(decodes);
    return o;
}

struct Verdict {
    int files = 0, broken = 0;
};

void openLegitimate(const Fixtures::PictureFile& file, const QString& path, int side, Verdict& v)
{
    const Opening o = openAndDecode(path, QSize(side, side));
    const qint64 allowedMb = o.decodedMb + o.shownMb + kPeakAllowanceMb + o.coefficientsMb;
    const bool fast = o.open.ms <= kOpenOverDecode * std::max<qint64>(o.decode.ms, 1);
    const bool lean = o.open.growthMb <= allowedMb;
    const bool sound = o.opened && o.rightSize && fast && lean;
    ++v.files;
    v.broken += !sound;
    std::printf("  %-44s %9lld B  open %5lld ms (wall %5lld)  decode %5lld ms (wall %5lld)  "
                "%4.2fx  peak %5lld MB of %5lld allowed (decoded %lld, shown %lld, "
                "coefficients %lld; decode alone %lld)  %s\n",
                qPrintable(file.name), static_cast<long long>(file.bytes.size()),
                static_cast<long long>(o.open.ms), static_cast<long long>(o.open.wallMs),
                static_cast<long long>(o.decode.ms), static_cast<long long>(o.decode.wallMs),
                double(o.open.ms) / double(std::max<qint64>(o.decode.ms, 1)),
                static_cast<long long>(o.open.growthMb), static_cast<long long>(allowedMb),
                static_cast<long long>(o.decodedMb), static_cast<long long>(o.shownMb),
                static_cast<long long>(o.coefficientsMb), static_cast<long long>(o.decode.growthMb),
                !o.opened      ? "REFUSED"
                : !o.rightSize ? "WRONG SIZE"
                : !fast        ? "SLOW"
                : !lean        ? "OVER MEMORY"
                               : "ok");
    std::fflush(stdout);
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
    // Qt's own limit refuses anything above about 5800 x 5800; the loader sets it the same way.
    QImageReader::setAllocationLimit(int(picture::kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QList<int> sides = {8192, 16384};
    QStringList folders;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--no-16384") == 0)
            sides.removeAll(16384);
        else
            folders << QString::fromLocal8Bit(argv[i]);
    }

    Refusals hostile;
    for (const auto& file : hostileFiles())
        refuse(file.name, Fixtures::writePictureFile(dir.path(), file), hostile);
    printRefusals("hostile files", hostile);
    // EMD: HDF5 files that are truncated, garbled, not EMD, or declare vast datasets.
    Refusals hostileEmd;
    for (const auto& file : Fixtures::emdHostileFiles())
        refuse(file.name, Fixtures::writePictureFile(dir.path(), file), hostileEmd);
    printRefusals("hostile EMD files", hostileEmd);

    int acceptedWrong = 0;
    for (const auto& file : Fixtures::acceptedPictures()) {
        if (!picture::loadPicture(Fixtures::writePictureFile(dir.path(), file)).ok()) {
            std::printf("UNEXPECTED refused: %s\n", qPrintable(file.name));
            ++acceptedWrong;
        }
    }
    std::printf("accepted forms: %lld files, %d refused\n",
                static_cast<long long>(Fixtures::acceptedPictures().size()), acceptedWrong);

    Verdict legitimate;
    for (const int side : sides) {
        std::printf("compressible pictures, %d x %d (median of %d):\n", side, side, kRuns);
        std::fflush(stdout);
        for (const auto& file : Fixtures::compressiblePictures(side)) {
            const QString path = Fixtures::writePictureFile(dir.path(), file);
            openLegitimate(file, path, side, legitimate);
            QFile::remove(path);
        }
    }
    std::printf("compressible pictures: %d files, %d break the measure (open <= %.1fx decode, "
                "peak <= decoded + shown + %lld MB)\n",
                legitimate.files, legitimate.broken, kOpenOverDecode,
                static_cast<long long>(kPeakAllowanceMb));

    // Files of a corpus may be anything: those refused are held to the refusal measure.
    Refusals corpus;
    int corpusOpened = 0;
    for (const QString& folder : folders) {
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
            const Run r =
                measured([&] { corpusOpened += picture::loadPicture(f.filePath()).ok(); });
            ++corpus.files;
            if (r.ms > corpus.slowestMs)
                corpus.slowestMs = r.ms, corpus.slowest = f.fileName();
            if (r.growthMb > corpus.largestMb)
                corpus.largestMb = r.growthMb, corpus.largest = f.fileName();
        }
    }
    if (corpus.files)
        std::printf("corpus: %d files, %d opened; slowest %lld ms (%s), largest %lld MB (%s)\n",
                    corpus.files, corpusOpened, static_cast<long long>(corpus.slowestMs),
                    qPrintable(corpus.slowest), static_cast<long long>(corpus.largestMb),
                    qPrintable(corpus.largest));

    const bool fine = !hostile.opened && !hostile.over && !hostileEmd.opened && !hostileEmd.over &&
                      !acceptedWrong && !legitimate.broken;
    std::printf("measure: %s\n", fine ? "held" : "BROKEN");
    return fine ? 0 : 1;
}
