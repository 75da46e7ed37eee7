#include "picture/PictureIntake.h"

#include "picture/AvailableMemory.h"
#include "picture/DisplayRange.h"
#include "picture/DmFile.h"
#include "picture/EmdFile.h"
#include "picture/PictureHeader.h"
#include "picture/Sidecar.h"
#include "picture/TiffPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace picture {

namespace {

LoadedPicture refused(const QString& why) { return {{}, why}; }

LoadedPicture shown(QImage image, const CalibrationReading& calibration)
{
    return {std::move(image), {}, calibration.calibration, calibration.problem};
}

QString sizeText(const PictureHeader& h)
{
    return QStringLiteral("%1 x %2").arg(h.width).arg(h.height);
}

LoadedPicture lackingMemory(const PictureHeader& h, qint64 available)
{
    LoadedPicture r = refused(QStringLiteral("a %1 picture takes %2 MB to decode; the system has "
                                             "%3 MB available")
                                  .arg(sizeText(h))
                                  .arg(h.decodeBytes() >> 20)
                                  .arg(available >> 20));
    r.lacksMemory = true;
    return r;
}

// HDF5 reads a file by its name: the device must be a file on disk. Other devices (a fuzzer's
// buffer) never reach the HDF5 library.
LoadedPicture loadEmd(QIODevice& device, int plane)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file || file->fileName().isEmpty())
        return refused(QStringLiteral("an HDF5 file opens only from a file on disk"));
    return loadEmdPicture(file->fileName(), plane);
}

} // namespace

bool fitsInMemory(qint64 decodeBytes, qint64 available)
{
    return available < 0 || decodeBytes + decodeBytes / 4 + kMemoryLeftOver <= available;
}

LoadedPicture loadPictureFrom(QIODevice& device, int plane)
{
    const qint64 fileSize = device.size();
    if (!device.seek(0))
        return refused(QStringLiteral("the file cannot be read from its start"));
    PictureFormat format = formatFromContent(device.peek(16));
    if (format == PictureFormat::Unknown && hasHdf5Signature(device))
        format = PictureFormat::Emd; // after a user block
    if (format == PictureFormat::Unknown)
        return refused(QStringLiteral("not a JPEG, BMP, PNG, TIFF or WebP picture"));
    if (format == PictureFormat::Dm)
        return loadDmPicture(device, plane);
    if (format == PictureFormat::Emd)
        return loadEmd(device, plane);

    if (plane != 0)
        return refused(QStringLiteral("the picture has no plane %1").arg(plane + 1));

    const PictureHeader header = readPictureHeader(format, device);
    if (!header.ok())
        return refused(header.error);
    if (header.width * header.height > kMaxPicturePixels)
        return refused(QStringLiteral("declared size %1 is too large").arg(sizeText(header)));
    if (header.minimumBytes > fileSize)
        return refused(QStringLiteral("%1 bytes cannot hold the %2 picture declared (at least %3)")
                           .arg(fileSize)
                           .arg(sizeText(header))
                           .arg(header.minimumBytes));
    const qint64 available = availableMemory();
    if (!fitsInMemory(header.decodeBytes(), available))
        return lackingMemory(header, available);

    // The TIFF's own tags give its calibration whoever decodes it; grey samples Qt's plugin
    // refuses (signed, 32-bit, floating point, tiles) are decoded here.
    TiffReading tiff;
    if (format == PictureFormat::Tiff) {
        tiff = readTiff(device);
        if (!tiff.error.isEmpty())
            return refused(tiff.error);
        if (tiff.decodedHere)
            return shown(tiff.image, tiff.calibration);
    }

    // Qt's own default refuses anything above about 5800 x 5800 pixels; the bounds above are
    // the real ones.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    if (!device.seek(0))
        return refused(QStringLiteral("the file cannot be read from its start"));
    QImageReader reader(&device, qtFormatName(format));
    reader.setAutoDetectImageFormat(false); // only the plugin the content named
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refused(reader.errorString());
    if (image.size() != QSize(int(header.width), int(header.height)))
        return refused(QStringLiteral("decoded %1 x %2, the file declared %3")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(sizeText(header)));
    if (!blankAfterEndOfBitmap(image, header))
        return refused(QStringLiteral("the run-length BMP was not decoded as indexed"));
    return shown(displayForm(std::move(image)), tiff.calibration);
}

LoadedPicture loadPicture(const QString& path, int plane)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refused(QStringLiteral("no such file"));
    // Opening a named pipe would block until a writer appears; a device never ends.
    if (!info.isFile())
        return refused(QStringLiteral("not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(file.errorString());
    if (file.isSequential())
        return refused(QStringLiteral("not a regular file"));
    LoadedPicture loaded = loadPictureFrom(file, plane);
    // A sidecar text speaks only for a picture that says nothing of its own scale.
    if (loaded.ok() && !loaded.calibration && loaded.calibrationProblem.isEmpty()) {
        const CalibrationReading sidecar = sidecarCalibration(path, loaded.image.size());
        loaded.calibration = sidecar.calibration;
        loaded.calibrationProblem = sidecar.problem;
    }
    return loaded;
}

} // namespace picture
