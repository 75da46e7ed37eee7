#include "analysis/BlurredDisc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {

namespace {

// I0(x) e^-x, which stays finite where I0 alone would not, for x >= 0: the polynomial
// approximations of Abramowitz and Stegun (9.8.1, 9.8.2), good to 2e-7 relative. Far cheaper
// than the library's series, and it is called for every ring of every small particle.
double scaledBesselI0(double x)
{
    if (x < 3.75) {
        const double t = (x / 3.75) * (x / 3.75);
        const double i0 =
            1 + t * (3.5156229 +
                     t * (3.0899424 +
                          t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
        return i0 * std::exp(-x);
    }
    const double t = 3.75 / x;
    return (0.39894228 +
            t * (0.01328592 +
                 t * (0.00225319 +
                      t * (-0.00157565 +
                           t * (0.00916281 +
                                t * (-0.02057706 +
                                     t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))))) /
           std::sqrt(x);
}

} // namespace

double blurredDiscLevel(double radius, double sigma, double distance)
{
    // The Gaussian's weight over the disc, ring by ring: a ring of radius r about the centre lies
    // at distances the Bessel function I0 averages over. Only the rings within reach of the
    // blur weigh anything.
    const double s2 = sigma * sigma;
    const auto ringWeight = [&](double r) {
        const double x = r * distance / s2;
        const double scaledI0 = scaledBesselI0(x);
        return r / s2 * std::exp(-(r - distance) * (r - distance) / (2 * s2)) * scaledI0;
    };
    const double from = std::max(0.0, distance - 8 * sigma);
    const double to = std::min(radius, distance + 8 * sigma);
    if (to <= from)
        return 0;
    const int steps = 2 * std::max(4, int(std::ceil((to - from) / (0.5 * sigma))));
    const double h = (to - from) / steps;
    double sum = ringWeight(from) + ringWeight(to);
    for (int i = 1; i < steps; ++i)
        sum += (i % 2 ? 4 : 2) * ringWeight(from + i * h);
    return std::clamp(sum * h / 3, 0.0, 1.0);
}

namespace {

// Where the blurred disc's level falls to `share` of the disc's own level.
double radiusAtShare(double radius, double sigma, double share)
{
    double inner = 0, outer = radius + 6 * sigma;
    for (int i = 0; i < 40; ++i) {
        const double r = (inner + outer) / 2;
        (blurredDiscLevel(radius, sigma, r) > share ? inner : outer) = r;
    }
    return (inner + outer) / 2;
}

// The edge width measureParticle reads on a disc: the area between the quarter and
// three-quarter levels over the circumference.
double edgeWidthOf(double radius, double sigma)
{
    const double quarter = radiusAtShare(radius, sigma, 0.25);
    const double threeQuarters = radiusAtShare(radius, sigma, 0.75);
    return (quarter * quarter - threeQuarters * threeQuarters) / (2 * radius);
}

} // namespace

double blurOfEdgeWidth(double edgeWidth, double radius)
{
    // Wider edges come from more blur, at any radius.
    double low = 0.05, high = std::max(1.0, 2 * edgeWidth);
    for (int i = 0; i < 30; ++i) {
        const double sigma = (low + high) / 2;
        (edgeWidthOf(radius, sigma) < edgeWidth ? low : high) = sigma;
    }
    return (low + high) / 2;
}

double normalShare(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

double normalQuantile(double share)
{
    double low = -8, high = 8;
    for (int i = 0; i < 40; ++i) {
        const double z = (low + high) / 2;
        (normalShare(z) < share ? low : high) = z;
    }
    return (low + high) / 2;
}

} // namespace analysis
