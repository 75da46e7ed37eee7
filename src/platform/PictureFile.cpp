#include "platform/PictureFile.h"

#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace platform {

bool savePicture(const QImage& image, const QString& path, QString* error)
{
    const QString lower = path.toLower();
    const bool jpeg =
        lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A full disk may only show when the buffer is flushed; commit() does not report it.
    if (!image.save(&file, jpeg ? "JPEG" : "BMP", jpeg ? 95 : -1) || !file.flush()) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("could not encode the image");
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace platform
