#include "picture/DisplayRange.h"

#include <QFloat16>
#include <QSysInfo>
#include <QtEndian>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace picture {

namespace {

// Maps every 16-bit value between `low` and `high` onto 0..255, rounding to the nearest.
std::vector<uchar> stretchTable(quint16 low, quint16 high)
{
    std::vector<uchar> table(65536, 0);
    const double span = double(high) - double(low);
    for (int v = 0; v < 65536; ++v) {
        const double t = (double(std::clamp<int>(v, low, high)) - low) * 255.0 / span;
        table[v] = uchar(std::lround(t));
    }
    return table;
}

QImage stretchGrey16(const QImage& image)
{
    quint16 low = 65535, high = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint16*>(image.constScanLine(y));
        const auto [lo, hi] = std::minmax_element(row, row + image.width());
        low = std::min(low, *lo);
        high = std::max(high, *hi);
    }
    if (high <= low) // one grey level: nothing to stretch
        return image.convertToFormat(QImage::Format_Grayscale8);
    const std::vector<uchar> table = stretchTable(low, high);
    QImage out(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const quint16*>(image.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            o[x] = table[in[x]];
    }
    return out;
}

QImage stretchRgb64(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA64);
    quint16 low = 65535, high = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint16 c[] = {row[x].red(), row[x].green(), row[x].blue()};
            low = std::min({low, c[0], c[1], c[2]});
            high = std::max({high, c[0], c[1], c[2]});
        }
    }
    const bool alpha = source.hasAlphaChannel();
    if (high <= low)
        return image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                           : QImage::Format_RGB32);
    const std::vector<uchar> table = stretchTable(low, high);
    QImage out(image.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            o[x] = qRgba(table[in[x].red()], table[in[x].green()], table[in[x].blue()],
                         alpha ? in[x].alpha8() : 255);
    }
    return alpha ? out.convertToFormat(QImage::Format_ARGB32_Premultiplied) : out;
}

QImage stretchFloat(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA32FPx4);
    float low = INFINITY, high = -INFINITY;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const float*>(image.constScanLine(y));
        for (int i = 0; i < image.width() * 4; ++i) {
            if (i % 4 == 3 || !std::isfinite(row[i]))
                continue;
            low = std::min(low, row[i]);
            high = std::max(high, row[i]);
        }
    }
    const bool alpha = source.hasAlphaChannel();
    if (!(high > low))
        return image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                           : QImage::Format_RGB32);
    const double scale = 255.0 / (double(high) - double(low));
    const auto level = [&](float v) {
        if (std::isnan(v))
            return 0;
        return int(std::lround((double(std::clamp(v, low, high)) - low) * scale));
    };
    QImage out(image.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const float*>(image.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float* p = in + 4 * x;
            const float a = std::isfinite(p[3]) ? std::clamp(p[3], 0.0f, 1.0f) : 1.0f;
            o[x] = qRgba(level(p[0]), level(p[1]), level(p[2]),
                         alpha ? int(std::lround(a * 255)) : 255);
        }
    }
    return alpha ? out.convertToFormat(QImage::Format_ARGB32_Premultiplied) : out;
}

template <typename T> T sampleAt(const char* p, bool swap)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    if (swap) {
        if constexpr (sizeof(T) == 2)
            v = std::bit_cast<T>(qbswap(std::bit_cast<quint16>(v)));
        else if constexpr (sizeof(T) == 4)
            v = std::bit_cast<T>(qbswap(std::bit_cast<quint32>(v)));
        else if constexpr (sizeof(T) == 8)
            v = std::bit_cast<T>(qbswap(std::bit_cast<quint64>(v)));
    }
    return v;
}

template <typename T>
QImage stretchPlane(const char* data, qint64 bytesPerRow, int width, int height, bool swap)
{
    double low = INFINITY, high = -INFINITY;
    for (int y = 0; y < height; ++y) {
        const char* row = data + y * bytesPerRow;
        for (int x = 0; x < width; ++x) {
            const double v = double(sampleAt<T>(row + x * qint64(sizeof(T)), swap));
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    QImage out(width, height, QImage::Format_Grayscale8);
    if (out.isNull())
        return out;
    if (!(high > low)) { // one level, or nothing finite: flat black
        out.fill(0);
        return out;
    }
    const double scale = 255.0 / (high - low);
    for (int y = 0; y < height; ++y) {
        const char* row = data + y * bytesPerRow;
        uchar* o = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double v = double(sampleAt<T>(row + x * qint64(sizeof(T)), swap));
            o[x] = std::isnan(v) ? 0 : uchar(std::lround((std::clamp(v, low, high) - low) * scale));
        }
    }
    return out;
}

} // namespace

int sampleBytes(SampleType type)
{
    switch (type) {
    case SampleType::UInt8:
    case SampleType::Int8:
        return 1;
    case SampleType::UInt16:
    case SampleType::Int16:
    case SampleType::Float16:
        return 2;
    case SampleType::UInt32:
    case SampleType::Int32:
    case SampleType::Float32:
        return 4;
    case SampleType::Float64:
        return 8;
    }
    return 1;
}

QImage stretchedGrey(const char* data, qint64 bytesPerRow, int width, int height, SampleType type,
                     bool bigEndian)
{
    const bool swap = bigEndian != (QSysInfo::ByteOrder == QSysInfo::BigEndian);
    switch (type) {
    case SampleType::UInt8:
        return stretchPlane<quint8>(data, bytesPerRow, width, height, swap);
    case SampleType::Int8:
        return stretchPlane<qint8>(data, bytesPerRow, width, height, swap);
    case SampleType::UInt16:
        return stretchPlane<quint16>(data, bytesPerRow, width, height, swap);
    case SampleType::Int16:
        return stretchPlane<qint16>(data, bytesPerRow, width, height, swap);
    case SampleType::UInt32:
        return stretchPlane<quint32>(data, bytesPerRow, width, height, swap);
    case SampleType::Int32:
        return stretchPlane<qint32>(data, bytesPerRow, width, height, swap);
    case SampleType::Float16:
        return stretchPlane<qfloat16>(data, bytesPerRow, width, height, swap);
    case SampleType::Float32:
        return stretchPlane<float>(data, bytesPerRow, width, height, swap);
    case SampleType::Float64:
        return stretchPlane<double>(data, bytesPerRow, width, height, swap);
    }
    return {};
}

bool isDeepFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

QImage displayForm(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
        return image;
    case QImage::Format_Grayscale16:
        return stretchGrey16(image);
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return stretchRgb64(image);
    default:
        break;
    }
    if (isDeepFormat(image.format()))
        return stretchFloat(image);
    if (image.isGrayscale() && !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace picture
