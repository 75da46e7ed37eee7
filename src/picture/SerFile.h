#pragma once

#include "picture/PictureFile.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace picture {

// TIA series files (.ser), written by the earlier FEI/Thermo TEM software: a little-endian
// header (byte order 0x4949, series id 0x0197, version 0x0210 with 32-bit offsets or 0x0220
// with 64-bit ones), the kind of its elements (0x4120 spectra, 0x4122 pictures), the counts of
// elements, the place of the offset array and a dimension array; then each element at the
// offset the array gives it. A picture element starts with its calibration, x then y (offset,
// step in metres, reference element), a data type (1-3 unsigned 8/16/32-bit, 4-6 signed,
// 7-8 float32/64, 9-10 complex float32/64 shown by their magnitude) and its size x, y; the
// samples follow, x fastest, the first row shown on top. Several picture elements make a stack.

// True when `head` (at least 8 bytes) starts as a series file.
bool isSerHead(const QByteArray& head);

// Shows picture element `plane` (from 0) of the file with the pixel size its calibration gives.
// A file of spectra is refused with `onlySpectra` set.
LoadedPicture loadSerPicture(QIODevice& device, int plane = 0);

// The .emi file beside a series holds the microscope's metadata: a binary container whose
// metadata is an XML block that opens with "<ObjectInfo>". True when that tag appears in `head`
// (its first bytes, 1 MiB is read) and the head is no picture format.
bool isEmiHead(const QByteArray& head);
inline constexpr qint64 kEmiHeadBytes = 1024 * 1024;

// The series files that belong to `emiPath` (name.emi): name_1.ser, name_2.ser ... that exist
// and hold pictures, not spectra.
QStringList serPicturesBeside(const QString& emiPath);

} // namespace picture
