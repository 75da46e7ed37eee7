#pragma once

#include "picture/Calibration.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace picture {

// The pixel size that each instrument's own layout states, read from its raw bytes. A layout
// without a length calibration (no such key, no unit, a unit that is not a length) gives none;
// a value found is returned as written, zero or non-square included, so that the caller can say
// why it does not count (calibrationProblem()). Where a file states its scale twice, the second
// statement is checked against the first and a disagreement is reported beside the one used.
struct CalibrationReading {
    std::optional<Calibration> calibration; // only one that can be used
    CalibrationProblem problem;             // why the one found cannot, or none
    QList<CalibrationDisagreement> disagreements;
};

// FEI/Thermo SEM and FIB TIFFs, private tag 34682 or 34680: INI text. [Scan] PixelWidth and
// PixelHeight (metres) first; then the scan section of the beam that [Beam] Beam= names
// ([EScan] for EBeam, [IScan] for IBeam); then that beam's own section ([EBeam], [IBeam],
// [IRBeam]...): HFW / [Image] ResolutionX across and VFW / ResolutionY down, both needed.
CalibrationReading feiCalibration(const QByteArray& text);

// Zeiss SEM TIFFs, private tag 34118: lines of "Label = value unit". The pixel of the saved
// picture, `pictureWidth` pixels wide: "Image Pixel Size"; else the field width "Width" /
// pictureWidth; else "Pixel Size", the scan's pixel, only when the scan ("Store resolution =
// W * H") is as wide as the picture. An ion-beam picture ("FIB Imaging = FIB") takes only the
// ion column's "FIB Pixel Size" or "FIB Width".
CalibrationReading zeissCalibration(const QByteArray& text, int pictureWidth);

// TIFFs written by ImageJ: an ImageDescription of "key=value" lines starting with "ImageJ=",
// whose unit= (and yunit=) name the unit of XResolution and YResolution, in pixels per unit.
// As ImageJ reads its own files, "unit=um" (that spelling only) beside a ResolutionUnit (tag
// 296) of centimetre (3) or inch (2) means pixels per centimetre or inch; 0 is no such tag.
std::optional<Calibration> imageJCalibration(const QByteArray& description,
                                             std::optional<double> xResolution,
                                             std::optional<double> yResolution,
                                             int resolutionUnit = 0);

// OME-TIFF: the PhysicalSizeX/Y (and their units, µm when absent) of the Pixels element whose
// TiffData holds the first page (IFD 0) of this file, `fileName`: a TiffData naming files by
// UUID counts when its FileName is this file's name, or its UUID the document's own.
std::optional<Calibration> omeCalibration(const QByteArray& xml, const QString& fileName = {});

// JEOL SEM sidecar text, old keys ("$$SM_MICRON_BAR") and new ("$SM_MICRON_BAR"): the scale
// bar's length in pixels and the length it stands for ("$$SM_MICRON_MARKER 1um"), the pixel
// size ("$CM_PIXEL_SIZE 4.96nm"), or the field of view ("$CM_FIELD_OF_VIEW 127.0um 95.3um")
// over the picture's width. Where the text gives the scanned picture's size ("$CM_FULL_SIZE
// 1280 960" or "$CM_IMAGE_SIZE 1280 960"), the picture must have its width and at least its
// height (a data bar may follow below); otherwise the text yields a problem.
CalibrationReading jeolCalibration(const QByteArray& text, int pictureWidth, int pictureHeight);

// `found` when it can be used, otherwise why not.
CalibrationReading checked(std::optional<Calibration> found);

// The first of `statements` that the file gives, checked, with every later one compared with it.
CalibrationReading firstOf(const QList<std::optional<Calibration>>& statements);

// A length as texts write it: "2.615 nm", "1um", "0.5 µm"; the value and the unit's power of
// ten. None when the number or the unit is not one.
std::optional<std::pair<double, int>> lengthValue(const QString& text);

// Text of a file's bytes: UTF-8 where the bytes are valid UTF-8, otherwise Latin-1 (in which
// older instrument software writes its µ as the byte 0xB5).
QString instrumentText(const QByteArray& bytes);

} // namespace picture
