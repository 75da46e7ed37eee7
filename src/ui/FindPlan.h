#pragma once

#include "analysis/Particles.h"

#include <QLineF>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <array>
#include <vector>

// What Find particles would record, worked out without a window: the conversion from picture
// pixels to the image surface's units and to true sizes, the particles already in the record,
// and the counts the dialog shows.
namespace FindPlan {

// Picture pixels as the image surface sees them at the current zoom, and the true size a drag
// along a line would record there: its length in surface units written with two decimals, times
// the ruler's true length over its extent.
class PixelScale {
  public:
    PixelScale() = default;
    PixelScale(QSizeF picturePixels, QSizeF surfaceUnits, float rulerLength, float rulerExtent);

    QPointF toSurface(QPointF pixels) const; // each coordinate narrowed to single precision
    QLineF toSurface(const QLineF& pixels) const;
    QPointF toPicture(QPointF units) const;
    float trueSize(const QLineF& pixels) const;
    // True size of a length of `pixels` along the picture's rows, and the reverse.
    double trueLength(double pixels) const;
    double pixelsFor(double trueLength) const;

  private:
    double m_unitsX = 1, m_unitsY = 1; // surface units to a picture pixel
    float m_rulerLength = 0, m_rulerExtent = 1;
};

// A found particle counts as already recorded when the middle of an existing marker line lies
// inside its outline, or within max(2 px, a quarter of its size) of the middle of the line it
// would record. A drag across a particle has its middle inside it; a found particle recorded
// before has its own line again.
bool alreadyRecorded(const analysis::FoundParticle& particle,
                     const std::vector<QPointF>& sortedMiddles);

// Whether finding particles in a picture of `pixels` fits in `availableBytes` (-1: unknown, so
// it is tried and an allocation that fails is caught). The analysis keeps a handful of full-size
// working pictures of up to four bytes a pixel.
bool fitsInMemory(QSize pixels, qint64 availableBytes);
inline constexpr int kBytesPerPixel = 16;

// Where each found particle stands.
enum class Fate { Record, AlreadyRecorded, LeftOut };

struct Plan {
    std::vector<Fate> fates;      // by particle of the result
    std::vector<QLineF> toRecord; // surface units, in reading order
    std::vector<float> sizes;     // true size of each of them
    int alreadyRecorded = 0;
    std::array<int, 6> leftOut{}; // by analysis::LeftOut
    double meanSize = 0;          // of `sizes`; 0 when none
};

// `markerMiddles` in picture pixels, in any order.
Plan make(const analysis::FindResult& result, std::vector<QPointF> markerMiddles,
          const PixelScale& scale);

} // namespace FindPlan
