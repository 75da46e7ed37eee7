#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace picture {

// One image directory of a classic TIFF (the first unless another is asked for): its entries,
// with values read on demand from the file. Every count, offset and size is checked against the
// file before anything is read or allocated, so a hostile directory costs at most what the file
// itself holds.
class TiffDirectory {
  public:
    struct Entry {
        quint16 tag = 0;
        quint16 type = 0;
        quint32 count = 0;
        qint64 valueAt = 0; // file offset of the value: inside the entry when it fits in 4 bytes
    };

    // Reads the directory at `offset`, or the one the header points to when `offset` is
    // negative; refuses with a reason in `error`.
    static std::optional<TiffDirectory> read(QIODevice& device, QString* error, qint64 offset = -1);
    // Where every directory of the file starts, in the order they are chained: the walk stops
    // at an offset of 0, at one outside the file or seen before (a loop), at a directory that
    // cannot be read, and after `maxPages`.
    static QList<qint64> chain(QIODevice& device, int maxPages);

    bool bigEndian() const { return m_bigEndian; }
    bool has(quint16 tag) const { return find(tag) != nullptr; }

    // The first value of an integer tag (BYTE, SHORT or LONG), or `fallback` when absent.
    quint64 number(quint16 tag, quint64 fallback) const;
    // Every value of an integer tag; empty when absent, of another type, or when more than
    // `maxCount` values are declared.
    std::optional<QList<quint64>> numbers(quint16 tag, qint64 maxCount) const;
    // The first value of a RATIONAL tag as numerator / denominator.
    std::optional<double> rational(quint16 tag) const;
    // The raw bytes of a tag's value (ASCII, BYTE or UNDEFINED text), at most `maxBytes`;
    // a trailing NUL is dropped.
    QByteArray bytes(quint16 tag, qint64 maxBytes) const;

    qint64 fileSize() const { return m_fileSize; }
    // Where the next directory starts; 0 after the last one.
    qint64 nextOffset() const { return m_next; }
    QIODevice& device() const { return *m_device; }

  private:
    const Entry* find(quint16 tag) const;
    QByteArray readValue(const Entry& entry, qint64 maxBytes) const;

    QIODevice* m_device = nullptr;
    qint64 m_fileSize = 0;
    bool m_bigEndian = false;
    qint64 m_next = 0;
    QList<Entry> m_entries;
};

// Size in bytes of one value of a TIFF field type, 0 for types this reader does not know.
int tiffTypeSize(quint16 type);

// Tags this program reads.
namespace tiff {
inline constexpr quint16 ImageWidth = 256, ImageLength = 257, BitsPerSample = 258,
                         Compression = 259, Photometric = 262, ImageDescription = 270,
                         StripOffsets = 273, SamplesPerPixel = 277, RowsPerStrip = 278,
                         StripByteCounts = 279, XResolution = 282, YResolution = 283,
                         PlanarConfiguration = 284, ResolutionUnit = 296, Predictor = 317,
                         TileWidth = 322, TileLength = 323, TileOffsets = 324, TileByteCounts = 325,
                         SampleFormat = 339, ZeissSem = 34118, FeiSfeg = 34680, FeiHelios = 34682;
} // namespace tiff

} // namespace picture
