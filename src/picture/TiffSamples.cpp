#include "picture/TiffSamples.h"

#include "picture/DisplayRange.h"
#include "picture/TiffDirectory.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#ifdef PELLISK_HAVE_ZLIB
#include <zlib.h>
#endif

namespace picture {

namespace {

std::optional<SampleType> sampleType(quint64 format, quint64 bits)
{
    if (format == 1 || format == 4) // unsigned, or "void" which is read as unsigned
        return bits == 8    ? SampleType::UInt8
               : bits == 16 ? SampleType::UInt16
               : bits == 32 ? std::optional(SampleType::UInt32)
                            : std::nullopt;
    if (format == 2)
        return bits == 8    ? SampleType::Int8
               : bits == 16 ? SampleType::Int16
               : bits == 32 ? std::optional(SampleType::Int32)
                            : std::nullopt;
    if (format == 3)
        return bits == 32   ? SampleType::Float32
               : bits == 64 ? std::optional(SampleType::Float64)
                            : std::nullopt;
    return std::nullopt;
}

// Undoes horizontal differencing (predictor 2) on one row of `width` samples of `bytes` bytes,
// stored in the file's byte order: each sample was stored as its difference from the one to its
// left, modulo its width.
void undoHorizontalDifferencing(char* row, qint64 width, int bytes, bool bigEndian)
{
    const auto load = [&](const char* p) -> quint64 {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(quint8(p[bigEndian ? i : bytes - 1 - i])) << (8 * (bytes - 1 - i));
        return v;
    };
    const auto store = [&](char* p, quint64 v) {
        for (int i = 0; i < bytes; ++i)
            p[bigEndian ? i : bytes - 1 - i] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
    };
    quint64 previous = load(row);
    for (qint64 x = 1; x < width; ++x) {
        previous += load(row + x * bytes); // wraps modulo 2^64, then cut to the sample's width
        store(row + x * bytes, previous);
    }
}

// Undoes the floating-point predictor (3): the row's bytes were regrouped, most significant
// byte of every sample first, then differenced byte by byte. The result is put back in the
// file's byte order.
void undoFloatingPointPredictor(char* row, qint64 width, int bytes, bool bigEndian,
                                std::vector<char>& scratch)
{
    const qint64 n = width * bytes;
    for (qint64 i = 1; i < n; ++i)
        row[i] = char(quint8(row[i]) + quint8(row[i - 1]));
    scratch.assign(row, row + n);
    for (qint64 x = 0; x < width; ++x)
        for (int b = 0; b < bytes; ++b)
            row[x * bytes + (bigEndian ? b : bytes - 1 - b)] = scratch[size_t(b * width + x)];
}

struct Layout {
    qint64 width = 0, height = 0;
    int bytes = 1;
    SampleType type = SampleType::UInt8;
    quint64 compression = 1, predictor = 1;
    bool bigEndian = false;
    bool tiled = false;
    // A chunk is a strip (chunkWidth = width) or a tile.
    qint64 chunkWidth = 0, chunkHeight = 0, across = 1, down = 1;
    QList<quint64> offsets, counts;
};

bool decompress(const Layout& l, const QByteArray& in, char* out, qint64 outSize)
{
    switch (l.compression) {
    case 1:
        if (in.size() < outSize)
            return false;
        std::memcpy(out, in.constData(), size_t(outSize));
        return true;
    case 5:
        return lzwDecode(in, out, outSize);
    case 8:
    case 32946:
        return inflateZlib(in, out, outSize);
    case 32773:
        return unpackBits(in, out, outSize);
    default:
        return false;
    }
}

// Checks the chunk table and fills the layout; returns why it cannot be decoded, or empty.
QString readLayout(const TiffDirectory& dir, Layout& l)
{
    l.width = qint64(dir.number(tiff::ImageWidth, 0));
    l.height = qint64(dir.number(tiff::ImageLength, 0));
    if (l.width <= 0 || l.height <= 0 || l.width > 32767 || l.height > 32767)
        return QStringLiteral("the TIFF declares an impossible size");
    const quint64 bits = dir.number(tiff::BitsPerSample, 1);
    const auto type = sampleType(dir.number(tiff::SampleFormat, 1), bits);
    if (!type)
        return QStringLiteral("TIFF samples of %1 bits in format %2 are not supported")
            .arg(bits)
            .arg(dir.number(tiff::SampleFormat, 1));
    l.type = *type;
    l.bytes = sampleBytes(l.type);
    l.bigEndian = dir.bigEndian();
    l.compression = dir.number(tiff::Compression, 1);
    l.predictor = dir.number(tiff::Predictor, 1);
    if (l.compression != 1 && l.compression != 5 && l.compression != 8 && l.compression != 32946 &&
        l.compression != 32773)
        return QStringLiteral("TIFF compression %1 is not supported").arg(l.compression);
    if (l.predictor < 1 || l.predictor > 3)
        return QStringLiteral("TIFF predictor %1 is not supported").arg(l.predictor);
    const bool tiled = dir.has(tiff::TileWidth) || dir.has(tiff::TileOffsets);
    l.tiled = tiled;
    if (tiled) {
        l.chunkWidth = qint64(dir.number(tiff::TileWidth, 0));
        l.chunkHeight = qint64(dir.number(tiff::TileLength, 0));
        if (l.chunkWidth <= 0 || l.chunkHeight <= 0 || l.chunkWidth > 65536 ||
            l.chunkHeight > 65536)
            return QStringLiteral("the TIFF declares impossible tiles");
        l.across = (l.width + l.chunkWidth - 1) / l.chunkWidth;
        // Tiles may overhang the picture (a 68 x 68 picture in one 256 x 256 tile), but a tile
        // larger than the picture and 16 MiB would be memory the picture does not need.
        const qint64 tileBytes = l.chunkWidth * l.chunkHeight * l.bytes;
        if (tileBytes > std::max<qint64>(l.width * l.height * l.bytes, 1 << 24))
            return QStringLiteral("the TIFF's tiles are larger than its picture");
    } else {
        l.chunkWidth = l.width;
        l.chunkHeight =
            std::min<qint64>(qint64(dir.number(tiff::RowsPerStrip, quint64(l.height))), l.height);
        if (l.chunkHeight <= 0)
            return QStringLiteral("the TIFF declares strips of no rows");
    }
    l.down = (l.height + l.chunkHeight - 1) / l.chunkHeight;
    const qint64 chunks = l.across * l.down;
    const auto offsets = dir.numbers(tiled ? tiff::TileOffsets : tiff::StripOffsets, chunks);
    if (!offsets || offsets->size() != chunks)
        return QStringLiteral("the TIFF's %1 offsets do not match its picture")
            .arg(tiled ? QStringLiteral("tile") : QStringLiteral("strip"));
    l.offsets = *offsets;
    const qint64 chunkBytes = l.chunkWidth * l.chunkHeight * l.bytes;
    if (const auto counts =
            dir.numbers(tiled ? tiff::TileByteCounts : tiff::StripByteCounts, chunks)) {
        if (counts->size() != chunks)
            return QStringLiteral("the TIFF's byte counts do not match its picture");
        l.counts = *counts;
    } else if (l.compression == 1) {
        // Old writers leave the byte counts out of uncompressed files: each chunk is whole.
        l.counts = QList<quint64>(chunks, quint64(chunkBytes));
    } else {
        return QStringLiteral("the TIFF gives no byte counts for its compressed data");
    }
    for (qint64 i = 0; i < chunks; ++i)
        if (l.offsets[i] > quint64(dir.fileSize()) ||
            l.counts[i] > quint64(dir.fileSize()) - l.offsets[i])
            return QStringLiteral("the TIFF data ends before the picture");
    return {};
}

// 8-bit grey is shown as it is, as every other 8-bit picture.
QImage eightBitGrey(const char* plane, int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), plane + qint64(y) * width, size_t(width));
    return image;
}

} // namespace

bool decodesTiffItself(const TiffDirectory& dir)
{
    if (dir.number(tiff::SamplesPerPixel, 1) != 1)
        return false;
    const quint64 photometric = dir.number(tiff::Photometric, 1);
    if (photometric != 0 && photometric != 1)
        return false;
    const quint64 format = dir.number(tiff::SampleFormat, 1);
    const quint64 bits = dir.number(tiff::BitsPerSample, 1);
    // Qt 6.4's plugin also refuses 8 and 16-bit grey tiles taller than the picture (one row of
    // 32 x 32 tiles over 21 rows): every tiled grey picture is decoded here.
    const bool tiled = dir.has(tiff::TileWidth) || dir.has(tiff::TileOffsets);
    return format == 2 || format == 3 || bits == 32 || bits == 64 || (tiled && bits >= 8);
}

QImage decodeTiffGrey(const TiffDirectory& dir, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    Layout l;
    if (const QString why = readLayout(dir, l); !why.isEmpty())
        return fail(why);
    const qint64 rowBytes = l.width * l.bytes;
    const qint64 chunkRowBytes = l.chunkWidth * l.bytes;
    const qint64 chunkBytes = chunkRowBytes * l.chunkHeight;
    // Uncompressed data must be all there before the plane is allocated.
    if (l.compression == 1)
        for (qint64 i = 0; i < l.offsets.size(); ++i) {
            const qint64 rows = std::min(l.chunkHeight, l.height - (i / l.across) * l.chunkHeight);
            const qint64 needed = l.tiled ? chunkBytes : rows * chunkRowBytes;
            if (qint64(l.counts[i]) < needed)
                return fail(QStringLiteral("the TIFF data ends before the picture"));
        }
    // Left uninitialised: a file whose data breaks off costs only the pages decoded before.
    const std::unique_ptr<char[]> plane(new (std::nothrow) char[size_t(rowBytes * l.height)]);
    const std::unique_ptr<char[]> chunk(new (std::nothrow) char[size_t(chunkBytes)]);
    std::vector<char> scratch;
    if (!plane || !chunk)
        return fail(QStringLiteral("no memory for the %1 x %2 picture").arg(l.width).arg(l.height));
    QIODevice& device = dir.device();
    for (qint64 i = 0; i < l.offsets.size(); ++i) {
        const qint64 top = (i / l.across) * l.chunkHeight, left = (i % l.across) * l.chunkWidth;
        // The last strip holds only the rows that remain; a tile is always whole.
        const qint64 rows = std::min(l.chunkHeight, l.height - top);
        const qint64 wanted = l.tiled ? chunkBytes : rows * chunkRowBytes;
        if (!device.seek(qint64(l.offsets[i])))
            return fail(QStringLiteral("the TIFF data ends before the picture"));
        const QByteArray raw = device.read(qint64(l.counts[i]));
        if (raw.size() != qint64(l.counts[i]) || !decompress(l, raw, chunk.get(), wanted))
            return fail(
                QStringLiteral("TIFF chunk %1 does not hold its %2 bytes").arg(i).arg(wanted));
        const qint64 chunkRows = wanted / chunkRowBytes;
        for (qint64 r = 0; r < chunkRows; ++r) {
            char* row = chunk.get() + r * chunkRowBytes;
            if (l.predictor == 2)
                undoHorizontalDifferencing(row, l.chunkWidth, l.bytes, l.bigEndian);
            else if (l.predictor == 3)
                undoFloatingPointPredictor(row, l.chunkWidth, l.bytes, l.bigEndian, scratch);
            if (top + r >= l.height)
                break;
            const qint64 visible = std::min(l.chunkWidth, l.width - left) * l.bytes;
            std::memcpy(plane.get() + (top + r) * rowBytes + left * l.bytes, row, size_t(visible));
        }
    }
    QImage grey = l.type == SampleType::UInt8
                      ? eightBitGrey(plane.get(), int(l.width), int(l.height))
                      : stretchedGrey(plane.get(), rowBytes, int(l.width), int(l.height), l.type,
                                      l.bigEndian);
    if (grey.isNull())
        return fail(QStringLiteral("no memory for the %1 x %2 picture").arg(l.width).arg(l.height));
    if (dir.number(tiff::Photometric, 1) == 0) // white is zero
        grey.invertPixels();
    return grey;
}

bool unpackBits(const QByteArray& in, char* out, qint64 outSize)
{
    qint64 pos = 0, written = 0;
    const qint64 end = in.size();
    while (written < outSize) {
        if (pos >= end)
            return false;
        const int n = qint8(in[pos++]);
        if (n >= 0) {
            const qint64 take = std::min<qint64>(n + 1, outSize - written);
            if (pos + n + 1 > end)
                return false;
            std::memcpy(out + written, in.constData() + pos, size_t(take));
            pos += n + 1;
            written += take;
        } else if (n != -128) {
            if (pos >= end)
                return false;
            const qint64 take = std::min<qint64>(1 - n, outSize - written);
            std::memset(out + written, in[pos++], size_t(take));
            written += take;
        }
    }
    return true;
}

bool lzwDecode(const QByteArray& in, char* out, qint64 outSize)
{
    constexpr int kClear = 256, kEnd = 257, kFirst = 258, kMax = 4096;
    // On the stack: a picture of a million one-pixel tiles calls this a million times.
    std::array<quint16, kMax> prefix, length;
    std::array<quint8, kMax> suffix, first;
    for (int i = 0; i < 256; ++i) {
        suffix[i] = first[i] = quint8(i);
        length[i] = 1;
    }
    const auto* data = reinterpret_cast<const quint8*>(in.constData());
    const qint64 size = in.size();
    qint64 bytePos = 0, written = 0;
    quint64 bits = 0; // the low `held` bits are the next ones, most significant first
    int held = 0, width = 9, next = kFirst, previous = -1;
    const auto readCode = [&]() -> int {
        while (held < width) {
            if (bytePos >= size)
                return -1;
            bits = (bits << 8) | data[bytePos++];
            held += 8;
        }
        held -= width;
        return int((bits >> held) & ((1u << width) - 1));
    };
    // Writes an entry's string backwards from its last byte; cut at the end of the output.
    const auto putString = [&](int code) {
        const qint64 n = length[code];
        for (qint64 i = n - 1, c = code; i >= 0; --i, c = prefix[size_t(c)])
            if (written + i < outSize)
                out[written + i] = char(suffix[size_t(c)]);
        written += n;
    };
    while (written < outSize) {
        const int code = readCode();
        if (code < 0 || code == kEnd)
            return false;
        if (code == kClear) {
            width = 9;
            next = kFirst;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code > 255)
                return false;
            putString(code);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= kMax))
            return false;
        const quint8 head = code < next ? first[size_t(code)] : first[size_t(previous)];
        if (next < kMax) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = head;
            first[size_t(next)] = first[size_t(previous)];
            length[size_t(next)] = quint16(std::min(length[size_t(previous)] + 1, 65535));
            ++next;
        }
        putString(code);
        previous = code;
        // TIFF widens the code one entry early: at 511, 1023 and 2047 entries.
        if (next >= (1 << width) - 1 && width < 12)
            ++width;
    }
    return true;
}

bool inflateZlib(const QByteArray& in, char* out, qint64 outSize)
{
#ifdef PELLISK_HAVE_ZLIB
    // The output is bounded by the chunk: inflate stops when it is full, whatever the stream
    // would go on to produce.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = uInt(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    qint64 remaining = outSize;
    int result = Z_OK;
    while (remaining > 0 && result == Z_OK) {
        const uInt step = uInt(std::min<qint64>(remaining, 1 << 30));
        stream.avail_out = step;
        result = inflate(&stream, Z_SYNC_FLUSH);
        remaining -= step - stream.avail_out;
        if (result == Z_BUF_ERROR && stream.avail_out == 0)
            result = Z_OK;
    }
    inflateEnd(&stream);
    return remaining == 0;
#else
    // Without zlib's own interface, qUncompress takes the expected size as a 4-byte prefix.
    if (outSize > 0x7FFFFFFF)
        return false;
    QByteArray prefixed(4, '\0');
    qToBigEndian<quint32>(quint32(outSize), prefixed.data());
    const QByteArray result = qUncompress(prefixed + in);
    if (result.size() < outSize)
        return false;
    std::memcpy(out, result.constData(), size_t(outSize));
    return true;
#endif
}

} // namespace picture
