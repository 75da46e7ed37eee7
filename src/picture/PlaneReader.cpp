#include "picture/PlaneReader.h"

#include "picture/AvailableMemory.h"
#include "picture/FileSource.h"
#include "picture/PictureIntake.h"

#include <QSysInfo>
#include <bit>
#include <cmath>
#include <type_traits>
#include <vector>

namespace picture {

namespace {

// Magnitudes of complex samples (a Fourier transform), as one plane of floating point.
template <typename T>
QImage complexMagnitude(const char* p, int width, int height, bool littleEndian)
{
    using Bits = std::conditional_t<sizeof(T) == 2, quint16,
                                    std::conditional_t<sizeof(T) == 4, quint32, quint64>>;
    using Out = std::conditional_t<std::is_floating_point_v<T> && sizeof(T) == 8, double, float>;
    const qint64 pixels = qint64(width) * height;
    std::vector<Out> magnitude(size_t(pixels), Out(0));
    for (qint64 i = 0; i < pixels; ++i) {
        const T re = std::bit_cast<T>(fromData<Bits>(p + 2 * sizeof(T) * i, littleEndian));
        const T im =
            std::bit_cast<T>(fromData<Bits>(p + 2 * sizeof(T) * i + sizeof(T), littleEndian));
        magnitude[size_t(i)] = std::hypot(Out(re), Out(im));
    }
    const SampleType type = sizeof(Out) == 4 ? SampleType::Float32 : SampleType::Float64;
    return stretchedGrey(reinterpret_cast<const char*>(magnitude.data()),
                         qint64(width) * sizeof(Out), width, height, type,
                         QSysInfo::ByteOrder == QSysInfo::BigEndian);
}

// The top byte of a colour word is not shown: DM leaves it unused in packed RGB, and a picture
// to measure on is shown opaque.
QImage rgbPlane(const char* p, int width, int height, bool littleEndian)
{
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x, p += 4)
            row[x] = 0xFF000000u | (fromData<quint32>(p, littleEndian) & 0xFFFFFFu);
    }
    return out;
}

QImage complexPlane(const char* p, SampleType part, int width, int height, bool little)
{
    switch (part) {
    case SampleType::Int16:
        return complexMagnitude<qint16>(p, width, height, little);
    case SampleType::Float32:
        return complexMagnitude<float>(p, width, height, little);
    case SampleType::Float64:
        return complexMagnitude<double>(p, width, height, little);
    default:
        return {};
    }
}

} // namespace

LoadedPicture refusedPicture(const QString& why)
{
    LoadedPicture p;
    p.error = why;
    return p;
}

QString layoutProblem(const PlaneLayout& l, qint64 fileSize, int plane)
{
    if (l.width <= 0 || l.height <= 0 || l.depth <= 0)
        return QStringLiteral("the %1 picture declares an empty size").arg(l.kind);
    if (l.width > kMaxPictureSide || l.height > kMaxPictureSide ||
        l.width * l.height > kMaxPicturePixels)
        return QStringLiteral("declared size %1 x %2 is too large").arg(l.width).arg(l.height);
    if (plane < 0 || plane >= l.depth)
        return QStringLiteral("the %1 picture has no plane %2").arg(l.kind).arg(plane + 1);
    const qint64 planeBytes = l.width * l.height * l.form.bytes;
    const qint64 stride = l.stride > 0 ? l.stride : planeBytes;
    // Every plane must be in the file, not only the one shown: a stack that claims more planes
    // than its file holds is broken, and saying it has them would be wrong.
    if (l.offset < 0 || l.offset > fileSize || planeBytes > fileSize - l.offset ||
        (l.depth - 1) > (fileSize - l.offset - planeBytes) / stride)
        return QStringLiteral("the file of %1 bytes cannot hold the %2 x %3 x %4 picture it "
                              "declares at byte %5")
            .arg(fileSize)
            .arg(l.width)
            .arg(l.height)
            .arg(l.depth)
            .arg(l.offset);
    return {};
}

QImage decodePlane(const char* data, const SampleForm& form, int width, int height, bool bigEndian)
{
    switch (form.pixels) {
    case PixelKind::Grey:
        return stretchedGrey(data, qint64(width) * form.bytes, width, height, form.sample,
                             bigEndian);
    case PixelKind::Complex:
        return complexPlane(data, form.sample, width, height, !bigEndian);
    case PixelKind::Rgb:
        return rgbPlane(data, width, height, !bigEndian);
    }
    return {};
}

LoadedPicture readPlane(FileSource& source, const PlaneLayout& l, int plane)
{
    const qint64 planeBytes = l.width * l.height * l.form.bytes;
    const qint64 stride = l.stride > 0 ? l.stride : planeBytes;
    // The plane as read, its display form and, for complex samples, their magnitudes: refused
    // with the reason when this machine cannot hold them now, rather than failing part way.
    const qint64 pixels = l.width * l.height;
    const qint64 display = pixels * (l.form.pixels == PixelKind::Rgb ? 4 : 1);
    const qint64 working = l.form.pixels == PixelKind::Complex ? pixels * 8 : 0;
    if (!fitsInMemory(planeBytes + display + working, availableMemory())) {
        LoadedPicture r = refusedPicture(QStringLiteral("a %1 x %2 picture takes %3 MB to read")
                                             .arg(l.width)
                                             .arg(l.height)
                                             .arg((planeBytes + display + working) >> 20));
        r.lacksMemory = true;
        return r;
    }
    QByteArray bytes(planeBytes, Qt::Uninitialized);
    if (bytes.size() != planeBytes)
        return refusedPicture(
            QStringLiteral("no memory for a %1 x %2 picture").arg(l.width).arg(l.height));
    if (!source.readExact(l.offset + plane * stride, planeBytes, bytes.data()))
        return refusedPicture(QStringLiteral("the %1 picture data cannot be read").arg(l.kind));
    LoadedPicture loaded;
    if (l.bottomUp && l.form.pixels == PixelKind::Grey) {
        // Read from the last row up: the flip costs nothing.
        const qint64 rowBytes = l.width * l.form.bytes;
        loaded.image = stretchedGrey(bytes.constData() + (l.height - 1) * rowBytes, -rowBytes,
                                     int(l.width), int(l.height), l.form.sample, l.bigEndian);
    } else {
        loaded.image =
            decodePlane(bytes.constData(), l.form, int(l.width), int(l.height), l.bigEndian);
        if (l.bottomUp)
            loaded.image = std::move(loaded.image).mirrored(false, true);
    }
    if (loaded.image.isNull())
        return refusedPicture(
            QStringLiteral("no memory for a %1 x %2 picture").arg(l.width).arg(l.height));
    loaded.planes = int(l.depth);
    loaded.plane = plane;
    return loaded;
}

void applyCalibration(LoadedPicture& loaded, const Calibration& c)
{
    loaded.calibrationProblem = calibrationProblem(c);
    loaded.calibration = usable(c);
}

} // namespace picture
