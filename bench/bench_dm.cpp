// Times opening a 4096 x 4096 float32 picture (64 MB) of each format with a reader of its own
// (DM4, MRC, TIA series) against the least any reader must do: read the file's bytes and
// stretch its samples onto 8-bit grey.
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_dm
// Prints both medians and their ratio for each; the exit status is 1 when opening any of them
// takes more than 1.2 times the bare work, or when a picture opened is not the one in the file.

#include "BenchTiming.h"
#include "fixtures/DmFiles.h"
#include "fixtures/MrcFiles.h"
#include "fixtures/SerFiles.h"
#include "picture/DisplayRange.h"
#include "picture/MrcFile.h"
#include "picture/PictureFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using BenchTiming::timed;
using BenchTiming::Timing;

constexpr int kSide = 4096;
constexpr int kRounds = 7;
constexpr double kAllowedRatio = 1.2;

// Opens the file `bytes` (written to `path`), whose little-endian float32 samples start at
// `dataAt`, against the bare work; false when it fails or is too slow.
bool bench(const char* kind, const QString& path, const QByteArray& bytes, qsizetype dataAt,
           bool bottomUp = false)
{
    {
        QFile f(path);
        if (dataAt < 0 || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    std::printf("%s float32 %d x %d: %.1f MB file\n", kind, kSide, kSide,
                double(bytes.size()) / 1e6);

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
    QFile::remove(path);

    const double bareCpu = Timing::median(bare.cpu), openCpu = Timing::median(open.cpu);
    std::printf("  read the bytes and stretch: %.0f ms processor, %.0f ms wall (median of %d)\n",
                bareCpu, Timing::median(bare.wall), kRounds);
    std::printf("  open the %s file: %*s%.0f ms processor, %.0f ms wall (median of %d)\n", kind,
                int(12 - std::strlen(kind)), "", openCpu, Timing::median(open.wall), kRounds);
    std::printf("  ratio %.2f (processor), %.2f (wall); allowed %.1f\n", openCpu / bareCpu,
                Timing::median(open.wall) / Timing::median(bare.wall), kAllowedRatio);

    if (!loaded.ok() || loaded.image.size() != QSize(kSide, kSide)) {
        std::printf("FAILED: the file did not open at %d x %d: %s\n", kSide, kSide,
                    qPrintable(loaded.error));
        return false;
    }
    // MRC's first row is the bottom one: the reader shows it there at no cost, reading upwards.
    if (loaded.image.convertToFormat(QImage::Format_Grayscale8) !=
        (bottomUp ? bareImage.mirrored(false, true) : bareImage)) {
        std::printf("FAILED: the picture opened differs from the file's samples\n");
        return false;
    }
    if (openCpu > kAllowedRatio * bareCpu) {
        std::printf("FAILED: opening takes more than %.1f times the bare work\n", kAllowedRatio);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return 1;
    bool ok = true;
    {
        const Fixtures::DmPicture picture = Fixtures::dmPicture(2, kSide, kSide);
        const QByteArray bytes = Fixtures::dmBytes({Fixtures::dmThumbnail(), picture}, 4, true);
        ok &= bench("DM4", dir.filePath(QStringLiteral("float32-4096.dm4")), bytes,
                    bytes.indexOf(picture.samples.left(64)));
    }
    {
        Fixtures::MrcSpec spec;
        spec.width = spec.height = kSide;
        spec.cellX = spec.cellY = kSide * 1.5f;
        ok &= bench("MRC", dir.filePath(QStringLiteral("float32-4096.mrc")),
                    Fixtures::mrcBytes(spec), picture::kMrcHeaderBytes, true);
    }
    {
        Fixtures::SerSpec spec;
        spec.width = spec.height = kSide;
        spec.deltaX = spec.deltaY = 1e-9;
        const QByteArray bytes = Fixtures::serBytes(spec);
        // One element: its samples are the file's last bytes but the tag (6 bytes).
        ok &= bench("SER", dir.filePath(QStringLiteral("float32-4096_1.ser")), bytes,
                    bytes.size() - 6 - qsizetype(kSide) * kSide * 4);
    }
    return ok ? 0 : 1;
}
