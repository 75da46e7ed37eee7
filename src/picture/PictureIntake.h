#pragma once

#include "picture/PictureFile.h"

class QIODevice;

namespace picture {

// A decode is refused only when this machine cannot hold it now: its estimate (picture, display
// form, decoder buffers) and a quarter more must fit in the memory the system has available,
// with 256 MiB left over. The quarter covers what the estimate leaves out: row buffers, tables,
// allocator slack, the copies Qt makes on the way. The 256 MiB are for the rest of the desktop,
// so that opening a picture never drives the machine into swapping. The size of the file says
// nothing here: a flat 16384 x 16384 picture fits in a few hundred kilobytes.
inline constexpr qint64 kMemoryLeftOver = 256LL * 1024 * 1024;
// True when a decode of `decodeBytes` fits in `available` bytes so; also when the system does
// not say what it has (a negative `available`): the absolute size bounds still hold.
bool fitsInMemory(qint64 decodeBytes, qint64 available);

// The steps every picture passes, from an open random-access device: format from the first
// bytes (JPEG, BMP, PNG, TIFF or WebP only), the declared size and the bytes that could hold it,
// the memory this machine has now (availableMemory()), the decode, the decoded size, the display
// form. Each step refuses with a reason in LoadedPicture::error. loadPicture() adds the first
// step: a regular file only.
LoadedPicture loadPictureFrom(QIODevice& device, int plane = 0);

} // namespace picture
