#include "analysis/ParticleSplit.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <queue>
#include <vector>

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

struct Neck {
    int a, b;
    float saddle; // the distance where the two parts meet: half the neck's width
};

int findRoot(std::vector<int>& parent, int i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// Joins parts whose neck is nearly as wide as the narrower of them: a bump on one particle's
// outline, not two particles. Returns the number of parts left, relabelled 1..n.
int mergeShallowNecks(cv::Mat& labels, const cv::Mat& distance, int parts)
{
    constexpr float kWidestNeck = 0.9f; // of the narrower part's width
    // A neck must also cut this share of the wider part's width into the narrower one.
    constexpr float kShallowest = 0.08f;
    std::vector<float> peak(parts + 1, 0.f);
    std::vector<Neck> necks;
    auto noteNeck = [&](int a, int b, float saddle) {
        if (a > b)
            std::swap(a, b);
        for (Neck& n : necks)
            if (n.a == a && n.b == b) {
                n.saddle = std::max(n.saddle, saddle);
                return;
            }
        necks.push_back({a, b, saddle});
    };
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x) {
            const int l = labels.at<int>(y, x);
            if (l <= 0)
                continue;
            const float d = distance.at<float>(y, x);
            peak[l] = std::max(peak[l], d);
            for (const cv::Point step :
                 {cv::Point(1, 0), cv::Point(0, 1), cv::Point(1, 1), cv::Point(-1, 1)}) {
                const int nx = x + step.x, ny = y + step.y;
                if (nx < 0 || ny >= labels.rows || nx >= labels.cols)
                    continue;
                const int m = labels.at<int>(ny, nx);
                if (m > 0 && m != l)
                    noteNeck(l, m, std::min(d, distance.at<float>(ny, nx)));
            }
        }
    std::sort(necks.begin(), necks.end(),
              [](const Neck& p, const Neck& q) { return p.saddle > q.saddle; });
    std::vector<int> parent(parts + 1);
    for (int i = 0; i <= parts; ++i)
        parent[i] = i;
    for (const Neck& n : necks) {
        const int a = findRoot(parent, n.a), b = findRoot(parent, n.b);
        const float lower = std::min(peak[a], peak[b]), higher = std::max(peak[a], peak[b]);
        if (a != b && (n.saddle > kWidestNeck * lower || lower - n.saddle < kShallowest * higher)) {
            parent[b] = a;
            peak[a] = std::max(peak[a], peak[b]);
        }
    }
    std::vector<int> newLabel(parts + 1, 0);
    int n = 0;
    for (int i = 1; i <= parts; ++i)
        if (findRoot(parent, i) == i)
            newLabel[i] = ++n;
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x) {
            int& l = labels.at<int>(y, x);
            if (l > 0)
                l = newLabel[findRoot(parent, l)];
        }
    return n;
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
    return mergeShallowNecks(labels, distance, markers);
}

} // namespace analysis
