#include "analysis/ParticleSplit.h"

#include <opencv2/imgproc.hpp>
#include <queue>

namespace analysis {

namespace {

// The maxima of `distance` deeper than `depth`: a reconstruction by dilation of the distance
// less `depth` under the distance leaves each such maximum exactly `depth` below the original.
cv::Mat deepMaxima(const cv::Mat& mask, const cv::Mat& distance, float depth)
{
    cv::Mat floor = distance - depth, previous;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    for (int i = 0; i < 4 * (distance.rows + distance.cols); ++i) {
        floor.copyTo(previous);
        cv::dilate(floor, floor, kernel);
        floor = cv::min(floor, distance);
        if (cv::countNonZero(floor != previous) == 0)
            break;
    }
    cv::Mat peaks = (distance - floor) >= depth - 1e-3f;
    return peaks & mask;
}

struct Pending {
    float height;
    int index;
    bool operator<(const Pending& o) const { return height < o.height; }
};

} // namespace

int splitBlob(const cv::Mat& mask, const cv::Mat& distance, float depth, cv::Mat& labels)
{
    const int markers =
        cv::connectedComponents(deepMaxima(mask, distance, depth), labels, 8, CV_32S) - 1;
    if (markers < 2)
        return markers;
    // Flood from the markers downhill on the distance: each pixel joins the part of its highest
    // labelled neighbour.
    const int w = mask.cols, h = mask.rows;
    std::priority_queue<Pending> queue;
    auto pushNeighbours = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if ((dx || dy) && nx >= 0 && ny >= 0 && nx < w && ny < h &&
                    mask.at<uchar>(ny, nx) && labels.at<int>(ny, nx) == 0)
                    queue.push({distance.at<float>(ny, nx), ny * w + nx});
            }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (labels.at<int>(y, x) > 0)
                pushNeighbours(x, y);
    while (!queue.empty()) {
        const int index = queue.top().index;
        queue.pop();
        const int x = index % w, y = index / w;
        if (labels.at<int>(y, x) != 0)
            continue;
        int label = 0;
        float best = -1;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int l = labels.at<int>(ny, nx);
                if (l > 0 && distance.at<float>(ny, nx) > best) {
                    best = distance.at<float>(ny, nx);
                    label = l;
                }
            }
        labels.at<int>(y, x) = label;
        pushNeighbours(x, y);
    }
    return markers;
}

} // namespace analysis
