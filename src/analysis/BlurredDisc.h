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

// The share of its step a straight edge blurred by a unit Gaussian reaches `z` blur widths from
// the edge towards the high side: the normal distribution function.
double normalShare(double z);
// Where that edge reaches `share` of its step (0 < share < 1): the normal quantile.
double normalQuantile(double share);

} // namespace analysis
