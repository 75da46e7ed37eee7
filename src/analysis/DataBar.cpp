#include "analysis/DataBar.h"

#include <algorithm>
#include <array>
#include <vector>

namespace analysis {

namespace {

using Histogram = std::array<int, 256>;

Histogram rowHistogram(const cv::Mat& grey, int y)
{
    Histogram h{};
    const uchar* row = grey.ptr<uchar>(y);
    for (int x = 0; x < grey.cols; ++x)
        ++h[row[x]];
    return h;
}

int modeOf(const Histogram& h) { return int(std::max_element(h.begin(), h.end()) - h.begin()); }

// The share of a row within two grey levels of `value`.
double shareNear(const Histogram& h, int value, int total)
{
    int n = 0;
    for (int v = std::max(0, value - 2); v <= std::min(255, value + 2); ++v)
        n += h[v];
    return double(n) / total;
}

} // namespace

cv::Rect findDataBar(const cv::Mat& grey)
{
    const int height = grey.rows, width = grey.cols;
    if (height < 64 || width < 64)
        return {};
    // The band's colour is the commonest value of its last rows.
    Histogram foot{};
    const int footRows = std::max(1, height / 100);
    for (int y = height - footRows; y < height; ++y) {
        const Histogram h = rowHistogram(grey, y);
        for (int v = 0; v < 256; ++v)
            foot[v] += h[v];
    }
    const int colour = modeOf(foot);
    if (shareNear(foot, colour, footRows * width) < 0.4)
        return {};

    // Walk up while the rows are mostly the band's colour; text lines are allowed short breaks.
    const int limit = height - height * 35 / 100;
    const int allowedBreak = std::max(4, height / 60);
    int top = height, breakRun = 0;
    std::vector<double> share(height, 0.0);
    for (int y = height - 1; y >= limit; --y) {
        share[y] = shareNear(rowHistogram(grey, y), colour, width);
        if (share[y] >= 0.5) {
            top = y;
            breakRun = 0;
        } else if (++breakRun > allowedBreak) {
            break;
        }
    }
    const int bandHeight = height - top;
    if (bandHeight < std::max(8, height / 70) || top <= limit)
        return {};
    // The picture above must not look like the band, or this is just an even background.
    const int above = std::max(4, height / 50);
    double aboveShare = 0;
    for (int y = top - above; y < top; ++y)
        aboveShare += shareNear(rowHistogram(grey, y), colour, width);
    if (aboveShare / above > 0.25)
        return {};
    // A dividing line or a few uniform rows between picture and band belong to the band.
    for (int extra = 0; extra < 4 && top > limit; ++extra) {
        const Histogram h = rowHistogram(grey, top - 1);
        if (shareNear(h, modeOf(h), width) < 0.7)
            break;
        --top;
    }
    return cv::Rect(0, top, width, height - top);
}

} // namespace analysis
