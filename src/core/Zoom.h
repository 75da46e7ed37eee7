#pragma once

#include <QString>

// Zoom factors run from 0.25 to 3 in steps of 0.25, so they are exact in single precision.
namespace Zoom {

inline constexpr float kStep = 0.25f;
inline constexpr float kMinimum = 0.25f;
inline constexpr float kMaximum = 3.0f;

bool canEnlarge(float zoom);
bool canReduce(float zoom);

// "[  1.00  ]"
QString caption(float zoom);

// A coordinate moved from zoom `from` to zoom `to`: multiplied first, then divided.
inline float rescale(float value, float to, float from)
{
    return float(double(value) * double(to) / double(from));
}

} // namespace Zoom
