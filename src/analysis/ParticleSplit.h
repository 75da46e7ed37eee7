#pragma once

#include <opencv2/core/mat.hpp>
#include <vector>

// Inside the analysis library only.
namespace analysis {

// Divides one blob of touching particles along the necks between them: a watershed of its
// distance transform from markers at the maxima that stand at least `depth` pixels above the
// neck joining them to a higher one. `mask` is the blob (CV_8U, nonzero inside), `distance` its
// distance transform (CV_32F). Returns the parts as labels 1..n in CV_32S (0 outside), and n.
int splitBlob(const cv::Mat& mask, const cv::Mat& distance, float depth, cv::Mat& labels);

// A notch of a blob's outline: where it lies, its place along the outline, and how far it lies
// inside the outline's convex hull, in pixels.
struct Notch {
    cv::Point at;
    int index;
    double depth;
};
// The outer outline of a blob of one piece, through its edge pixels, and every notch in it;
// empty for a blob of several pieces.
struct BlobOutline {
    std::vector<cv::Point> points;
    std::vector<Notch> notches;
};
BlobOutline outlineOf(const cv::Mat& mask);

// Whether a blob with this outline and this deepest distance to the background may hold several
// particles: touching particles leave a notch in the outline on either side of their neck, or
// where a small one is pressed into a large one. Most single particles are told by that alone,
// before the costlier search for necks.
bool mayHoldSeveral(const BlobOutline& outline, double deepest);

// Divides a blob that has no neck for the distance transform to find: a small particle against
// a large one fills the contact with its own width, but leaves a sharp notch in the outline on
// each side. Cuts along the shortest chord between two deep notches, again in each piece.
// `deepest` is the blob's largest distance to the background; `jitter`, how far noise moves
// its outline, in pixels: notches no deeper than noise makes are not cut at. `nearEdge`, a blob
// near the edge of where we look: noise there can hide the rows of a cut particle along the
// edge and leave its corners for pieces, so the outline must go further round between two
// notches. Returns the pieces as labels 1..n in CV_32S and n; 1, with `labels` untouched, when
// the blob stays whole.
int splitAtNotches(const cv::Mat& mask, const BlobOutline& outline, double deepest, double jitter,
                   bool nearEdge, cv::Mat& labels);

} // namespace analysis
