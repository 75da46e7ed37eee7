#include "analysis/BlurredDisc.h"

#include "analysis/FalsePosition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {

namespace {

// The modified Bessel function I0 by the polynomial approximations of Abramowitz and Stegun
// (9.8.1, 9.8.2), good to 2e-7 relative: far cheaper than the library's series, and it is
// called for every ring of every small particle. Below 3.75, I0(x) itself; above, I0(x) e^-x,
// which stays finite where I0 alone would not.
constexpr double kBesselSplit = 3.75;
double besselI0Small(double x)
{
    const double t = (x / kBesselSplit) * (x / kBesselSplit);
    return 1 + t * (3.5156229 +
                    t * (3.0899424 +
                         t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
}

double scaledBesselI0Large(double x)
{
    const double t = kBesselSplit / x;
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
    // A ring's weight is r / s2 exp(-(r - d)^2 / 2 s2) I0(r d / s2) e^(-r d / s2); where I0 is
    // taken unscaled, the two exponentials are one.
    const auto ringWeight = [&](double r) {
        const double x = r * distance / s2;
        if (x < kBesselSplit)
            return r / s2 * besselI0Small(x) * std::exp(-(r * r + distance * distance) / (2 * s2));
        return r / s2 * std::exp(-(r - distance) * (r - distance) / (2 * s2)) *
               scaledBesselI0Large(x);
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

// Where `f`, which changes sign once between `low` and `high`, crosses zero, to within
// `tolerance`; the nearer end where it does not change sign there. These are nested: false
// position takes a handful of rounds where halving took dozens.
template <typename Function>
double crossingBetween(const Function& f, double low, double high, double tolerance)
{
    const double atLow = f(low), atHigh = f(high);
    if ((atLow > 0) == (atHigh > 0))
        return std::abs(atLow) < std::abs(atHigh) ? low : high;
    return falsePosition(f, low, high, atLow, atHigh, 100,
                         [&](double a, double b) { return b - a <= tolerance; });
}

constexpr double kTolerance = 1e-9; // pixels

// Where the blurred disc's level falls to `share` of the disc's own level.
double radiusAtShare(double radius, double sigma, double share)
{
    return crossingBetween([&](double r) { return blurredDiscLevel(radius, sigma, r) - share; }, 0,
                           radius + 6 * sigma, kTolerance);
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
    return crossingBetween([&](double sigma) { return edgeWidthOf(radius, sigma) - edgeWidth; },
                           0.05, std::max(1.0, 2 * edgeWidth), kTolerance);
}

double normalShare(double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); }

double normalQuantile(double share)
{
    return crossingBetween([&](double z) { return normalShare(z) - share; }, -8, 8, kTolerance);
}

} // namespace analysis
