// Times opening a 4096 x 4096 float32 Velox EMD file (64 MB) against the least any reader must
// do: read the dataset's bytes with HDF5 and stretch its samples onto 8-bit grey.
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_emd
// Prints both medians and their ratio; the exit status is 1 when opening takes more than 1.2
// times the bare work, or when the picture opened is not the one in the file.

#include "BenchTiming.h"
#include "fixtures/EmdFiles.h"
#include "picture/DisplayRange.h"
#include "picture/PictureFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <hdf5.h>
#include <vector>

namespace {

using BenchTiming::timed;
using BenchTiming::Timing;

constexpr int kSide = 4096;
constexpr int kRounds = 7;
constexpr double kAllowedRatio = 1.2;

// The bare work: the whole dataset read by HDF5 into memory, then stretched.
QImage readAndStretch(const QString& path, const char* dataset)
{
    const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t data = H5Dopen2(file, dataset, H5P_DEFAULT);
    QByteArray samples(qsizetype(kSide) * kSide * 4, Qt::Uninitialized);
    const herr_t read =
        H5Dread(data, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, samples.data());
    H5Dclose(data);
    H5Fclose(file);
    if (read < 0)
        return {};
    return picture::stretchedGrey(samples.constData(), qint64(kSide) * 4, kSide, kSide,
                                  picture::SampleType::Float32, false);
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
    const QString id = QStringLiteral("9d3c0e1f5a7b4c2d8e6f1a3b5c7d9e0f");
    const QByteArray bytes =
        Fixtures::veloxBytes({{id, Fixtures::EmdType::Float32, kSide, kSide, 1,
                               Fixtures::veloxMetadataJson("1.234e-10", "1.234e-10")}});
    const QString path = dir.filePath(QStringLiteral("float32-4096.emd"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("Velox EMD float32 %d x %d: %.1f MB file\n", kSide, kSide,
                double(bytes.size()) / 1e6);
    const QByteArray dataset = "/Data/Image/" + id.toLatin1() + "/Data";

    Timing bare, open;
    QImage bareImage;
    picture::LoadedPicture loaded;
    for (int round = 0; round < kRounds; ++round) {
        timed(bare, [&] { bareImage = readAndStretch(path, dataset.constData()); });
        timed(open, [&] { loaded = picture::loadPicture(path); });
    }

    const double bareCpu = Timing::median(bare.cpu), openCpu = Timing::median(open.cpu);
    std::printf("read the bytes with HDF5 and stretch: %.0f ms processor, %.0f ms wall (median of "
                "%d)\n",
                bareCpu, Timing::median(bare.wall), kRounds);
    std::printf("open the EMD file:                    %.0f ms processor, %.0f ms wall (median of "
                "%d)\n",
                openCpu, Timing::median(open.wall), kRounds);
    std::printf("ratio %.2f (processor), %.2f (wall); allowed %.1f\n", openCpu / bareCpu,
                Timing::median(open.wall) / Timing::median(bare.wall), kAllowedRatio);

    if (!loaded.ok() || loaded.image.size() != QSize(kSide, kSide) || !loaded.calibration) {
        std::printf("FAILED: the file did not open at %d x %d with its scale: %s\n", kSide, kSide,
                    qPrintable(loaded.error));
        return 1;
    }
    if (bareImage.isNull() ||
        loaded.image.convertToFormat(QImage::Format_Grayscale8) != bareImage) {
        std::printf("FAILED: the picture opened differs from the file's samples\n");
        return 1;
    }
    if (openCpu > kAllowedRatio * bareCpu) {
        std::printf("FAILED: opening takes more than %.1f times the bare work\n", kAllowedRatio);
        return 1;
    }
    return 0;
}
