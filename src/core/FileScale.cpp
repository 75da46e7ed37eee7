#include "core/FileScale.h"

#include "core/Twips.h"

#include <algorithm>
#include <cmath>

namespace FileScale {

namespace {

struct Unit {
    const char* name;
    int exponent;
};
constexpr Unit kUnits[] = {{"nm", -9}, {"um", -6}, {"mm", -3}};

double powerOfTen(int n)
{
    double p = 1;
    for (int i = 0; i < std::abs(n); ++i)
        p *= 10;
    return n >= 0 ? p : 1 / p;
}

// In `exponent` units; exact scaling by powers of ten up to 10^22.
double inUnit(double value, int from, int to)
{
    double p = 1;
    for (int i = 0; i < std::abs(from - to); ++i)
        p *= 10;
    return from >= to ? value * p : value / p;
}

// 1, 2 or 5 times a power of ten, the largest not above `limit`.
double roundBelow(double limit)
{
    const double decade = std::pow(10.0, std::floor(std::log10(limit)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * decade <= limit * (1 + 1e-12))
            return m * decade;
    return decade;
}

// Quarter twips: ends of at most 19 significant bits, which a zoom factor of k/4 (k up to 12)
// moves exactly in single precision.
constexpr double kQuantum = 0.25;

} // namespace

QString unitFor(double pixelSizeInMetres, int pictureWidth)
{
    const double bar = roundBelow(pixelSizeInMetres * pictureWidth / 5);
    int chosen = 0;
    for (int i = 0; i < 3; ++i)
        if (bar / powerOfTen(kUnits[i].exponent) >= 1 - 1e-9)
            chosen = i;
    // Two decimals in that unit must still resolve a pixel.
    while (chosen > 0 && pixelSizeInMetres / powerOfTen(kUnits[chosen].exponent) < 0.01)
        --chosen;
    return QLatin1String(kUnits[chosen].name);
}

Setting settingFor(double pixelSize, int exponent, int width, int height)
{
    Setting s;
    const double metres = inUnit(pixelSize, exponent, 0);
    s.unit = unitFor(metres, width);
    const int unitExponent =
        std::find_if(std::begin(kUnits), std::end(kUnits), [&s](const Unit& u) {
            return s.unit == QLatin1String(u.name);
        })->exponent;
    s.pixelSize = inUnit(pixelSize, exponent, unitExponent);

    const double twips = core::kTwipsPerPixel;
    const double margin = std::round(std::max(width, height) * 0.04) * twips;
    s.barLength = roundBelow(s.pixelSize * width / 5);
    const double perTwip = s.pixelSize / twips;
    const double wanted = s.barLength / perTwip;

    // Among extents within 2 % of the bar, the one whose true length lands closest to a
    // single-precision value: the ruler's length is stored in single precision, its extent is
    // exact, so their ratio then carries the file's pixel size almost to the last digit.
    const double centre = std::round(wanted / kQuantum);
    const double span = std::max(1.0, std::floor(wanted * 0.02 / kQuantum));
    double best = INFINITY;
    double bestExtent = centre * kQuantum;
    for (double k = std::max(1.0, centre - span); k <= centre + span; ++k) {
        const double extent = k * kQuantum;
        const double length = extent * perTwip;
        const double error = std::abs(double(float(length)) - length) / length;
        if (error < best) {
            best = error;
            bestExtent = extent;
        }
    }
    s.rulerLength = float(bestExtent * perTwip);
    s.x1 = float(margin);
    s.x2 = float(margin + bestExtent);
    s.y = float(std::round((height * twips - margin) / kQuantum) * kQuantum);
    return s;
}

} // namespace FileScale
