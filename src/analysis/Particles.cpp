#include "analysis/Particles.h"

#include "analysis/EdgeBand.h"
#include "analysis/GreyImage.h"
#include "analysis/Median.h"
#include "analysis/ParticleMeasure.h"
#include "analysis/ParticleSplit.h"
#include "analysis/PixelMoments.h"
#include "analysis/PreparedPicture.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <numbers>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>

namespace analysis {

namespace {

// A blob that fills less than this many times the circle of its deepest distance is round.
constexpr double kRoundGate = 1.15;
constexpr int kSpeckArea = 6; // blobs smaller than this are noise, never shown
// A blob this close to the edge of where we look may be a cut particle whose rows along the
// edge noise has hidden.
constexpr int kNearEdge = 4;
// A part split off a blob cut by the edge, smaller than this share of the cut part, is taken
// for a piece of the cut particle.
constexpr double kFragmentShare = 0.25;
// Touching particles meet at a neck narrower than this share of the smaller one's width.
constexpr double kLongestNeck = 0.7;
// Blobs whose deepest distance to the background reaches this many pixels have their outline
// looked at before their necks are sought.
constexpr double kLookAtOutlineFirst = 8;

struct Blob {
    int label = 0;
    cv::Rect box; // in the region
    // Where the blob's place (cut by the edge, in the data bar) is judged: its own box, or the
    // box of the whole blob it was split from when it is a mere fragment of a cut particle.
    cv::Rect placeBox;
};

bool keepGoing(const Progress& progress, double fraction)
{
    return !progress || progress(std::clamp(fraction, 0.0, 1.0));
}

FindResult withProblem(FindResult result, FindProblem problem)
{
    result.problemKind = problem;
    result.problem = problemText(problem);
    result.cancelled = problem == FindProblem::Cancelled;
    return result;
}

// Why a particle over `extent` (picture pixels) is left out by its place: it touches or runs
// past the data bar, the picture's edge or the edge of the rectangle searched.
LeftOut placeReason(const QRectF& extent, const cv::Rect& region, const QSize& picture,
                    const cv::Rect& dataBar)
{
    if (!dataBar.empty() && extent.bottom() >= dataBar.y)
        return LeftOut::InDataBar;
    if (extent.left() <= 0 || extent.top() <= 0 || extent.right() >= picture.width() ||
        extent.bottom() >= picture.height())
        return LeftOut::CutByEdge;
    if (extent.left() <= region.x || extent.top() <= region.y ||
        extent.right() >= region.x + region.width || extent.bottom() >= region.y + region.height)
        return LeftOut::OutsideRegion;
    return LeftOut::No;
}

// Whether `box` runs into the edge of an area of `size`, or comes within `margin` of it.
bool atEdge(const cv::Rect& box, const cv::Size& size, int margin = 0)
{
    return box.x <= margin || box.y <= margin || box.x + box.width >= size.width - margin ||
           box.y + box.height >= size.height - margin;
}

// The strongest signal of each of the `count` blobs of `labels`. Stripes of rows side by side,
// each with peaks of its own, merged at the end.
std::vector<float> peaksOf(const cv::Mat& labels, int count, const cv::Mat& signal)
{
    std::vector<float> peak(size_t(count), -1e30f);
    std::mutex merging;
    cv::parallel_for_(
        cv::Range(0, labels.rows),
        [&](const cv::Range& range) {
            std::vector<float> stripe(size_t(count), -1e30f);
            for (int y = range.start; y < range.end; ++y) {
                const int* row = labels.ptr<int>(y);
                const float* s = signal.ptr<float>(y);
                for (int x = 0; x < labels.cols; ++x)
                    if (row[x] && s[x] > stripe[size_t(row[x])])
                        stripe[size_t(row[x])] = s[x];
            }
            const std::lock_guard<std::mutex> guard(merging);
            for (size_t i = 0; i < peak.size(); ++i)
                peak[i] = std::max(peak[i], stripe[i]);
        },
        cv::getNumThreads());
    return peak;
}

// Each part of a split blob divided again at the notches of its own outline: a cluster's part
// can still hold a small particle pressed against a large one.
int splitPartsAtNotches(cv::Mat& parts, int n, const cv::Mat& distance, double jitter,
                        bool nearEdge)
{
    int next = n;
    for (int part = 1; part <= n; ++part) {
        const cv::Mat mine = parts == part;
        double deepest = 0;
        cv::minMaxLoc(distance, nullptr, &deepest, nullptr, nullptr, mine);
        cv::Mat pieces;
        const int count = splitAtNotches(mine, outlineOf(mine), deepest, jitter, nearEdge, pieces);
        for (int piece = 2; piece <= count; ++piece)
            parts.setTo(++next, pieces == piece);
    }
    return next;
}

// What noise can do to a blob: holes where it dips below the threshold, and notches in its
// outline.
struct NoiseReach {
    float background = 0; // the background's signal
    float threshold = 0;  // the signal a particle must pass
    float noise = 1;      // the signal's noise, standard deviation
};

float medianSignal(const cv::Mat& own, const cv::Mat& signal)
{
    // Kept from one blob to the next on each thread: thousands of small blobs make the
    // allocations count.
    thread_local std::vector<float> values;
    values.clear();
    for (int y = 0; y < own.rows; ++y) {
        const uchar* inside = own.ptr<uchar>(y);
        const float* s = signal.ptr<float>(y);
        for (int x = 0; x < own.cols; ++x)
            if (inside[x])
                values.push_back(s[x]);
    }
    return medianOf(values);
}

// How far noise moves the outline of a blob at `level`, in pixels: the noise over the edge's
// slope, twice over for a dip and a bump side by side. The edge is taken to be blurred by a
// typical 1.5 pixels.
double outlineJitter(float level, const NoiseReach& reach)
{
    constexpr double kEdgeRun = 1.5 * 2.5066; // blur times sqrt(2 pi): the step over the slope
    return 2 * kEdgeRun * reach.noise / std::max(level - reach.background, 1e-3f);
}

// `own` with the holes noise leaves in it filled: a hole makes a dip in the distances that would
// split one particle in two. Noise makes holes only in a particle whose level lies within a few
// noise widths of the threshold; elsewhere a hole is a gap that touching particles close round,
// and it stays open.
cv::Mat filledBlob(const cv::Mat& own, double area, float level, const NoiseReach& reach)
{
    constexpr double kLargestHole = 0.03; // of the blob's area
    constexpr float kNoiseReach = 4;      // noise widths
    if (level - reach.threshold > kNoiseReach * reach.noise)
        return own;
    cv::Mat framed;
    cv::copyMakeBorder(own, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::floodFill(framed, cv::Point(0, 0), cv::Scalar(128));
    const cv::Mat holes = framed(cv::Rect(1, 1, own.cols, own.rows)) == 0;
    cv::Mat parts, stats, centroids;
    const int count = cv::connectedComponentsWithStats(holes, parts, stats, centroids, 4, CV_32S);
    cv::Mat filled = own.clone();
    for (int k = 1; k < count; ++k)
        if (stats.at<int>(k, cv::CC_STAT_AREA) <= kLargestHole * area)
            filled.setTo(255, parts == k);
    return filled;
}

// The parts of one blob along its necks (CV_32S over the blob's box, 1..n, 0 elsewhere);
// returns n, or 0 for a blob left whole. Reads `labels` only.
int partsOf(const Blob& blob, const cv::Mat& labels, const cv::Mat& signal, NoiseReach reach,
            cv::Mat& parts)
{
    cv::Mat own = labels(blob.box) == blob.label;
    double area = cv::countNonZero(own);
    if (area < 30)
        return 0;
    const float level = medianSignal(own, signal(blob.box));
    own = filledBlob(own, area, level, reach);
    area = cv::countNonZero(own);
    // The distance to the background, with a frame of background around the blob. Where
    // the blob runs into the edge of where we look, the particle goes on beyond it: that
    // side of the frame repeats the blob, so that the edge is no outline. Measured from a
    // cut edge, the noise on a flat ridge along it would split the particle.
    cv::Mat framed, distance;
    cv::copyMakeBorder(own, framed, 1, 1, 1, 1, cv::BORDER_REPLICATE);
    const cv::Rect& b = blob.box;
    if (b.x > 0)
        framed.col(0).setTo(0);
    if (b.y > 0)
        framed.row(0).setTo(0);
    if (b.x + b.width < labels.cols)
        framed.col(framed.cols - 1).setTo(0);
    if (b.y + b.height < labels.rows)
        framed.row(framed.rows - 1).setTo(0);
    cv::distanceTransform(framed, distance, cv::DIST_L2, cv::DIST_MASK_5);
    distance = distance(cv::Rect(1, 1, own.cols, own.rows));
    const double deepest = largestOf(distance);
    // A round particle fills about pi r^2 of its deepest distance r: leave those alone. A blob
    // cut by the edge is only part of what its distances measure: it is always looked at.
    if (!atEdge(b, labels.size()) && area < kRoundGate * std::numbers::pi * deepest * deepest)
        return 0;
    // The search for necks costs a large blob far more than a look at its outline, which tells
    // most single particles.
    std::optional<BlobOutline> outline;
    if (deepest >= kLookAtOutlineFirst) {
        outline = outlineOf(own);
        if (!mayHoldSeveral(*outline, deepest))
            return 0;
    }
    // Shallow maxima are enough to mark parts: splitBlob joins again the parts whose neck
    // is not a real one, nor deeper than the bumps a strong texture raises on an outline.
    const double jitter = outlineJitter(level, reach);
    constexpr float kShallowestNeck = 0.4f; // pixels
    constexpr double kNeckOverJitter = 0.6;
    int n =
        splitBlob(own, distance, std::max(kShallowestNeck, float(kNeckOverJitter * jitter)), parts);
    const bool nearEdge = atEdge(b, labels.size(), kNearEdge);
    n = n < 2 ? splitAtNotches(own, outline ? *outline : outlineOf(own), deepest, jitter, nearEdge,
                               parts)
              : splitPartsAtNotches(parts, n, distance, jitter, nearEdge);
    return n < 2 ? 0 : n;
}

// For each part of a split blob (by its number in `parts`), how many of its pixels touch a
// part that runs into the edge.
std::vector<int> contactWithEdgeParts(const cv::Mat& parts, const std::vector<bool>& atTheEdge)
{
    std::vector<int> contact(atTheEdge.size(), 0);
    for (int y = 0; y < parts.rows; ++y)
        for (int x = 0; x < parts.cols; ++x) {
            const int p = parts.at<int>(y, x);
            if (p <= 0 || atTheEdge[size_t(p)])
                continue;
            for (const cv::Point step :
                 {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
                const int nx = x + step.x, ny = y + step.y;
                if (nx < 0 || ny < 0 || nx >= parts.cols || ny >= parts.rows)
                    continue;
                const int q = parts.at<int>(ny, nx);
                if (q > 0 && q != p && atTheEdge[size_t(q)]) {
                    ++contact[size_t(p)];
                    break;
                }
            }
        }
    return contact;
}

// Where a blob near the edge of where we look runs on in signal too faint for the threshold
// (`faint` and above, through no other particle): the box of that, or the blob's own box when it
// lies clear of the edge. A particle cut by the edge whose inside a strong texture dips below
// the threshold can leave a piece standing clear of the edge, joined to it only by such signal.
cv::Rect faintExtent(const Blob& blob, const cv::Mat& labels, const cv::Mat& signal, float faint)
{
    const cv::Rect area(0, 0, labels.cols, labels.rows);
    if (!atEdge(blob.box, area.size(), kNearEdge))
        return blob.box;
    const cv::Rect window =
        cv::Rect(blob.box.x - kNearEdge, blob.box.y - kNearEdge, blob.box.width + 2 * kNearEdge,
                 blob.box.height + 2 * kNearEdge) &
        area;
    const cv::Mat blobLabels = labels(window);
    const cv::Mat own = blobLabels == blob.label;
    const cv::Mat open = (signal(window) > faint) & ((blobLabels == 0) | own);
    cv::Mat parts, stats, centroids;
    const int count = cv::connectedComponentsWithStats(open, parts, stats, centroids, 8, CV_32S);
    std::vector<bool> joined(size_t(count), false);
    for (int y = 0; y < own.rows; ++y)
        for (int x = 0; x < own.cols; ++x)
            if (own.at<uchar>(y, x))
                joined[size_t(parts.at<int>(y, x))] = true;
    cv::Rect extent = blob.box;
    for (int k = 1; k < count; ++k)
        if (joined[size_t(k)])
            extent |=
                cv::Rect(window.x + stats.at<int>(k, cv::CC_STAT_LEFT),
                         window.y + stats.at<int>(k, cv::CC_STAT_TOP),
                         stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
    return extent;
}

// Runs `work` on 0..count-1 side by side, in batches, so that `goOn` is asked on this thread
// between them, with the share done; false when it said no.
bool inBatches(int count, const std::function<bool(double done)>& goOn,
               const std::function<void(int)>& work)
{
    constexpr int kBatch = 512;
    for (int first = 0; first < count; first += kBatch) {
        if (!goOn(double(first) / count))
            return false;
        const int last = std::min(first + kBatch, count);
        cv::parallel_for_(cv::Range(first, last), [&](const cv::Range& range) {
            for (int i = range.start; i < range.end; ++i)
                work(i);
        });
    }
    return true;
}

// One part of a split blob: its number in the blob's parts, its box and the box its place is
// judged by, in the region.
struct SplitPart {
    int number = 0;
    cv::Rect box, placeBox;
};

// The parts of a split blob whose `parts` (over the blob's box) number 1..n, in their order,
// each with where its place is judged.
std::vector<SplitPart> partsToKeep(const Blob& blob, const cv::Mat& parts, int n,
                                   const cv::Size& area)
{
    // Each part's box, area and moments in one pass.
    std::vector<PixelMoments> shapes(size_t(n) + 1);
    for (int y = 0; y < parts.rows; ++y) {
        const int* row = parts.ptr<int>(y);
        for (int x = 0; x < parts.cols; ++x)
            if (const int part = row[x]; part > 0)
                shapes[size_t(part)].add(x, y);
    }
    std::vector<SplitPart> kept;
    std::vector<bool> partAtEdge(size_t(n) + 1, false);
    int largestAtEdge = 0;
    for (int part = 1; part <= n; ++part) {
        const PixelMoments& shape = shapes[size_t(part)];
        if (shape.count == 0)
            continue;
        const cv::Rect box = shape.box();
        const cv::Rect whole(blob.box.tl() + box.tl(), box.size());
        kept.push_back({part, whole, whole});
        if (atEdge(whole, area)) {
            partAtEdge[size_t(part)] = true;
            largestAtEdge = std::max(largestAtEdge, shape.count);
        }
    }
    // Heavy noise can break off a small piece of a particle cut by the edge; that piece is left
    // out with the particle. A part as large as a particle stays a neighbour, unless it lies
    // along a part at the edge rather than touching it at a neck: then it runs on under that
    // part, and is cut as well. A long particle's end split off it meets the rest across the
    // particle's width, which is narrow against its area.
    const std::vector<int> alongEdge = contactWithEdgeParts(parts, partAtEdge);
    for (SplitPart& part : kept) {
        const PixelMoments& shape = shapes[size_t(part.number)];
        if (shape.count < kFragmentShare * largestAtEdge ||
            alongEdge[size_t(part.number)] > kLongestNeck * shape.width())
            part.placeBox = blob.box;
    }
    return kept;
}

// Splits the blobs that are not simply round along their necks; every part gets a label of
// its own in `labels`. Returns the blobs after splitting, or nothing when `goOn` said no. Each
// blob's parts are found on its own box, side by side; the labels are given out in the blobs'
// order, so that the result does not depend on which part came first.
std::optional<std::vector<Blob>> splitTouching(const std::vector<Blob>& blobs, cv::Mat& labels,
                                               const cv::Mat& signal, NoiseReach reach,
                                               int& nextLabel,
                                               const std::function<bool(double)>& goOn)
{
    std::vector<cv::Mat> allParts(blobs.size());
    std::vector<std::vector<SplitPart>> kept(blobs.size());
    if (!inBatches(int(blobs.size()), goOn, [&](int i) {
            const Blob& blob = blobs[size_t(i)];
            cv::Mat& parts = allParts[size_t(i)];
            if (const int n = partsOf(blob, labels, signal, reach, parts); n >= 2)
                kept[size_t(i)] = partsToKeep(blob, parts, n, labels.size());
        }))
        return std::nullopt;
    std::vector<Blob> out;
    out.reserve(blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i) {
        const Blob& blob = blobs[i];
        if (kept[i].empty()) {
            out.push_back(blob);
            continue;
        }
        const cv::Mat& parts = allParts[i];
        std::vector<int> labelOf(kept[i].back().number + 1, 0);
        for (const SplitPart& part : kept[i]) {
            labelOf[size_t(part.number)] = nextLabel;
            out.push_back({nextLabel++, part.box, part.placeBox});
        }
        cv::Mat blobLabels = labels(blob.box);
        for (int y = 0; y < parts.rows; ++y) {
            const int* row = parts.ptr<int>(y);
            int* target = blobLabels.ptr<int>(y);
            for (int x = 0; x < parts.cols; ++x)
                if (row[x] > 0)
                    target[x] = labelOf[size_t(row[x])];
        }
    }
    return out;
}

// Reading order: rows from the top, each read from the left. A row holds the particles whose
// centroids lie within half a typical size below its first one.
void sortForReading(std::vector<FoundParticle>& particles)
{
    if (particles.empty())
        return;
    std::vector<double> sizes;
    for (const FoundParticle& p : particles)
        sizes.push_back(2 * std::sqrt(p.areaPx / std::numbers::pi));
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double rowHeight = std::max(1.0, sizes[sizes.size() / 2] / 2);
    // Whatever order they come in, the same particles end in the same order.
    const auto byPlace = [](const QPointF& a, const QPointF& b) {
        return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
    };
    std::sort(particles.begin(), particles.end(),
              [&](const FoundParticle& a, const FoundParticle& b) {
                  return byPlace(a.centroid, b.centroid);
              });
    for (auto rowStart = particles.begin(); rowStart != particles.end();) {
        const double limit = rowStart->centroid.y() + rowHeight;
        auto rowEnd = std::find_if(rowStart, particles.end(),
                                   [&](const FoundParticle& p) { return p.centroid.y() >= limit; });
        std::sort(rowStart, rowEnd, [](const FoundParticle& a, const FoundParticle& b) {
            return a.centroid.x() < b.centroid.x() ||
                   (a.centroid.x() == b.centroid.x() && a.centroid.y() < b.centroid.y());
        });
        rowStart = rowEnd;
    }
}

LeftOut sizeReason(double sizePx, double smallestPx, double largestPx)
{
    if (sizePx < smallestPx)
        return LeftOut::TooSmall;
    if (largestPx > 0 && sizePx > largestPx)
        return LeftOut::TooLarge;
    return LeftOut::No;
}

// Draws the particle's size line under `measure`, and takes its size from it.
void sizeBy(FoundParticle& p, SizeMeasure measure)
{
    p.sizeLine = sizeLine(p.outline, p.centroid, p.areaPx, p.axisAngle, measure);
    p.sizePx = p.sizeLine.length();
}

// The particles to record in reading order, then those left out, in reading order too.
std::vector<FoundParticle> inReadingOrder(std::vector<FoundParticle> particles)
{
    std::vector<FoundParticle> recorded, leftOut;
    for (FoundParticle& p : particles)
        (p.leftOut == LeftOut::No ? recorded : leftOut).push_back(std::move(p));
    sortForReading(recorded);
    sortForReading(leftOut);
    recorded.insert(recorded.end(), std::make_move_iterator(leftOut.begin()),
                    std::make_move_iterator(leftOut.end()));
    return recorded;
}

} // namespace

FindResult withSizing(FindResult result, SizeMeasure measure, double smallestPx, double largestPx)
{
    for (FoundParticle& p : result.particles) {
        sizeBy(p, measure);
        if (p.leftOut == LeftOut::No || p.leftOut == LeftOut::TooSmall ||
            p.leftOut == LeftOut::TooLarge)
            p.leftOut = sizeReason(p.sizePx, smallestPx, largestPx);
    }
    result.particles = inReadingOrder(std::move(result.particles));
    return result;
}

bool sameApartFromSizing(const FindSettings& a, const FindSettings& b)
{
    return a.polarity == b.polarity && a.threshold == b.threshold &&
           a.splitTouching == b.splitTouching && a.region == b.region;
}

QString problemText(FindProblem problem)
{
    switch (problem) {
    case FindProblem::None:
        return {};
    case FindProblem::FlatPicture:
        return QStringLiteral("The picture is flat: it holds no contrast to find particles by.");
    case FindProblem::NoParticles:
        return QStringLiteral("No particles stand out of the background.");
    case FindProblem::ThresholdEverything:
        return QStringLiteral(
            "The threshold takes in the whole picture: no particles can be told apart.");
    case FindProblem::ThresholdNothing:
        return QStringLiteral("The threshold leaves nothing: no particle reaches it.");
    case FindProblem::TooLarge:
        return QStringLiteral(
            "The picture is too large for the memory available to find particles in it.");
    case FindProblem::Cancelled:
        return QStringLiteral("Finding particles was cancelled.");
    }
    return {};
}

int FindResult::recordedCount() const
{
    return int(std::count_if(particles.begin(), particles.end(),
                             [](const FoundParticle& p) { return p.leftOut == LeftOut::No; }));
}

ParticleFinder::ParticleFinder(const QImage& picture, const Progress& progress)
    : d(std::make_unique<Prepared>())
{
    try {
        const cv::Mat grey = greyView(picture);
        if (grey.empty()) {
            d->problem = FindProblem::FlatPicture;
            return;
        }
        if (!preparePicture(grey, *d, progress))
            d->problem = FindProblem::Cancelled;
    } catch (const std::bad_alloc&) {
        d->problem = FindProblem::TooLarge;
    } catch (const cv::Exception&) {
        d->problem = FindProblem::TooLarge;
    }
    if (d->problem == FindProblem::Cancelled || d->problem == FindProblem::TooLarge) {
        d->denoised.release();
        d->background = {};
    }
}

ParticleFinder::~ParticleFinder() = default;
ParticleFinder::ParticleFinder(ParticleFinder&&) noexcept = default;
ParticleFinder& ParticleFinder::operator=(ParticleFinder&&) noexcept = default;

bool ParticleFinder::cancelled() const { return d->problem == FindProblem::Cancelled; }
Polarity ParticleFinder::detectedPolarity() const { return d->polarity; }
int ParticleFinder::automaticThreshold(Polarity polarity) const
{
    return d->levels[polarityIndex(polarity)].automatic;
}
QRect ParticleFinder::dataBar() const
{
    const cv::Rect& r = d->dataBar;
    return r.empty() ? QRect() : QRect(r.x, r.y, r.width, r.height);
}
FindProblem ParticleFinder::problemKind() const { return d->problem; }
QString ParticleFinder::problem() const { return problemText(d->problem); }
double ParticleFinder::suggestedSmallestPx() const { return 4; }

FindResult ParticleFinder::find(const FindSettings& settings, const Progress& progress) const
{
    FindResult result;
    result.polarity = settings.polarity.value_or(d->polarity);
    result.dataBar = dataBar();
    if (d->problem != FindProblem::None)
        return withProblem(result, d->problem);
    const SignalLevels& levels = d->levels[polarityIndex(result.polarity)];
    result.threshold = std::clamp(settings.threshold.value_or(levels.automatic), 0, 255);

    cv::Rect region = d->area;
    if (!settings.region.isEmpty())
        region &= cv::Rect(settings.region.x(), settings.region.y(), settings.region.width(),
                           settings.region.height());
    if (region.width < 3 || region.height < 3)
        return withProblem(result, FindProblem::ThresholdNothing);

    const Prepared::ScratchLoan scratch(*d);
    try {
        const cv::Mat& signal = scratch->signal;
        d->signal(result.polarity, region, scratch->signal);
        cv::Mat& mask = scratch->mask;
        cv::compare(signal, levels.thresholdSignal(result.threshold), mask, cv::CMP_GT);
        if (!keepGoing(progress, 0.1))
            return withProblem(result, FindProblem::Cancelled);
        const int covered = cv::countNonZero(mask);
        if (covered > 0.5 * region.area())
            return withProblem(result, FindProblem::ThresholdEverything);

        cv::Mat& labels = scratch->labels;
        cv::Mat stats, centroids;
        const int count =
            cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
        std::vector<Blob> blobs;
        std::vector<int> keep(count, 0);
        // A blob is a particle only where its strongest signal comes near a particle's: noise
        // that crosses the threshold stays close to it.
        const float clearPeak = levels.background + 0.7f * (levels.particle - levels.background);
        const std::vector<float> peak = peaksOf(labels, count, signal);
        for (int i = 1; i < count; ++i)
            if (stats.at<int>(i, cv::CC_STAT_AREA) >= kSpeckArea &&
                peak[i] >= std::max(clearPeak, levels.thresholdSignal(result.threshold))) {
                keep[i] = i;
                const cv::Rect box(
                    stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                    stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
                blobs.push_back({i, box, box});
            }
        if (blobs.empty())
            return withProblem(result, settings.threshold ? FindProblem::ThresholdNothing
                                                          : FindProblem::NoParticles);
        // Specks are background from here on.
        cv::parallel_for_(cv::Range(0, labels.rows), [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y) {
                int* row = labels.ptr<int>(y);
                for (int x = 0; x < labels.cols; ++x)
                    row[x] = keep[size_t(row[x])];
            }
        });
        if (!keepGoing(progress, 0.3))
            return withProblem(result, FindProblem::Cancelled);
        int nextLabel = count;
        if (settings.splitTouching) {
            std::optional<std::vector<Blob>> split = splitTouching(
                blobs, labels, signal,
                {levels.background, levels.thresholdSignal(result.threshold), levels.noise},
                nextLabel, [&](double done) { return keepGoing(progress, 0.3 + 0.2 * done); });
            if (!split)
                return withProblem(result, FindProblem::Cancelled);
            blobs = std::move(*split);
        }
        if (!keepGoing(progress, 0.5))
            return withProblem(result, FindProblem::Cancelled);

        EdgeModel model;
        model.background = levels.background;
        model.particle = levels.particle;
        model.threshold = levels.thresholdSignal(result.threshold);
        model.outside = int(std::ceil(2.5 * std::hypot(1.5, double(d->denoiseSigma))));
        model.inside = model.outside - 1;
        model.ring = model.outside;
        // Each particle is measured on its own neighbourhood, so they are measured side by
        // side; in batches, so that progress is told and a cancel heard from this thread.
        auto measureWith = [&](const Blob& blob, const EdgeModel& edges) {
            const int margin = std::max(edges.outside, edges.ring) + 1;
            const cv::Rect around =
                cv::Rect(blob.box.x - margin, blob.box.y - margin, blob.box.width + 2 * margin,
                         blob.box.height + 2 * margin) &
                cv::Rect(0, 0, region.width, region.height);
            return measureParticle(labels(around), blob.label, signal(around),
                                   region.tl() + around.tl(), edges);
        };
        // The band each particle is measured in fits the picture's blur, read from a sample
        // of the particles clear of the edge.
        std::vector<size_t> clear;
        std::vector<cv::Rect> clearBoxes;
        for (size_t i = 0; i < blobs.size(); ++i)
            if (!atEdge(blobs[i].box, region.size())) {
                clear.push_back(i);
                clearBoxes.push_back(blobs[i].box);
            }
        fitEdgeBand(
            model, clearBoxes,
            (levels.thresholdSignal(result.threshold) - levels.background) /
                std::max(levels.particle - levels.background, 1e-3f),
            [&](size_t k, const EdgeModel& edges) { return measureWith(blobs[clear[k]], edges); });
        // Signal seven tenths of the way from the background to the threshold: too faint to be
        // traced, strong enough to tell where a particle runs on, and beyond what a blurred
        // edge's tail shows a pixel or two out.
        constexpr float kFaint = 0.7f;
        const float faint = levels.background +
                            kFaint * (levels.thresholdSignal(result.threshold) - levels.background);
        auto measureOne = [&](const Blob& blob) {
            MeasuredParticle m = measureWith(blob, model);
            FoundParticle& p = m.particle;
            p.axisAngle = m.axisAngle;
            sizeBy(p, settings.measure);
            const cv::Rect traced = blob.placeBox | faintExtent(blob, labels, signal, faint);
            // The blur wears a particle's tip back from the threshold: a long particle whose
            // tip reaches past the edge can leave its traced pixels a pixel or two short of it.
            const double tip = std::max(1.0, double(model.blur));
            p.leftOut = placeReason(
                QRectF(region.x + traced.x, region.y + traced.y, traced.width, traced.height)
                    .adjusted(-tip, -tip, tip, tip),
                region, d->pictureSize, d->dataBar);
            // Noise can keep the pixels along the edge from being traced; the outline spread to
            // the measured area still runs past it.
            if (p.leftOut == LeftOut::No)
                p.leftOut =
                    placeReason(p.outline.boundingRect(), region, d->pictureSize, d->dataBar);
            if (p.leftOut == LeftOut::No)
                p.leftOut = sizeReason(p.sizePx, settings.smallestPx, settings.largestPx);
            return std::move(p);
        };
        std::vector<FoundParticle> measured(blobs.size());
        if (!inBatches(
                int(blobs.size()),
                [&](double done) { return keepGoing(progress, 0.5 + 0.5 * done); },
                [&](int i) { measured[size_t(i)] = measureOne(blobs[size_t(i)]); }))
            return withProblem(result, FindProblem::Cancelled);
        result.particles = inReadingOrder(std::move(measured));
        if (result.recordedCount() == 0 && result.particles.empty())
            return withProblem(result, FindProblem::NoParticles);
    } catch (const std::bad_alloc&) {
        return withProblem(result, FindProblem::TooLarge);
    } catch (const cv::Exception&) {
        return withProblem(result, FindProblem::TooLarge);
    }
    keepGoing(progress, 1.0);
    return result;
}

} // namespace analysis
