#pragma once

#include <QImage>
#include <QLineF>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Finding particles in a micrograph. All geometry is in picture pixels of the picture as
// loaded, with (0, 0) at the top-left corner of the top-left pixel.
namespace analysis {

enum class Polarity { Dark, Bright }; // particles darker or brighter than the background
enum class SizeMeasure { EquivalentCircle, MaxFeret, MinFeret };
enum class LeftOut { No, CutByEdge, TooSmall, TooLarge, InDataBar, OutsideRegion };

struct FindSettings {
    std::optional<Polarity> polarity; // detected from the picture when empty
    // 0..255 on the prepared picture: 0 is the background's level, 255 twice a typical
    // particle's contrast over it, so the automatic threshold sits near 57. Automatic when empty.
    std::optional<int> threshold;
    double smallestPx = 0; // size limits on the recorded measure, in pixels
    double largestPx = 0;  // 0: no upper limit
    bool splitTouching = true;
    SizeMeasure measure = SizeMeasure::EquivalentCircle;
    QRect region; // where to look; empty: the whole picture
};

struct FoundParticle {
    QPolygonF outline;
    QPointF centroid;
    double areaPx = 0;
    double sizePx = 0;    // the chosen measure
    QLineF sizeLine;      // the line recorded for it: its length is sizePx
    double axisAngle = 0; // its long axis, radians from the x axis towards y (down)
    LeftOut leftOut = LeftOut::No;
};

// Why nothing, or nothing useful, can be found. The dialog words these itself in both languages;
// FindResult::problem carries the English words for the log.
enum class FindProblem {
    None,
    FlatPicture,         // the picture holds no contrast at all
    NoParticles,         // nothing stands out of the background
    ThresholdEverything, // the threshold takes in half the picture or more
    ThresholdNothing,    // the threshold leaves nothing
    TooLarge,            // the picture does not fit in the memory available
    Cancelled,
};
QString problemText(FindProblem problem);

struct FindResult {
    Polarity polarity = Polarity::Dark;
    int threshold = 0;
    QRect dataBar;                        // the instrument's data bar, empty when none
    std::vector<FoundParticle> particles; // recorded ones in reading order, left-out ones after
    bool cancelled = false;
    FindProblem problemKind = FindProblem::None;
    QString problem; // why nothing can be found (a flat picture...), or empty
    int recordedCount() const;
};

// The same result under another size measure and other size limits, as find() would give it
// with them: the particles are the same, only their sizes, which are too small or too large,
// and the order, change. Cheap enough to follow a spin box on the interface thread.
FindResult withSizing(FindResult result, SizeMeasure measure, double smallestPx, double largestPx);
// Whether two settings differ in their size measure and size limits at most.
bool sameApartFromSizing(const FindSettings& a, const FindSettings& b);

// Returns false to cancel; `fraction` runs from 0 to 1.
using Progress = std::function<bool(double fraction)>;

// Finds the particles of one picture. The costly work (grey, background flattening, denoising,
// the data bar, polarity and automatic threshold) is done once by the constructor; find() is
// cheap enough to follow a slider. Safe to call find() from several threads at once.
class ParticleFinder {
  public:
    explicit ParticleFinder(const QImage& picture, const Progress& progress = {});
    ~ParticleFinder();
    ParticleFinder(ParticleFinder&&) noexcept;
    ParticleFinder& operator=(ParticleFinder&&) noexcept;

    bool cancelled() const;
    Polarity detectedPolarity() const;
    int automaticThreshold(Polarity polarity) const; // 0..255, as FindSettings::threshold
    QRect dataBar() const;                           // empty when none
    FindProblem problemKind() const;                 // FlatPicture, TooLarge or Cancelled
    QString problem() const;                         // empty when fine
    // A smallest size that keeps noise out on this picture, in pixels: the dialog's default.
    double suggestedSmallestPx() const;

    FindResult find(const FindSettings& settings, const Progress& progress = {}) const;

    struct Prepared; // the picture as the finder sees it (inside the analysis library only)

  private:
    std::unique_ptr<Prepared> d;
};

} // namespace analysis
