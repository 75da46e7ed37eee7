#pragma once

#include "picture/InstrumentCalibration.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace picture {

// What the Metadata of one Velox picture says that this program uses. Velox stores it as JSON
// text in an array of bytes, one column a frame, padded with zero bytes.
struct VeloxMetadata {
    // From BinaryResult: PixelSize { width, height } (numbers written as strings, or numbers)
    // in PixelUnitX and PixelUnitY ("m" as Velox writes them; any length unit is taken).
    CalibrationReading calibration;
    QString detector; // BinaryResult/Detector, e.g. "HAADF"; empty when not stated
};

// Reads `text` (JSON, cut at its first zero byte). Text that is not a JSON object, or that has
// no pixel size, gives neither a calibration nor a problem; a pixel size in a unit that is not a
// length (a diffraction pattern's "1/m") gives a problem.
VeloxMetadata veloxMetadata(const QByteArray& text);

// The power of ten of a unit as open EMD files write it on their dimension vectors: "n_m",
// "[n_m]", "nm", "Å", "[u_m]"... Brackets and underscores are dropped before the unit is read.
std::optional<int> emdUnitExponent(const QString& units);

} // namespace picture
