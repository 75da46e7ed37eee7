#include "core/Measurement.h"

#include "core/NumberText.h"

#include <cmath>

namespace Measurement {

float gestureLength(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float sumOfSquares = float(double(dx) * double(dx) + double(dy) * double(dy));
    return float(std::sqrt(std::fabs(double(sumOfSquares))));
}

float rulerExtent(float x1, float x2)
{
    const float dx = x2 - x1;
    return float(std::sqrt(double(dx) * double(dx)));
}

float trueSize(const QString& pixelLenText, float rulerLen, float extent)
{
    return float(NumberText::numericPrefixValue(pixelLenText) * double(rulerLen) / double(extent));
}

float rulerLengthFromText(const QString& text)
{
    // Only a finite length above 0 can scale a size; anything else counts as no length at all,
    // so no size, statistic or export can turn negative, infinite or NaN.
    const float length = float(NumberText::numericPrefixValue(text));
    return std::isfinite(length) && length > 0 ? length : 0.0f;
}

bool isZeroLengthText(const QString& text) { return rulerLengthFromText(text.trimmed()) == 0; }

LabelPosition placeLabel(float x1, float y1, float x2, float y2, float w, float h, int markPos)
{
    const double xs = double(x1) + double(x2);
    const double ys = double(y1) + double(y2);
    switch (markPos) {
    case 0:
        return {float((xs - 2.0 * double(w)) / 2.0), float((ys - 2.0 * double(h)) / 2.0)};
    case 1:
        return {float((xs - double(w)) / 2.0), float((ys - double(h)) / 2.0)};
    default:
        return {float(xs / 2.0), float(ys / 2.0)};
    }
}

std::optional<qint16> nextParticleNumber(int rowCount, const QString& lastNumberText)
{
    if (rowCount == 0)
        return qint16(1);
    const double next = std::nearbyint(NumberText::numericPrefixValue(lastNumberText) + 1.0);
    if (next > kHighestParticleNumber || next < 1)
        return std::nullopt;
    return qint16(next);
}

} // namespace Measurement
