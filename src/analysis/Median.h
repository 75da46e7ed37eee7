#pragma once

#include <algorithm>
#include <opencv2/core.hpp>
#include <vector>

// Inside the analysis library only.
namespace analysis {

// The middle value of `values` (reordered in the doing); 0 when there are none.
template <typename T> T medianOf(std::vector<T>& values)
{
    if (values.empty())
        return T(0);
    auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The mean of the middle half of `values` (reordered in the doing); 0 when there are none. Near
// the median's robustness to a few wild values, with less of its scatter on noise.
template <typename T> T midMeanOf(std::vector<T>& values)
{
    if (values.size() < 4)
        return medianOf(values);
    const auto low = values.begin() + values.size() / 4;
    const auto high = values.end() - values.size() / 4;
    std::nth_element(values.begin(), low, values.end());
    std::nth_element(low, high, values.end());
    double sum = 0;
    for (auto v = low; v != high; ++v)
        sum += *v;
    return T(sum / double(high - low));
}

// The largest value of a CV_32F matrix, 0 for an empty one or one of negatives: the deepest of
// a distance map. One plain pass, where the library's general search costs many times that on
// the small maps of single particles.
inline float largestOf(const cv::Mat& floats)
{
    float largest = 0;
    for (int y = 0; y < floats.rows; ++y) {
        const float* row = floats.ptr<float>(y);
        for (int x = 0; x < floats.cols; ++x)
            largest = std::max(largest, row[x]);
    }
    return largest;
}

} // namespace analysis
