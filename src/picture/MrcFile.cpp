#include "picture/MrcFile.h"

#include "picture/FileSource.h"
#include "picture/PlaneReader.h"

#include <QIODevice>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace picture {

namespace {

constexpr qint32 kImodStamp = 1146047817;

// The header words this reader uses.
struct MrcHeader {
    bool little = true;
    qint32 nx = 0, ny = 0, nz = 0, mode = 0;
    qint32 mx = 0, my = 0;
    float cellX = 0, cellY = 0;
    qint32 extendedBytes = 0; // nsymbt
    qint32 imodStamp = 0, imodFlags = 0, version = 0;
};

std::optional<SampleForm> modeForm(const MrcHeader& h)
{
    switch (h.mode) {
    case 0: {
        const bool signedBytes =
            h.imodStamp == kImodStamp ? (h.imodFlags & 1) != 0 : h.version >= 20140;
        return SampleForm{PixelKind::Grey, signedBytes ? SampleType::Int8 : SampleType::UInt8, 1};
    }
    case 1:
        return SampleForm{PixelKind::Grey, SampleType::Int16, 2};
    case 2:
        return SampleForm{PixelKind::Grey, SampleType::Float32, 4};
    case 3:
        return SampleForm{PixelKind::Complex, SampleType::Int16, 4};
    case 4:
        return SampleForm{PixelKind::Complex, SampleType::Float32, 8};
    case 6:
        return SampleForm{PixelKind::Grey, SampleType::UInt16, 2};
    case 12:
        return SampleForm{PixelKind::Grey, SampleType::Float16, 2};
    }
    return std::nullopt;
}

qint32 word(const QByteArray& head, int at, bool little)
{
    return fromData<qint32>(head.constData() + at, little);
}

float real(const QByteArray& head, int at, bool little)
{
    return std::bit_cast<float>(fromData<quint32>(head.constData() + at, little));
}

MrcHeader headerIn(const QByteArray& head, bool little)
{
    MrcHeader h;
    h.little = little;
    h.nx = word(head, 0, little);
    h.ny = word(head, 4, little);
    h.nz = word(head, 8, little);
    h.mode = word(head, 12, little);
    h.mx = word(head, 28, little);
    h.my = word(head, 32, little);
    h.cellX = real(head, 40, little);
    h.cellY = real(head, 44, little);
    h.extendedBytes = word(head, 92, little);
    h.version = word(head, 108, little);
    h.imodStamp = word(head, 152, little);
    h.imodFlags = word(head, 156, little);
    return h;
}

// Header words that can belong to an MRC file; a mode this reader lacks is still MRC, and is
// refused with its number.
bool sane(const MrcHeader& h)
{
    return h.mode >= 0 && h.mode <= 255 && h.nx > 0 && h.ny > 0 && h.nz > 0 && h.extendedBytes >= 0;
}

// The header in the byte order its stamp names, or the order in which it makes sense.
std::optional<MrcHeader> readHeader(const QByteArray& head)
{
    if (head.size() < 224 || std::memcmp(head.constData() + 208, "MAP ", 4) != 0)
        return std::nullopt;
    const auto s0 = quint8(head[212]), s1 = quint8(head[213]);
    if (s0 == 0x44 && (s1 == 0x44 || s1 == 0x41))
        return headerIn(head, true);
    if (s0 == 0x11 && s1 == 0x11)
        return headerIn(head, false);
    for (const bool little : {true, false}) {
        const MrcHeader h = headerIn(head, little);
        if (sane(h))
            return h;
    }
    return headerIn(head, true);
}

PlaneLayout layoutOf(const MrcHeader& h)
{
    PlaneLayout l;
    l.kind = QStringLiteral("MRC");
    l.width = h.nx;
    l.height = h.ny;
    l.depth = h.nz;
    l.offset = kMrcHeaderBytes + h.extendedBytes;
    l.form = modeForm(h).value_or(SampleForm{});
    l.bigEndian = !h.little;
    // The first row stored is y = 0, at the bottom: shown as the camera saw it, and as the
    // programs that write MRC show it.
    l.bottomUp = true;
    return l;
}

// cella / mx in Å, or nothing where the header carries no real calibration.
void calibrate(LoadedPicture& loaded, const MrcHeader& h)
{
    if (h.mx <= 0 || h.my <= 0 || h.cellX == 0 || h.cellY == 0)
        return;
    if (h.cellX == float(h.mx) && h.cellY == float(h.my))
        return; // a pixel of exactly 1 Å: the writer's placeholder
    Calibration c;
    c.exponent = -10;
    c.pixelWidth = double(h.cellX) / h.mx;
    c.pixelHeight = double(h.cellY) / h.my;
    c.source = QStringLiteral("MRC cell");
    applyCalibration(loaded, c);
}

} // namespace

bool isMrcHead(const QByteArray& head, qint64 fileSize)
{
    const auto h = readHeader(head);
    if (!h || !sane(*h))
        return false;
    return fileSize < 0 || kMrcHeaderBytes + h->extendedBytes <= fileSize;
}

LoadedPicture loadMrcPicture(QIODevice& device, int plane)
{
    FileSource source(device);
    QByteArray head;
    if (!source.read(0, kMrcHeaderBytes, head))
        return refusedPicture(QStringLiteral("the MRC header is cut short"));
    const auto h = readHeader(head);
    if (!h)
        return refusedPicture(QStringLiteral("not an MRC file"));
    if (!modeForm(*h))
        return refusedPicture(QStringLiteral("MRC mode %1 is not supported").arg(h->mode));
    if (h->extendedBytes < 0)
        return refusedPicture(
            QStringLiteral("the MRC extended header declares %1 bytes").arg(h->extendedBytes));
    const PlaneLayout layout = layoutOf(*h);
    if (const QString problem = layoutProblem(layout, source.size(), plane); !problem.isEmpty())
        return refusedPicture(problem);
    LoadedPicture loaded = readPlane(source, layout, plane);
    if (loaded.ok())
        calibrate(loaded, *h);
    return loaded;
}

} // namespace picture
