#pragma once

#include <opencv2/core/mat.hpp>

// Inside the analysis library only.
namespace analysis {

// The instrument's data bar: a band across the foot of the picture, of one uniform colour but
// for its text and scale bar, unlike the picture above it. Returns the band's rows as a
// rectangle the picture's width, or an empty rectangle when the foot holds no such band.
cv::Rect findDataBar(const cv::Mat& grey);

} // namespace analysis
