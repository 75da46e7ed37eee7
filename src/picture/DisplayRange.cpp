#include "picture/DisplayRange.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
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

} // namespace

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
