#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// Where the workspace stands after a zoom step: the point of the picture under the pointer
// where the zoom menu was opened stays under the pointer, as far as the picture's edges allow.
namespace ZoomPlace {

struct Anchor {
    QPointF pointer;   // in the workspace's visible area
    QPointF onPicture; // the picture's point under it, in pixels of the picture at zoom 1
};

// The workspace's scroll position (horizontal, vertical) that brings `anchor` back under its
// pointer with the picture shown at `zoom`. `window` is the image window in the workspace as it
// stands unscrolled, its surface `surfaceOffset` inside it; the workspace scrolls over the
// window and `roomRight` beyond its right edge, and no further, so the picture never leaves
// the visible area of `viewport` pixels.
QPoint scrollFor(const Anchor& anchor, float zoom, QRect window, QPoint surfaceOffset,
                 int roomRight, QSize viewport);

} // namespace ZoomPlace
