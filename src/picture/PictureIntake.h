#pragma once

#include "picture/PictureFile.h"

class QIODevice;

namespace picture {

// The memory a decode may take (picture, display form, decoder buffers): 128 bytes for each byte
// of the file, and 128 MiB for any file under 1 MiB. A small hostile file thus costs at most
// 128 MiB and well under a second, however large the picture it declares; a real picture that
// big comes in a file of many megabytes.
inline constexpr qint64 kDecodeBudgetFloor = 128LL * 1024 * 1024;
inline constexpr qint64 kDecodeBytesPerFileByte = 128;

// The steps every picture passes, from an open random-access device: format from the first
// bytes (JPEG, BMP, PNG, TIFF or WebP only), the declared size and the bytes that could hold it,
// the memory budget, the decode, the decoded size, the display form. Each step refuses with a
// reason in LoadedPicture::error. loadPicture() adds the first step: a regular file only.
LoadedPicture loadPictureFrom(QIODevice& device);

} // namespace picture
