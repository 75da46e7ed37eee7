// The picture loader under a fuzzer: every input goes through the same steps as a file the
// user opens, from an in-memory device. The same bytes are then read as the texts that carry a
// scale (a sidecar beside the picture, and each instrument's tag text): those readers parse
// text, not pictures, and no selector byte is needed because every input suits both, so every
// seed and reproducer, old and new, replays through all of them.
#include "picture/AvailableMemory.h"
#include "picture/EmdMetadata.h"
#include "picture/InstrumentCalibration.h"
#include "picture/PictureIntake.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Image plugins are found through the application's library paths.
    static int argc = 1;
    static char name[] = "pellisk_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Decoders warn about every broken input; at thousands of inputs a second that is noise.
    static const auto quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Q_UNUSED(quiet);
    // The machine a fuzzer gives the loader is its memory limit (2.5 GiB in scripts/fuzz), not
    // the computer's: pictures that would not fit in it are refused as lacking memory.
    static const picture::PretendAvailableMemory machine(2LL * 1024 * 1024 * 1024);

    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const picture::LoadedPicture loaded = picture::loadPictureFrom(buffer);
    // A picture that opens must be whole and in a form that paints without conversion.
    if (loaded.ok() && loaded.image.width() * qint64(loaded.image.height()) <= 0)
        __builtin_trap();

    // The text readers: what the sanitizers watch here is how they walk any bytes.
    picture::jeolCalibration(bytes, 1280, 960);
    picture::feiCalibration(bytes);
    picture::zeissCalibration(bytes);
    picture::imageJCalibration(bytes, 10.0, 10.0);
    picture::omeCalibration(bytes);

    // EMD: the Velox metadata text and the units of open EMD. HDF5 itself is not fuzzed here
    // (a buffer never reaches it: EMD opens only from a file on disk).
    picture::veloxMetadata(bytes);
    picture::emdUnitExponent(QString::fromUtf8(bytes.left(64)));
    return 0;
}
