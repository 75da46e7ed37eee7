#pragma once

#include <QLineF>

namespace surface {
class PictureSurface;
}

// A measuring drag's ends brought along the drawn line to the edges of the particle it crosses,
// sought in the picture as loaded whatever the zoom.
namespace SnapToEdges {

// How far from each end an edge is sought: a few pixels of the screen, as a hand misses by;
// never fewer picture pixels than the step's own width needs at large zooms.
inline constexpr double kWindowScreenPixels = 6;
inline constexpr double kLeastWindowPicturePixels = 4;

// `drawn` in the surface's scale units; an end with no clear edge near it stays exactly as drawn.
QLineF snap(const surface::PictureSurface& surface, const QLineF& drawn);

} // namespace SnapToEdges
