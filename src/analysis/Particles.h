#pragma once

#include <QImage>
#include <QLineF>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <functional>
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
    std::optional<int> threshold;     // 0..255 on the prepared picture; automatic when empty
    double smallestPx = 0;            // size limits on the recorded measure, in pixels
    double largestPx = 0;             // 0: no upper limit
    bool splitTouching = true;
    SizeMeasure measure = SizeMeasure::EquivalentCircle;
    QRect region; // where to look; empty: the whole picture
};

struct FoundParticle {
    QPolygonF outline;
    QPointF centroid;
    double areaPx = 0;
    double sizePx = 0; // the chosen measure
    QLineF sizeLine;   // the line recorded for it: its length is sizePx
    LeftOut leftOut = LeftOut::No;
};

struct FindResult {
    Polarity polarity = Polarity::Dark;
    int threshold = 0;
    QRect dataBar;                        // the instrument's data bar, empty when none
    std::vector<FoundParticle> particles; // recorded ones in reading order, left-out ones after
    bool cancelled = false;
    QString problem; // why nothing can be found (a flat picture...), or empty
    int recordedCount() const;
};

// Returns false to cancel; `fraction` runs from 0 to 1.
using Progress = std::function<bool(double fraction)>;

} // namespace analysis
