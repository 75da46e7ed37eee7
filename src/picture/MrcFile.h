#pragma once

#include "picture/PictureFile.h"

#include <QByteArray>

class QIODevice;

namespace picture {

// MRC and MRC2014 files (tomography, cryo-EM, camera programs): a 1024-byte header of 32-bit
// words (sizes nx, ny, nz, the sample mode, the sampling mx, my, mz and the cell in Å), an
// extended header of `nsymbt` bytes, then the sections one after the other, x fastest.
//
// As read here:
// - the byte order is the machine stamp's (bytes 212-213: 0x44 0x44 or 0x44 0x41 little,
//   0x11 0x11 big); a zero or unknown stamp, which older writers leave, is decided by which
//   order gives a known mode and sane sizes, little endian first;
// - modes 0 (8-bit), 1 (int16), 2 (float32), 3 (complex int16), 4 (complex float32),
//   6 (uint16) and 12 (half float); complex samples show their magnitude;
// - mode 0 is signed when IMOD's stamp (1146047817 at byte 152) is there with bit 0 of its
//   flags (byte 156) set; without IMOD's stamp it is signed in MRC2014 files (nversion 20140
//   or later at byte 108) and unsigned in older ones, as those were written;
// - the first row stored is the bottom one (y grows upwards, as the format's axes do);
// - the pixel size is cella.x / mx by cella.y / my in Å. A zero cell or sampling, or a cell
//   equal to the sizes (a pixel of exactly 1 Å, which writers put where they know nothing),
//   means the file says nothing of its scale.
inline constexpr qint64 kMrcHeaderBytes = 1024;

// True when `head` (at least 224 bytes) is an MRC header: "MAP " at byte 208, a mode below 256,
// positive sizes and an extended header of zero bytes or more in its byte order, and, when
// `fileSize` is known (not negative), the header and the extended header within the file. The
// reader refuses the rest with its reason: modes it lacks, sections the file cannot hold.
bool isMrcHead(const QByteArray& head, qint64 fileSize = -1);

// Shows section `plane` (from 0) of the file, stretched from its darkest to its brightest
// sample, with the pixel size its cell gives.
LoadedPicture loadMrcPicture(QIODevice& device, int plane = 0);

} // namespace picture
