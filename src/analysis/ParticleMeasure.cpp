#include "analysis/ParticleMeasure.h"

#include "analysis/BlurredDisc.h"
#include "analysis/FalsePosition.h"
#include "analysis/Median.h"
#include "analysis/PixelMoments.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace analysis {

namespace {

double polygonArea(const QPolygonF& polygon)
{
    double twice = 0;
    for (int i = 0, n = int(polygon.size()); i < n; ++i) {
        const QPointF a = polygon[i], b = polygon[(i + 1) % n];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

std::vector<QPointF> hullOf(const QPolygonF& outline)
{
    std::vector<cv::Point2f> points;
    points.reserve(outline.size());
    for (const QPointF& p : outline)
        points.emplace_back(float(p.x()), float(p.y()));
    std::vector<cv::Point2f> hull;
    if (!points.empty())
        cv::convexHull(points, hull);
    std::vector<QPointF> out;
    for (const cv::Point2f& p : hull)
        out.emplace_back(p.x, p.y);
    return out;
}

QLineF maxFeret(const std::vector<QPointF>& hull)
{
    QLineF best;
    double bestLength = -1;
    for (size_t i = 0; i < hull.size(); ++i)
        for (size_t j = i + 1; j < hull.size(); ++j) {
            const QLineF line(hull[i], hull[j]);
            if (line.length() > bestLength) {
                bestLength = line.length();
                best = line;
            }
        }
    return best;
}

// The caliper width: for each side of the hull, the farthest corner from it; the least of
// these, drawn from that corner square to the side.
QLineF minFeret(const std::vector<QPointF>& hull)
{
    const size_t n = hull.size();
    if (n < 3)
        return n == 2 ? QLineF(hull[0], hull[0]) : QLineF();
    QLineF best;
    double bestWidth = 1e300;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = hull[i], b = hull[(i + 1) % n];
        const QPointF along = b - a;
        const double length = std::hypot(along.x(), along.y());
        if (length < 1e-9)
            continue;
        const QPointF unit = along / length;
        double width = -1;
        QPointF far;
        for (const QPointF& p : hull) {
            const QPointF r = p - a;
            const double d = std::abs(r.x() * unit.y() - r.y() * unit.x());
            if (d > width) {
                width = d;
                far = p;
            }
        }
        if (width < bestWidth) {
            bestWidth = width;
            const QPointF r = far - a;
            const QPointF foot = a + unit * (r.x() * unit.x() + r.y() * unit.y());
            best = QLineF(far, foot);
        }
    }
    return best;
}

} // namespace

QLineF sizeLine(const QPolygonF& outline, QPointF centroid, double area, double axisAngle,
                SizeMeasure measure)
{
    switch (measure) {
    case SizeMeasure::EquivalentCircle: {
        const double half = std::sqrt(area / std::numbers::pi);
        const QPointF d(half * std::cos(axisAngle), half * std::sin(axisAngle));
        return QLineF(centroid - d, centroid + d);
    }
    case SizeMeasure::MaxFeret:
        return maxFeret(hullOf(outline));
    case SizeMeasure::MinFeret:
        return minFeret(hullOf(outline));
    }
    return {};
}

namespace {

// How far the traced outline lies outside the particle's true edge, in pixels: where the
// threshold sits on the blurred step from `background` to `level`.
double outlineOffset(float background, float level, const EdgeModel& model)
{
    if (model.blur <= 0 || level <= background)
        return 0;
    const double share =
        std::clamp(double((model.threshold - background) / (level - background)), 0.02, 0.98);
    return -model.blur * normalQuantile(share);
}

// The ring lies in the tail of the particle's own blurred edge: there a few hundredths of its
// level are still to be seen, and read as background they would shave that share off every
// pixel outside the outline. `reach` is the ring's mean distance from the traced pixels,
// `traced` their count; a disc of their area stands in for the particle.
float withoutEdgeTail(float ringLevel, float level, double reach, int traced, double outlineOff,
                      const EdgeModel& model)
{
    if (model.blur <= 0 || level <= ringLevel)
        return ringLevel;
    const double radius =
        std::max(0.5, std::sqrt(std::max(traced, 1) / std::numbers::pi) - outlineOff);
    // The pixels at distance d from the traced ones lie d - 1/2 beyond its outline.
    const double tail = blurredDiscLevel(radius, model.blur, radius + outlineOff + reach - 0.5);
    if (tail <= 0 || tail >= 0.5)
        return ringLevel;
    return float((ringLevel - tail * level) / (1 - tail));
}

// The area the band's ends cut off a blurred edge of `radius`: the tail outside the band is
// lost, the one inside it counted whole. The two balance only on a straight edge with both ends
// equally far from it; but the traced outline lies off the true edge wherever the threshold is
// not halfway up the step, and on a bent edge the outer tail is the longer. Per unit of edge,
// the tail beyond L blur widths holds area(L) blur widths of area, with a first moment of
// moment(L) blur widths squared.
double tailsBeyondTheBand(double radius, double outlineOff, const EdgeModel& model)
{
    const double sigma = model.blur;
    if (sigma <= 0)
        return 0;
    const auto density = [](double z) {
        return std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi);
    };
    const auto area = [&](double l) { return density(l) - l * normalShare(-l); };
    const auto moment = [&](double l) {
        return 0.5 * ((1 - l * l) * normalShare(-l) + l * density(l));
    };
    // The band runs from `inside` within the traced outline to `outside` beyond it; inside,
    // the tail runs no further than the middle.
    const double out = std::max(0.0, (model.outside + outlineOff) / sigma);
    const double middle = radius / sigma;
    const double in = std::min(middle, std::max(0.0, (model.inside - outlineOff) / sigma));
    const double lost = radius * area(out) + sigma * moment(out);
    const double countedWhole =
        radius * (area(in) - area(middle)) - sigma * (moment(in) - moment(middle));
    return 2 * std::numbers::pi * sigma * (lost - countedWhole);
}

} // namespace

MeasuredParticle measureParticle(const cv::Mat& labels, int label, const cv::Mat& signal,
                                 cv::Point origin, const EdgeModel& model)
{
    // The particle's pixels, the rest, and the rest without the other particles, in one pass:
    // thousands of small particles make the passes count.
    cv::Mat mine(labels.size(), CV_8UC1), notMine(labels.size(), CV_8UC1),
        notOthers(labels.size(), CV_8UC1);
    bool crowded = false;
    PixelMoments minePixels; // its count, box and moments, for its axis
    for (int y = 0; y < labels.rows; ++y) {
        const int* l = labels.ptr<int>(y);
        uchar* m = mine.ptr<uchar>(y);
        uchar* nm = notMine.ptr<uchar>(y);
        uchar* no = notOthers.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x) {
            const bool isMine = l[x] == label, isOther = l[x] > 0 && !isMine;
            m[x] = isMine ? 255 : 0;
            nm[x] = isMine ? 0 : 255;
            no[x] = isOther ? 0 : 255;
            crowded = crowded || isOther;
            if (isMine)
                minePixels.add(x, y);
        }
    }
    // The distances inside the particle and its outline need only its box and the background
    // pixels about it.
    const cv::Rect own = minePixels.count > 0 ? cv::Rect(minePixels.low - cv::Point(1, 1),
                                                         minePixels.high + cv::Point(2, 2)) &
                                                    cv::Rect(0, 0, labels.cols, labels.rows)
                                              : cv::Rect(0, 0, labels.cols, labels.rows);
    cv::Mat toMine, toOthers, depth(labels.size(), CV_32F, cv::Scalar(0));
    cv::distanceTransform(notMine, toMine, cv::DIST_L2, cv::DIST_MASK_3);
    cv::Mat depthOfOwn = depth(own);
    cv::distanceTransform(mine(own), depthOfOwn, cv::DIST_L2, cv::DIST_MASK_3);
    if (crowded)
        cv::distanceTransform(notOthers, toOthers, cv::DIST_L2, cv::DIST_MASK_3);

    // The local background from the ring at the edge of the weighed band, the particle's own
    // level from its inside: for a small particle, from its middle.
    const double deepest = largestOf(depthOfOwn);
    // A particle too small to have pixels that deep is read from the pixels deeper than 70 % of
    // its deepest: its middle is nearest the particle's level where the edge band is not.
    constexpr float kMiddle = 0.7f;
    const float levelDepth = std::min(float(model.inside), kMiddle * float(deepest));
    // One pass sorts the pixels: the ring, the middle, those counted whole and those weighed.
    struct Weighable {
        float signal;
        float x, y;
    };
    // Kept from one particle to the next on each thread: thousands of small particles make
    // the allocations count.
    thread_local std::vector<float> ring, inside;
    thread_local std::vector<Weighable> band;
    ring.clear();
    inside.clear();
    band.clear();
    double middleX = 0, middleY = 0, middleXX = 0, middleYY = 0;
    double wholeCount = 0, wholeX = 0, wholeY = 0;
    double ringReach = 0; // the ring's distances from the outline, summed
    for (int y = 0; y < labels.rows; ++y) {
        const float* out = toMine.ptr<float>(y);
        const float* others = crowded ? toOthers.ptr<float>(y) : nullptr;
        const float* in = depth.ptr<float>(y);
        const float* s = signal.ptr<float>(y);
        const uchar* isMine = mine.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x) {
            const bool nearer = !others || out[x] < others[x];
            if (out[x] > model.ring - 1.5f && out[x] <= model.ring + 0.5f && nearer) {
                ring.push_back(s[x]);
                ringReach += out[x];
            } else if (in[x] > levelDepth) {
                inside.push_back(s[x]);
                middleX += x;
                middleY += y;
                middleXX += double(x) * x;
                middleYY += double(y) * y;
            }
            if (in[x] > model.inside) {
                ++wholeCount;
                wholeX += x;
                wholeY += y;
            } else if (out[x] <= model.outside && (isMine[x] || nearer)) {
                band.push_back({s[x], float(x), float(y)});
            }
        }
    }
    const bool ringRead = ring.size() >= 8;
    const float ringLevel = ringRead ? midMeanOf(ring) : model.background;
    float background = ringLevel;
    const size_t middleCount = inside.size();
    float level = inside.size() >= 3 ? midMeanOf(inside) : model.particle;
    const float typical = model.particle - model.background;
    if (level - background < 0.5f * typical)
        level = background + typical;
    const double outlineOff = outlineOffset(background, level, model);
    if (ringRead)
        background = withoutEdgeTail(ringLevel, level, ringReach / double(ring.size()),
                                     minePixels.count, outlineOff, model);
    const float measuredContrast = std::max(level - background, 1e-3f);
    double noiseShare = 0;
    if (ringRead) {
        for (float& r : ring)
            r = std::abs(r - ringLevel);
        constexpr double kMadToSigma = 1.4826;
        noiseShare = kMadToSigma * medianOf(ring) / measuredContrast;
    }

    // Each pixel near the edge counts for its share of the way from the background to the
    // particle's level; the pixels deep inside count whole.
    struct Weighed {
        double area = 0, sumX = 0, sumY = 0;
        int halfway = 0; // pixels a quarter to three quarters of the way
    };
    const auto weigh = [&](float contrast) {
        Weighed w{wholeCount, wholeX, wholeY, 0};
        const float scale = 1 / contrast;
        for (const Weighable& p : band) {
            float share = (p.signal - background) * scale;
            w.halfway += share >= 0.25f && share <= 0.75f;
            share = std::clamp(share, -0.5f, 1.5f);
            w.area += share;
            w.sumX += share * p.x;
            w.sumY += share * p.y;
        }
        return w;
    };
    Weighed shares = weigh(measuredContrast);
    // The middle of a particle with no pixels beyond the edge band falls short of its level
    // under blur: how far short follows from its size, read afresh as the level is mended.
    if (model.blur > 0 && levelDepth < 3 * model.blur && middleCount >= 3) {
        const double n = double(middleCount);
        const double spread = std::sqrt(std::max(0.0, middleXX / n - std::pow(middleX / n, 2) +
                                                          middleYY / n - std::pow(middleY / n, 2)));
        // The size sought is the one whose own shortfall, made good, gives it back. Read with
        // the level as it stands, the size is at its largest; the answer lies below it.
        const auto radiusOf = [](const Weighed& w) {
            return std::sqrt(std::max(w.area, 1.0) / std::numbers::pi);
        };
        const auto mendedAt = [&](double radius) {
            const double reached = blurredDiscLevel(radius, model.blur, spread);
            return weigh(measuredContrast / float(std::clamp(reached, 0.3, 1.0)));
        };
        // A few rounds of false position find it to a thousandth.
        const auto excess = [&](double radius) { return radiusOf(mendedAt(radius)) - radius; };
        const double high = radiusOf(shares), low = 0.5 * high;
        const double atHigh = excess(high), atLow = excess(low);
        if (atLow > 0 && atHigh < 0) {
            shares = mendedAt(falsePosition(excess, low, high, atLow, atHigh, 8,
                                            [](double a, double b) { return b - a <= 0.001 * b; }));
        } else {
            shares = mendedAt(high);
        }
    }
    const double area =
        shares.area + tailsBeyondTheBand(std::sqrt(std::max(shares.area, 1.0) / std::numbers::pi),
                                         outlineOff, model);

    FoundParticle particle;
    const double pixels = std::max(minePixels.count, 1);
    const QPointF ofPixels(minePixels.sumX / pixels, minePixels.sumY / pixels);
    // The centroid of the weighed pixels, where it is sound: it places the particle to a
    // fraction of a pixel where the traced pixels alone cannot.
    const QPointF weighed(shares.sumX / shares.area, shares.sumY / shares.area);
    const bool sound = area > 0.5 * minePixels.count && QLineF(ofPixels, weighed).length() < 1.5;
    particle.centroid = QPointF(origin.x + 0.5, origin.y + 0.5) + (sound ? weighed : ofPixels);
    particle.areaPx = std::max(area, 0.0);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mine(own), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, own.tl());
    const auto largest =
        std::max_element(contours.begin(), contours.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
    QPolygonF outline;
    if (largest != contours.end())
        for (const cv::Point& p : *largest)
            outline << QPointF(origin.x + p.x + 0.5, origin.y + p.y + 0.5);
    // The outline runs through the centres of the edge pixels: spread it about the centroid to
    // the measured area.
    const double traced = polygonArea(outline);
    const double scale = traced > 0 ? std::sqrt(particle.areaPx / traced) : 1;
    for (QPointF& p : outline)
        p = particle.centroid + (p - particle.centroid) * std::clamp(scale, 0.5, 3.0);
    if (outline.size() <= 2) {
        // A particle of a pixel or two: a small square of its area.
        const double half = std::sqrt(std::max(particle.areaPx, 0.25)) / 2;
        const QPointF c = particle.centroid;
        outline = QPolygonF({c + QPointF(-half, -half), c + QPointF(half, -half),
                             c + QPointF(half, half), c + QPointF(-half, half)});
    }
    particle.outline = outline;
    const double perimeter = 2 * std::sqrt(std::numbers::pi * std::max(area, 1.0));
    const double edgeWidth = deepest >= 3 ? shares.halfway / perimeter : 0;
    // Central moments as the library forms them.
    const double mu20 = minePixels.sumXX - minePixels.sumX * ofPixels.x(),
                 mu02 = minePixels.sumYY - minePixels.sumY * ofPixels.y(),
                 mu11 = minePixels.sumXY - minePixels.sumX * ofPixels.y();
    return {particle, 0.5 * std::atan2(2 * mu11, mu20 - mu02), edgeWidth, deepest, noiseShare};
}

} // namespace analysis
