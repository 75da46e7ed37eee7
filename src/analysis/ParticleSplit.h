#pragma once

#include <opencv2/core/mat.hpp>

// Inside the analysis library only.
namespace analysis {

// Divides one blob of touching particles along the necks between them: a watershed of its
// distance transform from markers at the maxima that stand at least `depth` pixels above the
// neck joining them to a higher one. `mask` is the blob (CV_8U, nonzero inside), `distance` its
// distance transform (CV_32F). Returns the parts as labels 1..n in CV_32S (0 outside), and n.
int splitBlob(const cv::Mat& mask, const cv::Mat& distance, float depth, cv::Mat& labels);

// Divides a blob that has no neck for the distance transform to find: a small particle against
// a large one fills the contact with its own width, but leaves a sharp notch in the outline on
// each side. Cuts along the shortest chord between two deep notches, again in each piece.
// `deepest` is the blob's largest distance to the background; `jitter`, how far noise moves
// its outline, in pixels: notches no deeper than noise makes are not cut at. `nearEdge`, a blob
// near the edge of where we look: noise there can hide the rows of a cut particle along the
// edge and leave its corners for pieces, so the outline must go further round between two
// notches. Returns the pieces as labels 1..n in CV_32S and n; 1, with `labels` untouched, when
// the blob stays whole.
int splitAtNotches(const cv::Mat& mask, double deepest, double jitter, bool nearEdge,
                   cv::Mat& labels);

} // namespace analysis
