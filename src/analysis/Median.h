#pragma once

#include <algorithm>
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

} // namespace analysis
