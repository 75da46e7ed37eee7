#include "analysis/ParticleSplit.h"

#include "analysis/Median.h"

#include <algorithm>
#include <map>
#include <numbers>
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

namespace {

// A notch counts when it is this deep, in pixels and as a share of the blob's largest distance
// to the background; the chord cut between two notches is at most this many times their
// depths together; a piece cut off fills at most this many times the largest circle it holds.
constexpr double kShallowestNotch = 0.6;
constexpr double kNotchShare = 0.1;
constexpr double kLongestChord = 3.0;
constexpr double kRoundest = 1.8;
// The outline between two notches runs at least this many times the chord between them, and
// a few pixels more: a little less than round a half disc, so that a small particle meeting a
// large one with its whole width is cut off; near the edge, well round.
struct Roundness {
    double times, plus;
};
constexpr Roundness kRoundPiece{1.5, 2};
constexpr Roundness kRoundPieceNearEdge{2, 4};

struct Notch {
    cv::Point at;
    int index; // along the outline
    double depth;
};

// The notches of a piece's outline deeper than `least`, from its convex hull's defects.
std::vector<Notch> notchesOf(const std::vector<cv::Point>& outline, double least)
{
    std::vector<Notch> notches;
    if (outline.size() < 8)
        return notches;
    std::vector<int> hull;
    std::vector<cv::Vec4i> defects;
    try {
        cv::convexHull(outline, hull, false, false);
        if (hull.size() < 3)
            return notches;
        cv::convexityDefects(outline, hull, defects);
    } catch (const cv::Exception&) {
        return notches; // an outline that crosses itself: no notches to trust
    }
    for (const cv::Vec4i& d : defects)
        if (d[3] / 256.0 >= least)
            notches.push_back({outline[size_t(d[2])], d[2], d[3] / 256.0});
    return notches;
}

bool chordInside(const cv::Mat& mask, cv::Point a, cv::Point b)
{
    cv::LineIterator it(mask, a, b, 8);
    for (int i = 0; i < it.count; ++i, ++it)
        if (!**it)
            return false;
    return true;
}

// Cuts `piece` (CV_8U) along the best chord between two of its notches; false when no chord
// qualifies. A chord qualifies when it runs inside the piece, is short against the notches'
// depths, and leaves two pieces of particle size on either side.
bool cutAtNotches(cv::Mat& piece, double least, int smallestArea, Roundness round)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(piece, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.size() != 1)
        return false;
    const std::vector<cv::Point>& outline = contours.front();
    const std::vector<Notch> notches = notchesOf(outline, least);
    const int n = int(outline.size());
    double bestScore = INFINITY;
    std::pair<cv::Point, cv::Point> best;
    for (size_t i = 0; i < notches.size(); ++i)
        for (size_t j = i + 1; j < notches.size(); ++j) {
            const Notch &a = notches[i], &b = notches[j];
            const double chord = cv::norm(a.at - b.at);
            const int apart = std::abs(a.index - b.index);
            const int around = std::min(apart, n - apart);
            // The outline between them must go round each side, not along one notch.
            if (around < round.times * chord + round.plus ||
                chord > kLongestChord * (a.depth + b.depth))
                continue;
            const double score = chord / std::min(a.depth, b.depth);
            if (score < bestScore && chordInside(piece, a.at, b.at)) {
                bestScore = score;
                best = {a.at, b.at};
            }
        }
    if (!std::isfinite(bestScore))
        return false;
    cv::Mat cut = piece.clone();
    cv::line(cut, best.first, best.second, cv::Scalar(0), 1, cv::LINE_8);
    cv::Mat parts, stats, centroids;
    const int count = cv::connectedComponentsWithStats(cut, parts, stats, centroids, 4, CV_32S);
    if (count != 3)
        return false;
    for (int k = 1; k < count; ++k)
        if (stats.at<int>(k, cv::CC_STAT_AREA) < smallestArea)
            return false;
    // The smaller piece must be a particle of its own: about as round as the largest circle it
    // holds. Notches that noise gnaws into one particle cut off a cap, far longer than deep.
    const int smaller =
        stats.at<int>(1, cv::CC_STAT_AREA) <= stats.at<int>(2, cv::CC_STAT_AREA) ? 1 : 2;
    cv::Mat distance;
    cv::distanceTransform(parts == smaller, distance, cv::DIST_L2, cv::DIST_MASK_5);
    const double deepest = largestOf(distance);
    if (stats.at<int>(smaller, cv::CC_STAT_AREA) > kRoundest * std::numbers::pi * deepest * deepest)
        return false;
    piece = cut;
    return true;
}

} // namespace

int splitAtNotches(const cv::Mat& mask, double deepest, double jitter, bool nearEdge,
                   cv::Mat& labels)
{
    const Roundness round = nearEdge ? kRoundPieceNearEdge : kRoundPiece;
    constexpr int kMostCuts = 6;
    const double least = std::max({kShallowestNotch, kNotchShare * deepest, jitter});
    const int smallestArea = std::max(15, int(0.15 * deepest * deepest));
    // Most blobs have no notch to cut at: they are done with one look at their outline.
    cv::Mat pieces = mask > 0;
    if (!cutAtNotches(pieces, least, smallestArea, round))
        return 1;
    for (int cuts = 1; cuts < kMostCuts; ++cuts) {
        // Each piece in turn; after a cut the pieces are found afresh.
        cv::Mat parts;
        const int count = cv::connectedComponents(pieces, parts, 4, CV_32S);
        bool cut = false;
        for (int k = 1; k < count && !cut; ++k) {
            cv::Mat piece = parts == k;
            if (cutAtNotches(piece, least, smallestArea, round)) {
                pieces.setTo(0, parts == k);
                pieces |= piece;
                cut = true;
            }
        }
        if (!cut)
            break;
    }
    const int count = cv::connectedComponents(pieces, labels, 4, CV_32S) - 1;
    // The pixels of the cuts join the piece beside them, so that no area is lost.
    const cv::Mat cutPixels = (mask > 0) & (labels == 0);
    auto pieceBeside = [&](int x, int y) {
        for (int ny = std::max(0, y - 1); ny <= std::min(labels.rows - 1, y + 1); ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(labels.cols - 1, x + 1); ++nx)
                if (!cutPixels.at<uchar>(ny, nx) && labels.at<int>(ny, nx) > 0)
                    return labels.at<int>(ny, nx);
        return 0;
    };
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            if (cutPixels.at<uchar>(y, x))
                labels.at<int>(y, x) = pieceBeside(x, y);
    return count;
}

} // namespace analysis
