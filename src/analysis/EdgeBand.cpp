#include "analysis/EdgeBand.h"

#include "analysis/BlurredDisc.h"
#include "analysis/Median.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/core/utility.hpp>

namespace analysis {

namespace {

// Noise moves pixels into the quarter-to-three-quarter window and out of it: on the whole more
// in, for more of the band lies outside it, so an edge reads wider than its blur makes it.
// Returns the width a noiseless edge would give, for noise `tau` (in shares of the step) over a
// band from `inner` blur widths inside the edge to `outer` outside it.
double noiselessWidth(double width, double tau, double inner, double outer)
{
    if (tau <= 0.005)
        return width;
    constexpr int kSteps = 400;
    const double step = (inner + outer) / kSteps;
    double windowed = 0, noiseless = 0;
    for (int i = 0; i < kSteps; ++i) {
        const double share = normalShare(inner - (i + 0.5) * step); // of a pixel that far out
        windowed += normalShare((0.75 - share) / tau) - normalShare((0.25 - share) / tau);
        noiseless += share >= 0.25 && share <= 0.75;
    }
    return windowed > 0 ? width * noiseless / windowed : width;
}

struct EdgeReading {
    float blur = 0;    // sigma in pixels; 0 when too few particles can tell
    double radius = 0; // of the typical particle, pixels
};

// The blur of the particles' edges from the width of the edges of a sample of them spread over
// the picture, measured with `model`.
EdgeReading blurOfEdges(const std::vector<cv::Rect>& boxes, const EdgeMeasure& measure,
                        const EdgeModel& model)
{
    constexpr size_t kSample = 256;        // enough for a steady median
    constexpr double kPixelBudget = 60000; // large particles: fewer of them,
    constexpr size_t kFewest = 16;         // but never fewer than this
    const size_t step = std::max<size_t>(1, (boxes.size() + kSample - 1) / kSample);
    std::vector<size_t> candidates;
    double pixels = 0;
    for (size_t i = 0; i < boxes.size(); i += step) {
        candidates.push_back(i);
        pixels += boxes[i].area();
    }
    // Thinned evenly, so that the sample still spreads over the whole picture.
    const size_t thin = std::clamp<size_t>(size_t(std::ceil(pixels / kPixelBudget)), 1,
                                           std::max<size_t>(1, candidates.size() / kFewest));
    std::vector<size_t> chosen;
    for (size_t k = 0; k < candidates.size(); k += thin)
        chosen.push_back(candidates[k]);
    std::vector<MeasuredParticle> measured(chosen.size());
    cv::parallel_for_(cv::Range(0, int(chosen.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i)
            measured[size_t(i)] = measure(chosen[size_t(i)], model);
    });
    std::vector<double> widths, radii, noise;
    for (const MeasuredParticle& m : measured)
        if (m.edgeWidth > 0) {
            widths.push_back(m.edgeWidth);
            radii.push_back(std::sqrt(m.particle.areaPx / std::numbers::pi));
            noise.push_back(m.noiseShare);
        }
    if (widths.size() < 5)
        return {};
    // The typical edge on the typical particle: a small one's edge bends and falls short of
    // its level, which narrows it; the blur that gives this width on this size is the blur.
    double width = medianOf(widths);
    const double radius = medianOf(radii);
    // The band's reach in blur widths, from the blur as the width reads it.
    const double roughBlur = std::max(0.3, blurOfEdgeWidth(width, radius));
    width =
        noiselessWidth(width, medianOf(noise), model.inside / roughBlur, model.outside / roughBlur);
    return {std::clamp(float(blurOfEdgeWidth(width, radius)), 0.3f, 8.f), radius};
}

// How far the band reaches past the edge, in blur widths: when sizes are measured, and when the
// blur itself is read. Past 2 the tail holds under 1 % of a step. The tails cut off outside and
// inside the band balance on a straight edge; on a bent one the outer is the longer, by
// 2 (blur / radius)^2 times the tail's first moment of the size: 0.16 % at a radius of 5 blur
// widths with 2 of them, 0.17 % at a radius of 8 with 1.5. The measure gives that back, as
// well as a straight edge's model can; particles at least 8 blur widths wide, where it is
// small, are measured in the narrower band, for each pixel less carries less of the
// background's texture and noise into the area.
constexpr double kTail = 2;
constexpr double kNarrowTail = 1.5;
constexpr double kNarrowFrom = 8; // radius in blur widths
constexpr double kGenerousTail = 3;

// The band weighed about each outline, once the blur is known: wide enough for the blur's tail
// on either side, and no wider, for every pixel in it carries the background's texture and
// noise into the area. `thresholdShare` is where the threshold lies between the background (0)
// and a typical particle (1): away from halfway, the outline moves off the edge, and the band
// reaches further on the side it moved from.
void fitBandToBlur(EdgeModel& model, float thresholdShare, double tail)
{
    constexpr double kDeadZone = 0.5; // blur widths the outline may move off the edge unheeded
    const double share = std::clamp(double(thresholdShare), 0.02, 0.98);
    // How far inside the edge the threshold's outline lies, in blur widths.
    const double off = normalQuantile(share);
    const double sigma = model.blur;
    model.outside = std::max(2, int(std::ceil(sigma * (tail + std::max(0.0, off - kDeadZone)))));
    model.inside = std::max(1, int(std::ceil(sigma * (tail + std::max(0.0, -off - kDeadZone)))));
    model.ring = model.outside + 1;
}

} // namespace

void fitEdgeBand(EdgeModel& model, const std::vector<cv::Rect>& boxes, float thresholdShare,
                 const EdgeMeasure& measure)
{
    // The blur is read from the edges measured with a band fitted to the blur read before: a
    // band too narrow for the blur hides part of it. Then the band is narrowed to what the blur
    // needs.
    double typicalRadius = 0;
    for (int round = 0; round < 3; ++round) {
        const EdgeReading reading = blurOfEdges(boxes, measure, model);
        const float blur = reading.blur;
        typicalRadius = reading.radius;
        const bool settled = std::abs(blur - model.blur) < 0.02f * blur;
        model.blur = blur;
        if (blur == 0 || settled)
            break;
        fitBandToBlur(model, thresholdShare, kGenerousTail);
    }
    if (model.blur > 0)
        fitBandToBlur(model, thresholdShare,
                      typicalRadius >= kNarrowFrom * model.blur ? kNarrowTail : kTail);
}

} // namespace analysis
