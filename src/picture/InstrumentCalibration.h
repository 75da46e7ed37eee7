#pragma once

#include "picture/Calibration.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace picture {

// The pixel size that each instrument's own layout states, read from its raw bytes. Each
// returns none when the layout holds no length calibration (no such key, no unit, a unit that
// is not a length); a value it finds is returned as written, zero or non-square included, so
// that the caller can say why it does not count (calibrationProblem()).

// FEI/Thermo SEM and FIB TIFFs, private tag 34682 or 34680: INI text whose [Scan] section has
// PixelWidth and PixelHeight in metres.
std::optional<Calibration> feiCalibration(const QByteArray& text);

// Zeiss SEM TIFFs, private tag 34118: lines of "Label = value unit"; "Image Pixel Size" is the
// pixel of the saved picture, "Pixel Size" the older name for it.
std::optional<Calibration> zeissCalibration(const QByteArray& text);

// TIFFs written by ImageJ: an ImageDescription of "key=value" lines starting with "ImageJ=",
// whose unit= (and yunit=) name the unit of XResolution and YResolution, in pixels per unit.
std::optional<Calibration> imageJCalibration(const QByteArray& description,
                                             std::optional<double> xResolution,
                                             std::optional<double> yResolution);

// OME-TIFF: the PhysicalSizeX/Y (and their units, µm when absent) of the description's first
// Pixels element.
std::optional<Calibration> omeCalibration(const QByteArray& xml);

// JEOL SEM sidecar text: "$$SM_MICRON_BAR" (the scale bar's length in pixels) and
// "$$SM_MICRON_MARKER" (the length it stands for, e.g. "1um"). Where the text gives the scanned
// field's size ("$CM_FULL_SIZE 1280 960"), the picture must have its width and at least its
// height (a data bar may follow below); otherwise the text yields a problem.
struct CalibrationReading {
    std::optional<Calibration> calibration; // only one that can be used
    QString problem;                        // why the one found cannot, or empty
};
CalibrationReading jeolCalibration(const QByteArray& text, int pictureWidth, int pictureHeight);

// `found` when it can be used, otherwise why not.
CalibrationReading checked(std::optional<Calibration> found);

// A length as texts write it: "2.615 nm", "1um", "0.5 µm"; the value and the unit's power of
// ten. None when the number or the unit is not one.
std::optional<std::pair<double, int>> lengthValue(const QString& text);

// Text of a file's bytes: UTF-8 where the bytes are valid UTF-8, otherwise Latin-1 (in which
// older instrument software writes its µ as the byte 0xB5).
QString instrumentText(const QByteArray& bytes);

} // namespace picture
