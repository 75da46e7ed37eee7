#pragma once

#include "analysis/Particles.h"

#include <opencv2/core/mat.hpp>

// Inside the analysis library only.
namespace analysis {

// What the edge of one particle is measured against.
struct EdgeModel {
    float background = 0;   // the picture's background signal, where no local one can be read
    float particle = 1;     // a typical particle's signal, for particles with no inside to read
    float threshold = 0.5f; // the signal the outlines were traced at
    int inside = 3;         // pixels within this distance of the outline are weighed, not counted
    int outside = 4;        // nor are those this far outside
    int ring = 4;           // the local background is read about this far outside
    // The Gaussian blur of the signal's edges (optics and denoising together), sigma in pixels;
    // 0 when not known. A small particle's middle never reaches its full level under blur:
    // knowing the blur, its level is read back from what its middle does reach.
    float blur = 0;
};

// One particle's area to a fraction of a pixel, with its outline scaled to that area. `labels`
// holds every particle of the neighbourhood (CV_32S, 0 for background), `signal` the flattened
// picture there (CV_32F, particles positive), `origin` the neighbourhood's place in the picture.
// Near the outline each pixel counts for the share of the way its signal lies between the local
// background and the particle's own level: blur and the pixel grid move signal across the edge
// but keep its sum, so the area comes out where a threshold at any level would miss it.
struct MeasuredParticle {
    FoundParticle particle; // outline, centroid and area
    double axisAngle = 0;   // the long axis, radians from the x axis towards y (down)
    // How far apart the outline's quarter and three-quarter levels lie, in pixels: under a
    // Gaussian blur of sigma s, 1.349 s. 0 for a particle too small to tell.
    double edgeWidth = 0;
    double middleDepth = 0; // how far its middle lies from its outline, pixels
    // The spread of the background about it (robust standard deviation) over its contrast:
    // what scatters its edge pixels' shares. 0 when unknown.
    double noiseShare = 0;
};
MeasuredParticle measureParticle(const cv::Mat& labels, int label, const cv::Mat& signal,
                                 cv::Point origin, const EdgeModel& model);

// The line recorded for a particle: its length is the measure.
QLineF sizeLine(const QPolygonF& outline, QPointF centroid, double area, double axisAngle,
                SizeMeasure measure);

} // namespace analysis
