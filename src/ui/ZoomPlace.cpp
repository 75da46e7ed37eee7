#include "ui/ZoomPlace.h"

#include <algorithm>

namespace ZoomPlace {

QPoint scrollFor(const Anchor& anchor, float zoom, QRect window, QPoint surfaceOffset,
                 int roomRight, QSize viewport)
{
    const QPointF point = QPointF(window.topLeft() + surfaceOffset) + anchor.onPicture * zoom;
    const QPoint wanted = (point - anchor.pointer).toPoint();
    // As far as the workspace reaches: from its origin (or the window's left and top edges,
    // where the user has moved it further out) to the window's far edges.
    const int left = std::min(0, window.left());
    const int top = std::min(0, window.top());
    const int right = std::max(left, window.right() + 1 + roomRight - viewport.width());
    const int bottom = std::max(top, window.bottom() + 1 - viewport.height());
    return {std::clamp(wanted.x(), left, right), std::clamp(wanted.y(), top, bottom)};
}

} // namespace ZoomPlace
