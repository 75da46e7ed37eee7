#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <opencv2/core/types.hpp>

// Inside the analysis library only.
namespace analysis {

// A set of whole pixels, added one by one: its count, box and first and second moments (sums of
// whole pixel positions, exact in double).
struct PixelMoments {
    int count = 0;
    cv::Point low{INT_MAX, INT_MAX}, high{INT_MIN, INT_MIN};
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;

    void add(int x, int y)
    {
        ++count;
        low = {std::min(low.x, x), std::min(low.y, y)};
        high = {std::max(high.x, x), std::max(high.y, y)};
        sumX += x;
        sumY += y;
        sumXX += double(x) * x;
        sumYY += double(y) * y;
        sumXY += double(x) * y;
    }
    cv::Rect box() const { return {low, high + cv::Point(1, 1)}; }
    // The width of the set: the diameter of the circle of its area, or, where less, the minor
    // axis of the ellipse of its moments.
    double width() const
    {
        const double n = std::max(count, 1);
        const double xx = sumXX / n - (sumX / n) * (sumX / n),
                     yy = sumYY / n - (sumY / n) * (sumY / n),
                     xy = sumXY / n - (sumX / n) * (sumY / n);
        const double smallest = (xx + yy) / 2 - std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
        return std::min(2 * std::sqrt(count / std::numbers::pi),
                        4 * std::sqrt(std::max(smallest, 0.0)));
    }
};

} // namespace analysis
