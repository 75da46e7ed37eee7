#include "platform/PictureFile.h"

#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace platform {

namespace {

// A JPEG stream ends with the EOI marker; libjpeg pads a truncated stream with grey and still
// reports success, which would let a user measure on a half picture.
bool jpegLooksComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    const qint64 tail = qMin<qint64>(size, 4096);
    f.seek(size - tail);
    const QByteArray bytes = f.read(tail);
    return bytes.contains(QByteArray("\xFF\xD9", 2));
}

QImage displayable(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
        return image;
    default:
        break;
    }
    if (image.isGrayscale() && !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace

LoadedPicture loadPicture(const QString& path)
{
    // Qt's own default refuses anything above about 5800 x 5800 pixels; the real bound is the
    // declared size check below.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return {{}, reader.errorString()};
    const QSize declared = reader.size();
    if (declared.isValid() &&
        (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide ||
         qint64(declared.width()) * declared.height() > kMaxPicturePixels))
        return {{},
                QStringLiteral("declared size %1 x %2 is too large")
                    .arg(declared.width())
                    .arg(declared.height())};
    const QByteArray format = reader.format();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {{}, reader.errorString()};
    if (format == "jpeg" && !jpegLooksComplete(path))
        return {{}, QStringLiteral("the JPEG data is truncated")};
    return {displayable(std::move(image)), {}};
}

bool savePicture(const QImage& image, const QString& path, QString* error)
{
    const QString lower = path.toLower();
    const bool jpeg =
        lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
    // Encoded in memory first: a picture that cannot be encoded never touches the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, jpeg ? "JPEG" : "BMP", jpeg ? 95 : -1)) {
        if (error)
            *error = QStringLiteral("could not encode the image");
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

} // namespace platform
