#pragma once

#include <QByteArray>
#include <QString>

class QImage;

class QIODevice;

namespace picture {

// The picture formats that may reach a decoder. Everything else is refused by content, whatever
// the file's name says: several Qt plugins (TGA, GIF, MNG, XPM, ...) spend seconds and hundreds
// of megabytes on a few hundred hostile bytes before any size check can run.
// Dm (DM3 and DM4) and Emd (HDF5: Velox and open EMD) have readers of their own (DmFile.h,
// EmdFile.h); the others go through QImageReader.
enum class PictureFormat { Unknown, Jpeg, Bmp, Png, Tiff, WebP, Dm, Emd };

// Decided from the first bytes alone (16 are enough). An HDF5 file with a user block before its
// signature is found by hasHdf5Signature() (EmdFile.h).
PictureFormat formatFromContent(const QByteArray& head);
// The name QImageReader knows the format by.
QByteArray qtFormatName(PictureFormat format);

// What a file's header declares, read without decoding a pixel.
struct PictureHeader {
    QString error;           // why the header is refused; empty when it is sound
    qint64 width = 0;        // absolute values: a top-down BMP declares a negative height
    qint64 height = 0;       //
    int channels = 1;        // 1 for grey, 4 for anything Qt decodes to colour
    int bytesPerChannel = 1; // 2 for 16-bit samples, 4 for floating point
    bool converted = false;  // decoded into a form that needs one more copy to be shown
    qint64 minimumBytes = 0; // the smallest file that can hold the picture it declares
    qint64 workingBytes = 0; // decoder memory beyond the picture (progressive JPEG coefficients)
    // A run-length BMP may end its data with the end-of-bitmap code before its last pixel; the
    // format makes the rest index 0. The first such pixel, counted in the order the file stores
    // them (from the bottom row up unless top-down); -1 when every pixel has its own data.
    qint64 indexZeroFrom = -1;
    bool topDown = false;

    bool ok() const { return error.isEmpty(); }
    // Memory the decoded picture and its display form take, with the decoder's own buffers.
    qint64 decodeBytes() const;
};

// Reads the header of a file of that format from `device` (random access, size known). Refuses
// codings the decoder cannot finish soundly and data that ends before the picture does.
PictureHeader readPictureHeader(PictureFormat format, QIODevice& device);

// Gives index 0 to the pixels after an early end-of-bitmap code (`indexZeroFrom`): Qt's decoder
// leaves them as its allocation found them. False when `decoded` is not the indexed picture the
// decoder makes of a run-length BMP.
bool blankAfterEndOfBitmap(QImage& decoded, const PictureHeader& header);

} // namespace picture
