#include "picture/Sidecar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace picture {

QString sidecarPath(const QString& picturePath)
{
    const QFileInfo picture(picturePath);
    for (const QLatin1String suffix : {QLatin1String(".txt"), QLatin1String(".TXT")}) {
        const QFileInfo text(picture.dir().filePath(picture.completeBaseName() + suffix));
        // A folder or a pipe of that name is no sidecar, and a pipe would block.
        if (text.isFile() && text.absoluteFilePath() != picture.absoluteFilePath())
            return text.filePath();
    }
    return {};
}

CalibrationReading sidecarCalibration(const QString& picturePath, QSize pictureSize)
{
    const QString path = sidecarPath(picturePath);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > kMaxSidecarBytes)
        return {};
    CalibrationReading reading =
        jeolCalibration(file.read(kMaxSidecarBytes), pictureSize.width(), pictureSize.height());
    if (reading.calibration) {
        reading.calibration->place = CalibrationPlace::Sidecar;
        reading.calibration->sidecar = QFileInfo(path).fileName();
    }
    return reading;
}

} // namespace picture
