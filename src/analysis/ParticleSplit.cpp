#include "analysis/ParticleSplit.h"

#include "analysis/Median.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <queue>
#include <vector>

namespace analysis {

namespace {

// A neck must cut this share of the wider part's width into the narrower one.
constexpr float kShallowestNeckShare = 0.08f;

// The regional maxima of `distance` inside `mask`: the pixels no neighbour rises above. Where
// `distance` is a view into a larger map, the neighbours just beyond its edge count too. One
// plain pass: a blob's map is small, and the library's dilation costs many times that to set up.
cv::Mat regionalMaxima(const cv::Mat& mask, const cv::Mat& distance)
{
    cv::Size whole;
    cv::Point at;
    distance.locateROI(whole, at);
    const int top = std::min(at.y, 1), left = std::min(at.x, 1),
              bottom = std::min(whole.height - at.y - distance.rows, 1),
              right = std::min(whole.width - at.x - distance.cols, 1);
    cv::Mat around = distance;
    around.adjustROI(top, bottom, left, right);
    cv::Mat maxima(mask.size(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < mask.rows; ++y) {
        const uchar* inside = mask.ptr<uchar>(y);
        uchar* out = maxima.ptr<uchar>(y);
        const float* here = around.ptr<float>(y + top) + left;
        for (int x = 0; x < mask.cols; ++x) {
            if (!inside[x])
                continue;
            bool highest = true;
            for (int ny = std::max(0, y + top - 1); ny <= std::min(around.rows - 1, y + top + 1);
                 ++ny) {
                const float* row = around.ptr<float>(ny);
                for (int nx = std::max(0, x + left - 1);
                     nx <= std::min(around.cols - 1, x + left + 1); ++nx)
                    highest = highest && row[nx] <= here[x];
            }
            out[x] = highest ? 255 : 0;
        }
    }
    return maxima;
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
    std::vector<float> peak(parts + 1, 0.f);
    // Every meeting of two parts, then the highest of each pair's.
    std::vector<Neck> meetings;
    auto noteNeck = [&](int a, int b, float saddle) {
        meetings.push_back({std::min(a, b), std::max(a, b), saddle});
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
    std::sort(meetings.begin(), meetings.end(),
              [](const Neck& p, const Neck& q) { return p.a < q.a || (p.a == q.a && p.b < q.b); });
    std::vector<Neck> necks;
    for (const Neck& m : meetings)
        if (!necks.empty() && necks.back().a == m.a && necks.back().b == m.b)
            necks.back().saddle = std::max(necks.back().saddle, m.saddle);
        else
            necks.push_back({m.a, m.b, std::max(0.f, m.saddle)});
    std::sort(necks.begin(), necks.end(),
              [](const Neck& p, const Neck& q) { return p.saddle > q.saddle; });
    std::vector<int> parent(parts + 1);
    for (int i = 0; i <= parts; ++i)
        parent[i] = i;
    for (const Neck& n : necks) {
        const int a = findRoot(parent, n.a), b = findRoot(parent, n.b);
        const float lower = std::min(peak[a], peak[b]), higher = std::max(peak[a], peak[b]);
        if (a != b && (lower - n.saddle < depth || n.saddle > kWidestNeck * lower ||
                       lower - n.saddle < kShallowestNeckShare * higher)) {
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
    // labelled neighbour. A pixel waiting in the queue is marked -1, so it waits there once. The
    // flood runs on copies framed by a pixel outside the blob, which spares every step its
    // bounds: a large cluster has tens of thousands of pixels to flood.
    cv::Mat inside, height, part;
    cv::copyMakeBorder(mask, inside, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::copyMakeBorder(distance, height, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::copyMakeBorder(labels, part, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    const int w = part.cols;
    const uchar* in = inside.ptr<uchar>();
    const float* high = height.ptr<float>();
    int* label = part.ptr<int>();
    // The neighbours and the pixel itself, row by row.
    const std::array<int, 9> around = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
    std::priority_queue<Pending> queue;
    auto pushNeighbours = [&](int index) {
        for (const int step : around) {
            const int n = index + step;
            if (in[n] && label[n] == 0) {
                label[n] = -1;
                queue.push({high[n], n});
            }
        }
    };
    for (int y = 1; y < part.rows - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (label[y * w + x] > 0)
                pushNeighbours(y * w + x);
    while (!queue.empty()) {
        const int index = queue.top().index;
        queue.pop();
        int joined = 0;
        float best = -1;
        for (const int step : around) {
            const int n = index + step;
            if (label[n] > 0 && high[n] > best) {
                best = high[n];
                joined = label[n];
            }
        }
        label[index] = joined;
        pushNeighbours(index);
    }
    part(cv::Rect(1, 1, labels.cols, labels.rows)).copyTo(labels);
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
// The pixel grid keeps a small particle's notches shallower than its shape has them: a
// 6-pixel particle pressed into a larger one leaves notches under a pixel deep. The chord
// may be this many pixels longer.
constexpr double kChordGrain = 1.0;
// The outline between two notches runs at least this many times the chord between them, and
// a few pixels more: a little less than round a half disc, so that a small particle meeting a
// large one with its whole width is cut off; near the edge, well round.
struct Roundness {
    double times, plus;
};
constexpr Roundness kRoundPiece{1.5, 2};
constexpr Roundness kRoundPieceNearEdge{2, 4};

// The notches of an outline, from its convex hull's defects, however shallow.
std::vector<Notch> notchesOf(const std::vector<cv::Point>& outline)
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
bool cutAtNotches(cv::Mat& piece, const BlobOutline& outline, double least, int smallestArea,
                  Roundness round)
{
    std::vector<Notch> notches;
    std::copy_if(outline.notches.begin(), outline.notches.end(), std::back_inserter(notches),
                 [&](const Notch& notch) { return notch.depth >= least; });
    const int n = int(outline.points.size());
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
                chord > kLongestChord * (a.depth + b.depth) + kChordGrain)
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

BlobOutline outlineOf(const cv::Mat& mask)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.size() != 1)
        return {};
    BlobOutline outline;
    outline.points = std::move(contours.front());
    outline.notches = notchesOf(outline.points);
    return outline;
}

bool mayHoldSeveral(const BlobOutline& outline, double deepest)
{
    double deepestNotch = 0;
    for (const Notch& notch : outline.notches)
        deepestNotch = std::max(deepestNotch, notch.depth);
    // A neck that cuts a share of the width into a particle leaves a notch about as deep in the
    // outline; the pixel grid can make the notch look up to half a pixel shallower.
    constexpr double kGrain = 0.5;
    return deepestNotch >= std::max(kShallowestNotch, kShallowestNeckShare * deepest - kGrain);
}

int splitAtNotches(const cv::Mat& mask, const BlobOutline& outline, double deepest, double jitter,
                   bool nearEdge, cv::Mat& labels)
{
    const Roundness round = nearEdge ? kRoundPieceNearEdge : kRoundPiece;
    constexpr int kMostCuts = 6;
    const double least = std::max({kShallowestNotch, kNotchShare * deepest, jitter});
    const int smallestArea = std::max(15, int(0.15 * deepest * deepest));
    // Most blobs have no notch to cut at: they are done with one look at their outline.
    cv::Mat pieces = mask > 0;
    if (!cutAtNotches(pieces, outline, least, smallestArea, round))
        return 1;
    for (int cuts = 1; cuts < kMostCuts; ++cuts) {
        // Each piece in turn; after a cut the pieces are found afresh.
        cv::Mat parts;
        const int count = cv::connectedComponents(pieces, parts, 4, CV_32S);
        bool cut = false;
        for (int k = 1; k < count && !cut; ++k) {
            cv::Mat piece = parts == k;
            if (cutAtNotches(piece, outlineOf(piece), least, smallestArea, round)) {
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
