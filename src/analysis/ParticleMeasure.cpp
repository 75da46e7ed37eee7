#include "analysis/ParticleMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace analysis {

namespace {

float medianOf(std::vector<float>& values)
{
    if (values.empty())
        return 0;
    auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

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

MeasuredParticle measureParticle(const cv::Mat& labels, int label, const cv::Mat& signal,
                                 cv::Point origin, const EdgeModel& model)
{
    // The particle's pixels, the rest, and the rest without the other particles, in one pass:
    // thousands of small particles make the passes count.
    cv::Mat mine(labels.size(), CV_8UC1), notMine(labels.size(), CV_8UC1),
        notOthers(labels.size(), CV_8UC1);
    bool crowded = false;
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
        }
    }
    cv::Mat toMine, toOthers, depth;
    cv::distanceTransform(notMine, toMine, cv::DIST_L2, cv::DIST_MASK_3);
    cv::distanceTransform(mine, depth, cv::DIST_L2, cv::DIST_MASK_3);
    if (crowded)
        cv::distanceTransform(notOthers, toOthers, cv::DIST_L2, cv::DIST_MASK_3);

    // The local background from the ring at the edge of the weighed band, the particle's own
    // level from its inside: for a small particle, from its middle.
    double deepest = 0;
    cv::minMaxLoc(depth, nullptr, &deepest);
    // A particle too small to have pixels that deep is read from the pixels deeper than 70 % of
    // its deepest: its middle is still at the particle's level where the edge band is not.
    constexpr float kMiddle = 0.7f;
    const float levelDepth = std::min(float(model.inside), kMiddle * float(deepest));
    std::vector<float> ring, inside;
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x) {
            const float out = toMine.at<float>(y, x);
            const bool nearer = !crowded || out < toOthers.at<float>(y, x);
            if (out > model.outside - 1.5f && out <= model.outside + 0.5f && nearer)
                ring.push_back(signal.at<float>(y, x));
            else if (depth.at<float>(y, x) > levelDepth)
                inside.push_back(signal.at<float>(y, x));
        }
    const float background = ring.size() >= 8 ? medianOf(ring) : model.background;
    float level = inside.size() >= 9 ? medianOf(inside) : model.particle;
    const float typical = model.particle - model.background;
    if (level - background < 0.5f * typical)
        level = background + typical;
    const float contrast = std::max(level - background, 1e-3f);

    double area = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x) {
            double share;
            if (depth.at<float>(y, x) > model.inside)
                share = 1;
            else if (toMine.at<float>(y, x) <= model.outside &&
                     (!crowded || mine.at<uchar>(y, x) ||
                      toMine.at<float>(y, x) < toOthers.at<float>(y, x)))
                share = std::clamp((signal.at<float>(y, x) - background) / contrast, -0.5f, 1.5f);
            else
                continue;
            area += share;
            sumX += share * x;
            sumY += share * y;
        }

    FoundParticle particle;
    const cv::Moments m = cv::moments(mine, true);
    // The centroid of the weighed pixels, where it is sound: it places the particle to a
    // fraction of a pixel where the traced pixels alone cannot.
    const QPointF ofPixels(m.m10 / m.m00, m.m01 / m.m00);
    const QPointF weighed(sumX / area, sumY / area);
    const bool sound = area > 0.5 * m.m00 && QLineF(ofPixels, weighed).length() < 1.5;
    particle.centroid = QPointF(origin.x + 0.5, origin.y + 0.5) + (sound ? weighed : ofPixels);
    particle.areaPx = std::max(area, 0.0);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mine, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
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
    return {particle, 0.5 * std::atan2(2 * m.mu11, m.mu20 - m.mu02)};
}

} // namespace analysis
