#pragma once

// A round particle of even level seen through a Gaussian blur: what its middle reaches, and the
// blur that gives its edge a measured width. Lengths in pixels.
namespace analysis {

// The share of a disc of `radius`'s level that a Gaussian blur of `sigma` leaves at `distance`
// from its centre.
double blurredDiscLevel(double radius, double sigma, double distance);

// The blur (sigma) under which a disc of `radius` has the edge width `edgeWidth`: the area
// between its quarter and three-quarter levels (of the disc's own level) over its
// circumference.
double blurOfEdgeWidth(double edgeWidth, double radius);

// Where a straight edge blurred by a unit Gaussian reaches `share` of its step, in blur widths
// from the edge towards the high side: the normal quantile of `share` (0 < share < 1).
double normalQuantile(double share);

} // namespace analysis
