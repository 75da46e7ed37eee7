#pragma once

#include <opencv2/core/mat.hpp>

// Inside the analysis library only.
namespace analysis {

// Divides one blob of touching particles along the necks between them: a watershed of its
// distance transform from markers at the maxima that stand at least `depth` pixels above the
// neck joining them to a higher one. `mask` is the blob (CV_8U, nonzero inside), `distance` its
// distance transform (CV_32F). Returns the parts as labels 1..n in CV_32S (0 outside), and n.
int splitBlob(const cv::Mat& mask, const cv::Mat& distance, float depth, cv::Mat& labels);

} // namespace analysis
