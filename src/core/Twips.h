#pragma once

namespace core {

// Window layouts and surface coordinates are in twips: 1/1440 inch, 15 to a logical pixel.
inline constexpr double kTwipsPerPixel = 15.0;

} // namespace core
