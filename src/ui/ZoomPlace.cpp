#include "ui/ZoomPlace.h"

#include <algorithm>

namespace ZoomPlace {

QPoint scrollFor(const Anchor& anchor, float zoom, QRect window, QPoint surfaceOffset,
                 int roomRight, QSize viewport)
{
    const QPointF point = QPointF(window.topLeft() + surfaceOffset) + anchor.onPicture * zoom;
    // A scroll bar that came with the larger picture may now cover the pointer: the point
    // comes as near to it as the visible area reaches.
    const QPointF pointer(std::clamp(anchor.pointer.x(), 0.0, qMax(0.0, viewport.width() - 1.0)),
                          std::clamp(anchor.pointer.y(), 0.0, qMax(0.0, viewport.height() - 1.0)));
    const QPoint wanted = (point - pointer).toPoint();
    // As far as the workspace reaches: from its origin (or the window's left and top edges,
    // where the user has moved it further out) to the window's far edges.
    const int left = std::min(0, window.left());
    const int top = std::min(0, window.top());
    const int right = std::max(left, window.right() + 1 + roomRight - viewport.width());
    const int bottom = std::max(top, window.bottom() + 1 - viewport.height());
    return {std::clamp(wanted.x(), left, right), std::clamp(wanted.y(), top, bottom)};
}

} // namespace ZoomPlace
