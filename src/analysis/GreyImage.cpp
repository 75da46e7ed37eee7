#include "analysis/GreyImage.h"

#include <opencv2/imgproc.hpp>

namespace analysis {

cv::Mat greyView(const QImage& picture)
{
    if (picture.isNull())
        return {};
    if (picture.format() == QImage::Format_Grayscale8)
        // OpenCV does not write through a view taken here: the const_cast only satisfies the
        // constructor's signature.
        return cv::Mat(picture.height(), picture.width(), CV_8UC1,
                       const_cast<uchar*>(picture.constBits()),
                       static_cast<size_t>(picture.bytesPerLine()));
    const QImage rgb =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_RGB32);
    // RGB32 is 0xffRRGGBB in a 32-bit word: B, G, R, A in memory on a little-endian machine.
    const cv::Mat bgra(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                       static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

} // namespace analysis
