#pragma once

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <optional>

// Bringing the ends of a drawn line to the edges of the particle it crosses. All geometry is in
// picture pixels of the picture as loaded, with (0, 0) at the top-left corner of the top-left
// pixel.
namespace analysis {

struct EdgeSearch {
    // How far from each end an edge is sought, along the line, outwards and inwards; inwards
    // never past the line's middle.
    double windowPx = 6;
    // The sigma of the Gaussian that smooths the brightness along the line before its slope
    // is taken.
    double smoothingPx = 1;
};

// Where each end of `line` goes: to the steepest brightness step in its window, located to a
// fraction of a pixel, or nowhere (empty) where the window holds no clear edge. Both ends look
// for a step of the same kind, from the background into the particle as one walks inwards,
// whichever of the two is the brighter.
struct SnappedEnds {
    std::optional<QPointF> first;  // for line.p1()
    std::optional<QPointF> second; // for line.p2()
};

SnappedEnds snapEnds(const QImage& picture, const QLineF& line, const EdgeSearch& search = {});

} // namespace analysis
