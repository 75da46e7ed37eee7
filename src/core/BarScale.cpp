#include "core/BarScale.h"

#include "core/LengthInput.h"
#include "core/NumberText.h"
#include "core/Twips.h"

#include <cmath>
#include <vector>

namespace BarScale {

namespace {

struct Unit {
    const char* name;
    int exponent;
};
constexpr Unit kUnits[] = {{"nm", -9}, {"um", -6}, {"mm", -3}};

// Exact scaling by powers of ten.
double inUnit(double value, int from, int to)
{
    double p = 1;
    for (int i = 0; i < std::abs(from - to); ++i)
        p *= 10;
    return from >= to ? value * p : value / p;
}

std::optional<QString> boxText(double value)
{
    // The text must give back the value: 1234.5 would be cut to 1234 by the box.
    const QString text = NumberText::general(float(value));
    if (text.size() > LengthInput::kTypedLimit ||
        std::abs(NumberText::numericPrefixValue(text) - value) > 1e-6 * value)
        return std::nullopt;
    return text;
}

} // namespace

Line lineFor(double left, double right, double y, int pictureSide)
{
    // A zoom step multiplies an end by k/4 (k up to 12) and divides it again: exact while the
    // end has at most 20 significant bits. The quantum is the finest power of two that leaves
    // every end on this picture within them.
    const double largest = std::max(1, pictureSide) * core::kTwipsPerPixel;
    const double quantum = std::ldexp(1.0, int(std::ceil(std::log2(largest))) - 20);
    const auto snap = [quantum](double px) {
        return float(std::round(px * core::kTwipsPerPixel / quantum) * quantum);
    };
    return {snap(left), snap(right), snap(y)};
}

std::optional<Length> dialogLength(double value, int exponent)
{
    if (!(value > 0) || !std::isfinite(value))
        return std::nullopt;
    // The label's own unit, or nm for the smaller ones.
    int first = 0;
    for (int i = 0; i < 3; ++i)
        if (kUnits[i].exponent <= exponent)
            first = i;
    if (first > 0 && inUnit(value, exponent, kUnits[first].exponent) < 1)
        --first;
    // Then the units nearest to it, the smaller first at equal distance.
    std::vector<int> order{first};
    for (int d = 1; d < 3; ++d)
        for (int i : {first - d, first + d})
            if (i >= 0 && i < 3)
                order.push_back(i);
    for (int i : order)
        if (const auto text = boxText(inUnit(value, exponent, kUnits[i].exponent)))
            return Length{*text, QLatin1String(kUnits[i].name)};
    return std::nullopt;
}

} // namespace BarScale
