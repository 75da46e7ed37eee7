#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace picture {

class TiffDirectory;

// True for the grey pictures Qt's TIFF plugin refuses or misreads, which this program decodes
// itself: signed integers, 32-bit integers, and 32 or 64-bit floating point, one sample a pixel.
bool decodesTiffItself(const TiffDirectory& dir);

// Decodes the first picture of the directory, strips or tiles, uncompressed, PackBits, LZW or
// deflate, with or without a predictor, and stretches it from its darkest to its brightest
// finite sample onto 8-bit grey. Data that ends before the picture, or chunks that do not
// decode to their whole size, are refused with a reason in `error` and a null image. Nothing
// is allocated before the chunk table has been checked against the file.
QImage decodeTiffGrey(const TiffDirectory& dir, QString* error);

// The decompressors, each filling exactly `outSize` bytes of `out` from `in`; they return false
// when the data ends or breaks before that. Bytes beyond the output are ignored.
bool unpackBits(const QByteArray& in, char* out, qint64 outSize);
bool lzwDecode(const QByteArray& in, char* out, qint64 outSize);
bool inflateZlib(const QByteArray& in, char* out, qint64 outSize);

} // namespace picture
