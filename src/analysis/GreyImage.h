#pragma once

#include <QImage>
#include <opencv2/core/mat.hpp>

// Inside the analysis library only: OpenCV types never reach a caller.
namespace analysis {

// The picture's brightness as one 8-bit channel. A Grayscale8 picture is wrapped without a
// copy (the view lives as long as `picture`); colour pictures are converted with the usual
// luma weights. A null picture gives an empty matrix.
cv::Mat greyView(const QImage& picture);

} // namespace analysis
