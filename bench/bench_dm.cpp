// Times opening a 4096 x 4096 float32 DM4 file (64 MB) against the least any reader must do:
// read the file's bytes and stretch its samples onto 8-bit grey.
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_dm
// Prints both medians and their ratio; the exit status is 1 when opening takes more than 1.2
// times the bare work, or when the picture opened is not the one in the file.

#include "fixtures/DmFiles.h"
#include "picture/DisplayRange.h"
#include "picture/PictureFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kSide = 4096;
constexpr int kRounds = 7;
constexpr double kAllowedRatio = 1.2;

// Processor time in ms: on a machine shared with other work, the wall clock also counts the
// others' turns.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timing {
    std::vector<double> cpu, wall;
    void add(double c, double w)
    {
        cpu.push_back(c);
        wall.push_back(w);
    }
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

template <typename F> void timed(Timing& timing, F&& work)
{
    QElapsedTimer wall;
    wall.start();
    const double start = cpuMs();
    work();
    timing.add(cpuMs() - start, double(wall.nsecsElapsed()) / 1e6);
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

    const Fixtures::DmPicture picture = Fixtures::dmPicture(2, kSide, kSide);
    const QByteArray bytes = Fixtures::dmBytes({Fixtures::dmThumbnail(), picture}, 4, true);
    // The samples are written little-endian, as this machine holds them: find where they start.
    const qsizetype dataAt = QSysInfo::ByteOrder == QSysInfo::LittleEndian
                                 ? bytes.indexOf(picture.samples.left(64))
                                 : -1;
    const QString path = dir.filePath(QStringLiteral("float32-4096.dm4"));
    {
        QFile f(path);
        if (dataAt < 0 || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("DM4 float32 %d x %d: %.1f MB file\n", kSide, kSide, double(bytes.size()) / 1e6);

    Timing bare, open;
    QImage bareImage;
    picture::LoadedPicture loaded;
    for (int round = 0; round < kRounds; ++round) {
        timed(bare, [&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QByteArray all = f.readAll();
            bareImage = picture::stretchedGrey(all.constData() + dataAt, qint64(kSide) * 4, kSide,
                                               kSide, picture::SampleType::Float32, false);
        });
        timed(open, [&] { loaded = picture::loadPicture(path); });
    }

    const double bareCpu = Timing::median(bare.cpu), openCpu = Timing::median(open.cpu);
    std::printf("read the bytes and stretch: %.0f ms processor, %.0f ms wall (median of %d)\n",
                bareCpu, Timing::median(bare.wall), kRounds);
    std::printf("open the DM4 file:          %.0f ms processor, %.0f ms wall (median of %d)\n",
                openCpu, Timing::median(open.wall), kRounds);
    std::printf("ratio %.2f (processor), %.2f (wall); allowed %.1f\n", openCpu / bareCpu,
                Timing::median(open.wall) / Timing::median(bare.wall), kAllowedRatio);

    if (!loaded.ok() || loaded.image.size() != QSize(kSide, kSide)) {
        std::printf("FAILED: the file did not open at %d x %d: %s\n", kSide, kSide,
                    qPrintable(loaded.error));
        return 1;
    }
    if (loaded.image.convertToFormat(QImage::Format_Grayscale8) != bareImage) {
        std::printf("FAILED: the picture opened differs from the file's samples\n");
        return 1;
    }
    if (openCpu > kAllowedRatio * bareCpu) {
        std::printf("FAILED: opening takes more than %.1f times the bare work\n", kAllowedRatio);
        return 1;
    }
    return 0;
}
