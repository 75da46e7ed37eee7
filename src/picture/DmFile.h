#pragma once

#include "picture/PictureFile.h"

#include <QByteArray>

class QIODevice;

namespace picture {

// Digital Micrograph files, versions 3 and 4: a big-endian header (version, root length, byte
// order of the data), then a tree of tag groups and data tags whose values are typed by an info
// array. Pictures live under ImageList, one group per picture, each with ImageData { Data,
// DataType, Dimensions, Calibrations }.

// True when the first 16 bytes are those of a DM3 or DM4 file: the version word, a byte-order
// flag of 0 or 1 and, as far as 16 bytes reach, a sound root group.
bool isDmHead(const QByteArray& head);

// Shows the first two-dimensional picture of the file that is not its thumbnail (the first plane
// of a stack), stretched from its darkest to its brightest sample, with the pixel size its
// calibration gives when that is a length. Every size the file declares is checked against the
// bytes the file holds before anything is allocated for it.
LoadedPicture loadDmPicture(QIODevice& device, int plane = 0);

// Deeper nesting than real files use (about ten levels) is refused rather than followed.
inline constexpr int kDmMaxDepth = 64;

} // namespace picture
