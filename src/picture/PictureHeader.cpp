#include "picture/PictureHeader.h"

#include "picture/DmFile.h"
#include "picture/EmdFile.h"
#include "picture/PictureFile.h"

#include <QIODevice>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace picture {

namespace {

QByteArray readAt(QIODevice& device, qint64 pos, qint64 count)
{
    if (pos < 0 || count < 0 || pos > device.size() || !device.seek(pos))
        return {};
    return device.read(count);
}

quint16 be16(const QByteArray& b, int at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 be32(const QByteArray& b, int at) { return qFromBigEndian<quint32>(b.constData() + at); }
quint16 le16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 le32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint8 u8(const QByteArray& b, int at) { return quint8(b.at(at)); }

qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

PictureHeader refused(const QString& why)
{
    PictureHeader h;
    h.error = why;
    return h;
}

// Refused as soon as it is read, so that no bound below can overflow.
bool sideTooLarge(qint64 width, qint64 height)
{
    return width > kMaxPictureSide || height > kMaxPictureSide;
}

PictureHeader refusedSize(qint64 width, qint64 height)
{
    return refused(QStringLiteral("declared size %1 x %2 is too large").arg(width).arg(height));
}

// Serves small reads from a window of the file: a JPEG's marker walk reads four bytes at a time
// and a hostile file may hold a quarter of a million empty segments; a run-length walk reads
// two at a time through a file of any size.
class WindowedReader {
  public:
    static constexpr qint64 kWindow = 64 * 1024;
    explicit WindowedReader(QIODevice& device) : m_device(device) {}
    // The `count` bytes at `pos`, fewer where the file ends; valid until the next call.
    QByteArrayView view(qint64 pos, qint64 count)
    {
        if (pos < m_start || pos + count > m_start + m_window.size()) {
            m_start = pos;
            m_window = readAt(m_device, pos, std::max(count, kWindow));
        }
        const qint64 at = pos - m_start;
        if (at >= m_window.size())
            return {};
        return {m_window.constData() + at, std::min<qint64>(count, m_window.size() - at)};
    }
    QByteArray read(qint64 pos, qint64 count) { return view(pos, count).toByteArray(); }
    // Where the next `byte` at or after `pos` is; -1 when the file has none.
    qint64 find(qint64 pos, char byte)
    {
        while (true) {
            const QByteArrayView v = view(pos, kWindow);
            if (v.isEmpty())
                return -1;
            if (const void* at = std::memchr(v.data(), byte, size_t(v.size())))
                return pos + (static_cast<const char*>(at) - v.data());
            pos += v.size();
        }
    }

  private:
    QIODevice& m_device;
    qint64 m_start = 0;
    QByteArray m_window;
};

// ---- JPEG ----

// Searches backwards for an end-of-image marker after `from`. Inside entropy-coded data every
// 0xFF byte is followed by a stuffed zero, so 0xFF 0xD9 there can only be the real marker; bytes
// after it (camera trailers, appended data) are harmless.
bool jpegEndsAfter(QIODevice& device, qint64 from)
{
    constexpr qint64 kChunk = 1 << 20;
    qint64 end = device.size();
    while (end > from) {
        const qint64 start = std::max(from, end - kChunk);
        const QByteArray chunk = readAt(device, start, end - start + (end < device.size() ? 1 : 0));
        if (chunk.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) >= 0)
            return true;
        end = start;
    }
    return false;
}

PictureHeader readJpeg(QIODevice& device)
{
    const qint64 size = device.size();
    qint64 pos = 2;
    PictureHeader h;
    bool frame = false, progressive = false;
    qint64 blocks = 0;
    WindowedReader reader(device);
    while (true) {
        const QByteArray m = reader.read(pos, 4);
        if (!m.isEmpty() && u8(m, 0) != 0xFF) {
            // Bytes between segments that start no marker: libjpeg skips them with a warning
            // ("extraneous bytes before marker") and decodes the picture; cameras write such files.
            pos = reader.find(pos, '\xFF');
            if (pos < 0)
                return refused(QStringLiteral("the JPEG markers end before the picture data"));
            continue;
        }
        if (m.size() < 2)
            return refused(QStringLiteral("the JPEG markers end before the picture data"));
        const quint8 marker = u8(m, 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x00) { // a stuffed zero outside the data: skipped as stray bytes are
            pos += 2;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || m.size() < 4)
            return refused(QStringLiteral("the JPEG ends before its picture data"));
        const int length = be16(m, 2);
        if (length < 2)
            return refused(QStringLiteral("a JPEG segment has an impossible length"));
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (frame)
                return refused(QStringLiteral("the JPEG declares two frames"));
            // Baseline, extended sequential and progressive Huffman coding only: arithmetic,
            // lossless and hierarchical JPEGs are not what cameras write, and arithmetic coding
            // would defeat the data bound below.
            if (marker > 0xC2)
                return refused(QStringLiteral("JPEG coding 0x%1 is not supported")
                                   .arg(marker, 2, 16, QLatin1Char('0')));
            const QByteArray f = readAt(device, pos + 4, length - 2);
            if (f.size() < 6 || f.size() != length - 2)
                return refused(QStringLiteral("the JPEG frame header is cut short"));
            const int components = u8(f, 5);
            if (u8(f, 0) != 8)
                return refused(
                    QStringLiteral("JPEG samples of %1 bits are not supported").arg(u8(f, 0)));
            if (components != 1 && components != 3 && components != 4)
                return refused(QStringLiteral("a JPEG with %1 components").arg(components));
            if (f.size() < 6 + 3 * components)
                return refused(QStringLiteral("the JPEG frame header is cut short"));
            h.height = be16(f, 1);
            h.width = be16(f, 3);
            if (h.width == 0 || h.height == 0)
                return refused(QStringLiteral("the JPEG declares an empty picture"));
            if (sideTooLarge(h.width, h.height))
                return refusedSize(h.width, h.height);
            int hMax = 1, vMax = 1;
            for (int c = 0; c < components; ++c) {
                const int hs = u8(f, 7 + 3 * c) >> 4, vs = u8(f, 7 + 3 * c) & 15;
                if (hs < 1 || hs > 4 || vs < 1 || vs > 4)
                    return refused(QStringLiteral("a JPEG component has impossible sampling"));
                hMax = std::max(hMax, hs);
                vMax = std::max(vMax, vs);
            }
            for (int c = 0; c < components; ++c) {
                const int hs = u8(f, 7 + 3 * c) >> 4, vs = u8(f, 7 + 3 * c) & 15;
                blocks += ceilDiv(ceilDiv(h.width * hs, hMax), 8) *
                          ceilDiv(ceilDiv(h.height * vs, vMax), 8);
            }
            h.channels = components == 1 ? 1 : 4;
            progressive = marker == 0xC2;
            frame = true;
        }
        if (marker == 0xDA) {
            if (!frame)
                return refused(QStringLiteral("the JPEG scan comes before its frame"));
            // Huffman coding spends at least one bit on every block of every component.
            h.minimumBytes = pos + blocks / 8;
            // A progressive decoder keeps every coefficient (64 of 2 bytes a block) until the end.
            h.workingBytes = progressive ? blocks * 128 : 0;
            if (h.minimumBytes <= size && !jpegEndsAfter(device, pos + 2 + length))
                return refused(QStringLiteral("the JPEG data is truncated: no end marker"));
            return h;
        }
        pos += 2 + length;
    }
}

// ---- BMP ----

struct RleWalk {
    QString error;
    qint64 indexZeroFrom = -1; // see PictureHeader
};

// Walks run-length coded rows from `pos` without decoding them. Every pixel needs data of its
// own, or must come after the end-of-bitmap code, which makes the rest index 0: the decoder
// leaves pixels that a short stream, a short row or a delta skipped undefined.
RleWalk walkRle(QIODevice& device, qint64 pos, qint64 width, qint64 height, bool fourBits)
{
    const auto truncated = [] {
        return RleWalk{QStringLiteral("the BMP run-length data is truncated")};
    };
    WindowedReader reader(device);
    const qint64 end = device.size();
    qint64 x = 0, y = 0, supplied = 0, defined = width * height;
    const auto supply = [&](qint64 n) {
        supplied += std::clamp<qint64>(width - x, 0, n);
        x += n;
    };
    while (y < height) {
        const QByteArrayView pair = reader.view(pos, 2);
        if (pair.size() < 2)
            return truncated();
        const quint8 count = quint8(pair[0]), code = quint8(pair[1]);
        pos += 2;
        if (count > 0) {
            supply(count);
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            defined = y * width + std::min(x, width);
            break;
        } else if (code == 2) {
            const QByteArrayView delta = reader.view(pos, 2);
            if (delta.size() < 2)
                return truncated();
            x += quint8(delta[0]);
            y += quint8(delta[1]);
            pos += 2;
        } else {
            const qint64 bytes = fourBits ? (code + 1) / 2 : code;
            if (pos + bytes > end)
                return truncated();
            supply(code);
            pos += bytes + (bytes & 1);
        }
    }
    if (supplied < defined)
        return {QStringLiteral("the BMP run-length data leaves pixels undefined")};
    return {{}, defined < width * height ? defined : -1};
}

PictureHeader readBmp(QIODevice& device)
{
    const QByteArray b = readAt(device, 0, 54);
    if (b.size() < 26)
        return refused(QStringLiteral("the BMP header is cut short"));
    const qint64 size = device.size();
    const quint32 offset = le32(b, 10);
    const quint32 infoSize = le32(b, 14);
    PictureHeader h;
    int bits = 0;
    quint32 compression = 0, colours = 0;
    int paletteEntry = 4;
    if (infoSize == 12) { // OS/2 core header
        h.width = le16(b, 18);
        h.height = le16(b, 20);
        bits = le16(b, 24);
        paletteEntry = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
               infoSize == 108 || infoSize == 124) {
        // 64 bytes: OS/2 2.x, the Windows fields followed by fields of its own.
        if (b.size() < 54)
            return refused(QStringLiteral("the BMP header is cut short"));
        h.width = std::abs(qint64(qint32(le32(b, 18))));
        h.height = std::abs(qint64(qint32(le32(b, 22))));
        h.topDown = qint32(le32(b, 22)) < 0;
        bits = le16(b, 28);
        compression = le32(b, 30);
        colours = le32(b, 46);
    } else {
        return refused(QStringLiteral("BMP header of %1 bytes is not supported").arg(infoSize));
    }
    if (h.width == 0 || h.height == 0)
        return refused(QStringLiteral("the BMP declares an empty picture"));
    if (sideTooLarge(h.width, h.height))
        return refusedSize(h.width, h.height);
    const bool rle8 = compression == 1, rle4 = compression == 2;
    // OS/2 2.x gives codings 3 and 4 to Huffman and 24-bit runs, which Qt would take for bit
    // fields.
    const bool bitFields = compression == 3 && infoSize != 64;
    const bool sound =
        (compression == 0 &&
         (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (rle8 && bits == 8) || (rle4 && bits == 4) || (bitFields && (bits == 16 || bits == 32));
    if (!sound)
        return refused(
            QStringLiteral("BMP coding %1 at %2 bits is not supported").arg(compression).arg(bits));
    qint64 palette = 0;
    if (bits <= 8) {
        const qint64 entries = colours ? colours : (1 << bits);
        if (entries > 256)
            return refused(QStringLiteral("the BMP palette has %1 entries").arg(entries));
        palette = entries * paletteEntry;
        h.converted = true; // decoded as indexed, shown as colour
    }
    const qint64 masks = compression == 3 && infoSize == 40 ? 12 : 0;
    const qint64 dataStart = std::max<qint64>(offset, 14 + infoSize + masks + palette);
    h.channels = 4;
    if (rle8 || rle4) {
        // The end-of-bitmap code alone is a whole picture of index 0: whether the data defines
        // every pixel is for the walk to say, and it reads no further than the file goes.
        h.minimumBytes = dataStart + 2;
        if (h.minimumBytes <= size) {
            const RleWalk walk = walkRle(device, dataStart, h.width, h.height, rle4);
            if (!walk.error.isEmpty())
                return refused(walk.error);
            h.indexZeroFrom = walk.indexZeroFrom;
        }
        return h;
    }
    const qint64 rowBytes = ceilDiv(h.width * bits, 32) * 4;
    h.minimumBytes = dataStart + rowBytes * h.height;
    return h;
}

// ---- PNG ----

PictureHeader readPng(QIODevice& device)
{
    const QByteArray b = readAt(device, 8, 25);
    if (b.size() < 25 || b.mid(4, 4) != "IHDR" || be32(b, 0) != 13)
        return refused(QStringLiteral("the PNG does not start with its header chunk"));
    PictureHeader h;
    const quint32 w = be32(b, 8), ht = be32(b, 12);
    if (w == 0 || ht == 0 || w > 0x7FFFFFFFu || ht > 0x7FFFFFFFu)
        return refused(QStringLiteral("the PNG declares an impossible size"));
    h.width = w;
    h.height = ht;
    if (sideTooLarge(h.width, h.height))
        return refusedSize(h.width, h.height);
    const int depth = u8(b, 16), colour = u8(b, 17);
    const int samples = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    h.channels = colour == 0 ? 1 : 4;
    h.bytesPerChannel = depth == 16 ? 2 : 1;
    h.converted = depth != 8 || colour == 3;
    // Deflate never packs more than 1032 bytes into one.
    const qint64 raw = h.height * (1 + ceilDiv(h.width * samples * depth, 8));
    h.minimumBytes = 8 + 25 + raw / 1032 + 12;
    return h;
}

// ---- TIFF ----

PictureHeader readTiff(QIODevice& device)
{
    const QByteArray head = readAt(device, 0, 8);
    if (head.size() < 8)
        return refused(QStringLiteral("the TIFF header is cut short"));
    const bool little = head.startsWith("II");
    const auto get16 = [little](const QByteArray& b, int at) {
        return little ? le16(b, at) : be16(b, at);
    };
    const auto get32 = [little](const QByteArray& b, int at) {
        return little ? le32(b, at) : be32(b, at);
    };
    if (get16(head, 2) != 42)
        return refused(QStringLiteral("only classic TIFF is supported"));
    const qint64 ifd = get32(head, 4);
    const QByteArray countBytes = readAt(device, ifd, 2);
    if (countBytes.size() < 2)
        return refused(QStringLiteral("the TIFF directory lies outside the file"));
    const int entries = get16(countBytes, 0);
    const QByteArray dir = readAt(device, ifd + 2, qint64(entries) * 12);
    if (entries == 0 || dir.size() < entries * 12)
        return refused(QStringLiteral("the TIFF directory is cut short"));
    qint64 bitsPerSample = 1, samples = 1, compression = 1, sampleFormat = 1, photometric = -1;
    PictureHeader h;
    for (int i = 0; i < entries; ++i) {
        const int at = i * 12;
        const int tag = get16(dir, at), type = get16(dir, at + 2);
        const quint32 count = get32(dir, at + 4);
        // A value that fits in four bytes sits in the entry itself: the first one is all we need.
        qint64 value = type == 3 ? get16(dir, at + 8) : get32(dir, at + 8);
        if (type == 3 && count > 2) {
            const QByteArray v = readAt(device, get32(dir, at + 8), 2);
            value = v.size() == 2 ? get16(v, 0) : 0;
        }
        if (type != 3 && type != 4)
            continue;
        switch (tag) {
        case 256:
            h.width = value;
            break;
        case 257:
            h.height = value;
            break;
        case 258:
            bitsPerSample = value;
            break;
        case 259:
            compression = value;
            break;
        case 262:
            photometric = value;
            break;
        case 277:
            samples = value;
            break;
        case 339:
            sampleFormat = value;
            break;
        default:
            break;
        }
    }
    if (h.width == 0 || h.height == 0)
        return refused(QStringLiteral("the TIFF declares an empty picture"));
    if (sideTooLarge(h.width, h.height))
        return refusedSize(h.width, h.height);
    if (samples < 1 || samples > 8 || bitsPerSample < 1 || bitsPerSample > 64)
        return refused(QStringLiteral("TIFF samples of this shape are not supported"));
    // The codings microscope and camera software write; each with the most it can pack into a
    // byte (LZW's 4096-entry table, deflate's 1032, PackBits' 128 in 2, one bit an 8 x 8 block).
    qint64 ratio = 0;
    switch (compression) {
    case 1:
        ratio = 1;
        break;
    case 5:
        ratio = 1400;
        break;
    case 7:
        ratio = 512;
        break;
    case 8:
    case 32946:
        ratio = 1032;
        break;
    case 32773:
        ratio = 64;
        break;
    default:
        return refused(QStringLiteral("TIFF compression %1 is not supported").arg(compression));
    }
    const bool grey = samples == 1 && (photometric == 0 || photometric == 1);
    h.channels = grey ? 1 : 4;
    // 32 and 64-bit grey samples are decoded by this program at their own width.
    h.bytesPerChannel = int(std::max<qint64>(sampleFormat == 3 ? 4 : 1, (bitsPerSample + 7) / 8));
    h.converted = bitsPerSample != 8 || !grey;
    const qint64 raw = h.height * ceilDiv(h.width * samples * bitsPerSample, 8);
    h.minimumBytes = 8 + raw / ratio;
    return h;
}

// ---- WebP ----

PictureHeader readWebP(QIODevice& device)
{
    const QByteArray b = readAt(device, 0, 30);
    if (b.size() < 30)
        return refused(QStringLiteral("the WebP header is cut short"));
    PictureHeader h;
    const QByteArray chunk = b.mid(12, 4);
    if (chunk == "VP8 ") {
        if (b.mid(23, 3) != QByteArray("\x9D\x01\x2A", 3))
            return refused(QStringLiteral("the WebP frame has no start code"));
        h.width = le16(b, 26) & 0x3FFF;
        h.height = le16(b, 28) & 0x3FFF;
    } else if (chunk == "VP8L") {
        if (u8(b, 20) != 0x2F)
            return refused(QStringLiteral("the lossless WebP has no signature"));
        const quint32 bits = le32(b, 21);
        h.width = (bits & 0x3FFF) + 1;
        h.height = ((bits >> 14) & 0x3FFF) + 1;
    } else if (chunk == "VP8X") {
        h.width = (le32(b, 24) & 0xFFFFFF) + 1;
        h.height = (le32(b, 27) & 0xFFFFFF) + 1;
    } else {
        return refused(QStringLiteral("unknown WebP chunk"));
    }
    if (h.width == 0 || h.height == 0)
        return refused(QStringLiteral("the WebP declares an empty picture"));
    if (sideTooLarge(h.width, h.height))
        return refusedSize(h.width, h.height);
    h.channels = 4;
    h.minimumBytes = 30;
    return h;
}

} // namespace

bool blankAfterEndOfBitmap(QImage& decoded, const PictureHeader& header)
{
    if (header.indexZeroFrom < 0)
        return true;
    const qint64 w = header.width, h = header.height;
    if (decoded.format() != QImage::Format_Indexed8 || decoded.width() != w ||
        decoded.height() != h)
        return false;
    for (qint64 row = header.indexZeroFrom / w; row < h; ++row) {
        const qint64 x = row == header.indexZeroFrom / w ? header.indexZeroFrom % w : 0;
        uchar* line = decoded.scanLine(int(header.topDown ? row : h - 1 - row));
        std::memset(line + x, 0, size_t(w - x));
    }
    return true;
}

qint64 PictureHeader::decodeBytes() const
{
    const qint64 pixels = width * height;
    const qint64 decoded = pixels * channels * bytesPerChannel;
    const qint64 shown = converted ? pixels * channels : 0;
    return decoded + shown + workingBytes;
}

PictureFormat formatFromContent(const QByteArray& head)
{
    // The start-of-image marker alone, as libjpeg and Qt ask: stray bytes may follow it.
    if (head.startsWith("\xFF\xD8"))
        return PictureFormat::Jpeg;
    if (head.startsWith("BM"))
        return PictureFormat::Bmp;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return PictureFormat::Tiff;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return PictureFormat::WebP;
    if (isDmHead(head))
        return PictureFormat::Dm;
    if (isHdf5Head(head))
        return PictureFormat::Emd;
    return PictureFormat::Unknown;
}

QByteArray qtFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return "jpeg";
    case PictureFormat::Bmp:
        return "bmp";
    case PictureFormat::Png:
        return "png";
    case PictureFormat::Tiff:
        return "tiff";
    case PictureFormat::WebP:
        return "webp";
    case PictureFormat::Dm:
    case PictureFormat::Emd:
    case PictureFormat::Unknown:
        break;
    }
    return {};
}

PictureHeader readPictureHeader(PictureFormat format, QIODevice& device)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return readJpeg(device);
    case PictureFormat::Bmp:
        return readBmp(device);
    case PictureFormat::Png:
        return readPng(device);
    case PictureFormat::Tiff:
        return readTiff(device);
    case PictureFormat::WebP:
        return readWebP(device);
    case PictureFormat::Dm:  // read whole by loadDmPicture
    case PictureFormat::Emd: // read by loadEmdPicture, through HDF5
    case PictureFormat::Unknown:
        break;
    }
    return refused(QStringLiteral("not a JPEG, BMP, PNG, TIFF or WebP picture"));
}

} // namespace picture
