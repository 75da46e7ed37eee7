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

} // namespace analysis
