#pragma once

#include "analysis/ParticleMeasure.h"

#include <functional>
#include <opencv2/core/types.hpp>
#include <vector>

// Inside the analysis library only.
namespace analysis {

// Measures particle `index` (of those fitEdgeBand is given) with `model`.
using EdgeMeasure = std::function<MeasuredParticle(size_t index, const EdgeModel& model)>;

// Fits the band each particle is measured in to the picture's blur: reads the blur (sigma) from
// the edges of a sample of the particles in `boxes`, none of them cut by the edge, and sets
// model.blur and the band's reach. `thresholdShare` is where the threshold lies between the
// background (0) and a typical particle (1). Leaves the band as it was when too few particles
// can tell the blur (model.blur is then 0).
void fitEdgeBand(EdgeModel& model, const std::vector<cv::Rect>& boxes, float thresholdShare,
                 const EdgeMeasure& measure);

} // namespace analysis
