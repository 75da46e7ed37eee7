#include "platform/PictureExport.h"

#include "platform/WholeFile.h"

#include <QBuffer>

namespace platform {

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
