#include "analysis/ParticleSplit.h"

#include <algorithm>
#include <map>
#include <opencv2/imgproc.hpp>
#include <queue>
#include <vector>

namespace analysis {

namespace {

// The regional maxima of `distance` inside `mask`: the pixels no neighbour rises above.
cv::Mat regionalMaxima(const cv::Mat& mask, const cv::Mat& distance)
{
    cv::Mat grown;
    cv::dilate(distance, grown, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    return (distance >= grown) & mask;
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

// Joins parts whose neck is hardly a neck: the narrower part rises less than `depth` above it,
// or the neck is nearly as wide as that part, or it cuts only a little way into the wider one.
// Those are bumps on one particle's outline, not two particles. The widest necks are judged
// first, so that a particle's bumps join it before it is weighed against its neighbours.
// Returns the number of parts left, relabelled 1..n.
int mergeShallowNecks(cv::Mat& labels, const cv::Mat& distance, int parts, float depth)
{
    constexpr float kWidestNeck = 0.9f; // of the narrower part's width
    // A neck must also cut this share of the wider part's width into the narrower one.
    constexpr float kShallowest = 0.08f;
    std::vector<float> peak(parts + 1, 0.f);
    std::map<std::pair<int, int>, float> saddles;
    auto noteNeck = [&](int a, int b, float saddle) {
        float& known = saddles.try_emplace({std::min(a, b), std::max(a, b)}, 0.f).first->second;
        known = std::max(known, saddle);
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
    std::vector<Neck> necks;
    for (const auto& [pair, saddle] : saddles)
        necks.push_back({pair.first, pair.second, saddle});
    std::sort(necks.begin(), necks.end(),
              [](const Neck& p, const Neck& q) { return p.saddle > q.saddle; });
    std::vector<int> parent(parts + 1);
    for (int i = 0; i <= parts; ++i)
        parent[i] = i;
    for (const Neck& n : necks) {
        const int a = findRoot(parent, n.a), b = findRoot(parent, n.b);
        const float lower = std::min(peak[a], peak[b]), higher = std::max(peak[a], peak[b]);
        if (a != b && (lower - n.saddle < depth || n.saddle > kWidestNeck * lower ||
                       lower - n.saddle < kShallowest * higher)) {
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
        cv::connectedComponents(regionalMaxima(mask, distance), labels, 8, CV_32S) - 1;
    if (markers < 2)
        return markers;
    // Flood from the markers downhill on the distance: each pixel joins the part of its highest
    // labelled neighbour. A pixel waiting in the queue is marked -1, so it waits there once.
    const int w = mask.cols, h = mask.rows;
    std::priority_queue<Pending> queue;
    auto pushNeighbours = [&](int x, int y) {
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
            const uchar* inside = mask.ptr<uchar>(ny);
            int* label = labels.ptr<int>(ny);
            for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx)
                if (inside[nx] && label[nx] == 0) {
                    label[nx] = -1;
                    queue.push({distance.at<float>(ny, nx), ny * w + nx});
                }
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
        int label = 0;
        float best = -1;
        for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                const int l = labels.at<int>(ny, nx);
                if (l > 0 && distance.at<float>(ny, nx) > best) {
                    best = distance.at<float>(ny, nx);
                    label = l;
                }
            }
        labels.at<int>(y, x) = label;
        pushNeighbours(x, y);
    }
    return mergeShallowNecks(labels, distance, markers, depth);
}

} // namespace analysis
