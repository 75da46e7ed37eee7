#include "analysis/EdgeSnap.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace analysis {

namespace {

// Distance between two samples of a profile, in pixels: fine enough that the parabola through
// the three highest slopes places the step to a few hundredths of a pixel.
constexpr double kStep = 0.25;
// A clear edge stands this many times above the noise of the smoothed slope...
constexpr double kNoiseFactor = 4.0;
// ...and climbs at least this many grey levels (of 255) per pixel, so that an even shading or
// the rounding of a noise-free picture is never taken for an edge.
constexpr double kLeastSlope = 1.0;
// How far beside the line a profile reads at most, in pixels.
constexpr double kWidestAcross = 3.0;

// The brightness of the pixels around one end, read once: samples, noise and all come from it.
class GreyPatch {
  public:
    GreyPatch(const QImage& picture, QPointF centre, int radius)
    {
        const QRect all = picture.rect();
        m_area = QRect(int(std::floor(centre.x())) - radius, int(std::floor(centre.y())) - radius,
                       2 * radius + 1, 2 * radius + 1) &
                 all;
        if (m_area.isEmpty()) // the end lies beyond the picture: read its nearest pixels
            m_area = QRect(std::clamp(int(centre.x()), 0, all.right()),
                           std::clamp(int(centre.y()), 0, all.bottom()), 1, 1);
        m_grey.reserve(std::size_t(m_area.width()) * std::size_t(m_area.height()));
        for (int y = m_area.top(); y <= m_area.bottom(); ++y)
            readRow(picture, y);
    }

    // Bilinear between pixel centres; beyond the patch its border pixels continue.
    double at(QPointF p) const
    {
        const double x = p.x() - 0.5, y = p.y() - 0.5;
        const double fx = std::floor(x), fy = std::floor(y);
        const int x0 = int(fx), y0 = int(fy);
        const double ax = x - fx, ay = y - fy;
        return (1 - ay) * ((1 - ax) * pixel(x0, y0) + ax * pixel(x0 + 1, y0)) +
               ay * ((1 - ax) * pixel(x0, y0 + 1) + ax * pixel(x0 + 1, y0 + 1));
    }

    // The pixel noise, from the differences of neighbours across: their median is untouched
    // by the few that straddle an edge.
    double noise() const
    {
        std::vector<double> steps;
        for (int y = m_area.top(); y <= m_area.bottom(); ++y)
            for (int x = m_area.left(); x < m_area.right(); ++x)
                steps.push_back(std::abs(pixel(x + 1, y) - pixel(x, y)));
        if (steps.empty())
            return 0;
        auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        // A median absolute value of a normal difference is 0.6745 of its sigma, which is
        // sqrt(2) times a pixel's.
        return *middle / 0.6745 / std::sqrt(2.0);
    }

  private:
    void readRow(const QImage& picture, int y)
    {
        const int left = m_area.left(), right = m_area.right();
        if (picture.format() == QImage::Format_Grayscale8) {
            const uchar* line = picture.constScanLine(y);
            for (int x = left; x <= right; ++x)
                m_grey.push_back(line[x]);
        } else if (picture.format() == QImage::Format_RGB32 ||
                   picture.format() == QImage::Format_ARGB32) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = left; x <= right; ++x)
                m_grey.push_back(luma(line[x]));
        } else {
            for (int x = left; x <= right; ++x)
                m_grey.push_back(luma(picture.pixel(x, y)));
        }
    }
    static float luma(QRgb c)
    {
        return float(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
    }
    double pixel(int x, int y) const
    {
        x = std::clamp(x, m_area.left(), m_area.right()) - m_area.left();
        y = std::clamp(y, m_area.top(), m_area.bottom()) - m_area.top();
        return m_grey[std::size_t(y) * std::size_t(m_area.width()) + std::size_t(x)];
    }

    QRect m_area;
    std::vector<float> m_grey;
};

std::vector<double> gaussian(double sigmaSamples)
{
    const int radius = std::max(1, int(std::ceil(3 * sigmaSamples)));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[std::size_t(i + radius)] =
            std::exp(-0.5 * (i * i) / (sigmaSamples * sigmaSamples));
    for (double& k : kernel)
        k /= sum;
    return kernel;
}

struct Across {
    QPointF offset; // from the line, square to it
    double weight = 0;
};

// Where a profile reads beside its line, and how much each read counts. Reading a band rather
// than one row of pixels quiets the noise; but across a round particle a chord beside the
// diameter is shorter by about offset^2 / radius, so the band is kept narrow on small
// particles: its Gaussian sigma^2 is a fortieth of the line's length, which costs at most
// 0.05 pixel of the size on a disc the line spans.
std::vector<Across> acrossTheLine(QPointF along, double lineLength)
{
    const double sigma = std::min(kWidestAcross / 2, std::sqrt(lineLength / 40));
    const QPointF square(-along.y(), along.x());
    std::vector<Across> out;
    if (sigma < 0.3)
        return {Across{QPointF(0, 0), 1.0}};
    const int reach = int(std::ceil(2 * sigma / 0.5));
    double sum = 0;
    for (int k = -reach; k <= reach; ++k) {
        const double o = k * 0.5;
        out.push_back(Across{square * o, std::exp(-0.5 * o * o / (sigma * sigma))});
        sum += out.back().weight;
    }
    for (Across& a : out)
        a.weight /= sum;
    return out;
}

// The slope of the smoothed brightness along one end's window, walking inwards: slope[i] is
// at t = from + i * kStep pixels from the end.
struct Window {
    QPointF end, inwards;
    double from = 0; // pixels from the end, negative: outside the line
    std::vector<double> slope;
    double noise = 0; // sigma of a slope sample that noise alone gives
};

Window slopeAlong(const QImage& picture, QPointF end, QPointF inwards, double outwards,
                  double inside, double lineLength, const EdgeSearch& search)
{
    Window w{end, inwards, -outwards, {}, 0};
    const std::vector<double> kernel = gaussian(search.smoothingPx / kStep);
    const int radius = int(kernel.size() / 2);
    const int samples = int(std::floor((outwards + inside) / kStep)) + 1;
    // Read beyond the window by the kernel and one step more, so that every slope in the
    // window is smoothed alike.
    const int margin = radius + 1;
    const int reach =
        int(std::ceil(std::max(outwards, inside) + (margin + 1) * kStep + kWidestAcross)) + 2;
    const GreyPatch patch(picture, end, reach);
    const std::vector<Across> across = acrossTheLine(inwards, lineLength);
    std::vector<double> raw(std::size_t(samples + 2 * margin), 0.0);
    for (int i = 0; i < int(raw.size()); ++i) {
        const QPointF at = end + inwards * (w.from + (i - margin) * kStep);
        for (const Across& a : across)
            raw[std::size_t(i)] += a.weight * patch.at(at + a.offset);
    }
    std::vector<double> smooth(raw.size(), 0.0);
    for (int i = radius; i < int(raw.size()) - radius; ++i)
        for (int k = -radius; k <= radius; ++k)
            smooth[std::size_t(i)] += kernel[std::size_t(k + radius)] * raw[std::size_t(i + k)];
    w.slope.resize(std::size_t(samples));
    for (int i = 0; i < samples; ++i) {
        const std::size_t j = std::size_t(i + margin);
        w.slope[std::size_t(i)] = (smooth[j + 1] - smooth[j - 1]) / (2 * kStep);
    }
    // The slope of a Gaussian-smoothed white noise of sigma s has the sigma
    // s / sqrt(4 sqrt(pi) sigma^3); interpolating between pixels only lowers it.
    const double g = search.smoothingPx;
    w.noise = patch.noise() / std::sqrt(4 * std::sqrt(std::numbers::pi) * g * g * g);
    return w;
}

// The strongest slope of this sign that is a peak inside the window (not at its border, where
// the steepest part may lie beyond), or -1.
int strongestPeak(const Window& w, int sign)
{
    int best = -1;
    for (int i = 1; i + 1 < int(w.slope.size()); ++i) {
        const double s = sign * w.slope[std::size_t(i)];
        if (s >= sign * w.slope[std::size_t(i - 1)] && s > sign * w.slope[std::size_t(i + 1)] &&
            (best < 0 || s > sign * w.slope[std::size_t(best)]))
            best = i;
    }
    return best;
}

double peakHeight(const Window& w, int sign)
{
    const int i = strongestPeak(w, sign);
    return i < 0 ? 0.0 : std::max(0.0, sign * w.slope[std::size_t(i)]);
}

std::optional<QPointF> edgeIn(const Window& w, int sign)
{
    const int i = strongestPeak(w, sign);
    if (i < 0)
        return std::nullopt;
    const double a = sign * w.slope[std::size_t(i - 1)];
    const double b = sign * w.slope[std::size_t(i)];
    const double c = sign * w.slope[std::size_t(i + 1)];
    if (b < std::max(kNoiseFactor * w.noise, kLeastSlope))
        return std::nullopt;
    // The vertex of the parabola through the three samples around the peak.
    const double bend = a - 2 * b + c;
    const double offset = bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0;
    return w.end + w.inwards * (w.from + (i + offset) * kStep);
}

} // namespace

SnappedEnds snapEnds(const QImage& picture, const QLineF& line, const EdgeSearch& search)
{
    const double length = line.length();
    if (picture.isNull() || !(length >= 2 * kStep) || !(search.windowPx > 0) ||
        !(search.smoothingPx > 0))
        return {};
    const QPointF along = (line.p2() - line.p1()) / length;
    const double inside = std::min(search.windowPx, length / 2);
    const Window first =
        slopeAlong(picture, line.p1(), along, search.windowPx, inside, length, search);
    const Window second =
        slopeAlong(picture, line.p2(), -along, search.windowPx, inside, length, search);
    // Walking inwards from either end, the particle's edge is the same kind of step: up into a
    // bright particle, down into a dark one. The kind that both ends see more strongly wins,
    // so a stray step at one end cannot turn the other end's edge around.
    const int sign = peakHeight(first, +1) + peakHeight(second, +1) >=
                             peakHeight(first, -1) + peakHeight(second, -1)
                         ? +1
                         : -1;
    return {edgeIn(first, sign), edgeIn(second, sign)};
}

} // namespace analysis
