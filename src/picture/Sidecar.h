#pragma once

#include "picture/InstrumentCalibration.h"

#include <QSize>
#include <QString>

namespace picture {

// Larger texts are not an instrument's note on one picture.
inline constexpr qint64 kMaxSidecarBytes = 1 << 20;

// The text file some SEMs write beside a picture: the same name with ".txt" (or ".TXT") in
// place of the picture's extension. Empty when there is none.
QString sidecarPath(const QString& picturePath);

// The calibration in the sidecar of `picturePath`, read as JEOL's layout; none when there is
// no sidecar, it is larger than kMaxSidecarBytes, or it holds no calibration.
CalibrationReading sidecarCalibration(const QString& picturePath, QSize pictureSize);

} // namespace picture
