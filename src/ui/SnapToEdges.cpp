#include "ui/SnapToEdges.h"

#include "analysis/EdgeSnap.h"
#include "surface/PictureSurface.h"

#include <algorithm>

namespace SnapToEdges {

QLineF snap(const surface::PictureSurface& surface, const QLineF& drawn)
{
    const QLineF onPicture(surface.toPicture(float(drawn.x1()), float(drawn.y1())),
                           surface.toPicture(float(drawn.x2()), float(drawn.y2())));
    analysis::EdgeSearch search;
    search.windowPx =
        std::max(kWindowScreenPixels * surface.picturePixelsPerPixel(), kLeastWindowPicturePixels);
    const analysis::SnappedEnds ends =
        analysis::snapEnds(surface.paintedPicture(), onPicture, search);
    const auto back = [&surface](const std::optional<QPointF>& end, QPointF drawnEnd) {
        return end ? surface.fromPicture(*end) : drawnEnd;
    };
    return {back(ends.first, drawn.p1()), back(ends.second, drawn.p2())};
}

} // namespace SnapToEdges
