// Writes the fuzz target's seed corpus into <dir>/seeds (every accepted format and depth, DM
// files of every version, byte order and data type, the TIFF sample types, codings and
// instrument tag layouts, and sidecar texts) and the known hostile files into <dir>/reproducers.
#include "fixtures/DmFiles.h"
#include "fixtures/EmdFiles.h"
#include "fixtures/PictureFiles.h"
#include "fixtures/TiffFiles.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString seeds = dir.filePath(QStringLiteral("seeds"));
    const QString reproducers = dir.filePath(QStringLiteral("reproducers"));
    if (!QDir().mkpath(seeds) || !QDir().mkpath(reproducers))
        return 1;
    const auto accepted = Fixtures::acceptedPictures() + Fixtures::dmAcceptedFiles() +
                          Fixtures::sampleTiffs() + Fixtures::instrumentTiffs() +
                          Fixtures::sidecarTexts();
    const auto hostile =
        Fixtures::hostilePictures() + Fixtures::dmHostileFiles() + Fixtures::hostileTiffs();
    for (const auto& file : accepted)
        Fixtures::writePictureFile(seeds, file);
    for (const auto& file : hostile)
        Fixtures::writePictureFile(reproducers, file);
    // EMD: the Velox metadata texts the fuzz target parses.
    for (const auto& file : Fixtures::emdMetadataTexts())
        Fixtures::writePictureFile(seeds, file);
    std::printf("%lld seeds, %lld reproducers in %s\n", static_cast<long long>(accepted.size()),
                static_cast<long long>(hostile.size()), argv[1]);
    return 0;
}
