#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The arithmetic of calibration and particle measurement. Every stored value is single
// precision; sums and products are formed in double precision and narrowed where stored.
namespace Measurement {

inline constexpr qint16 kHighestParticleNumber = 32767;

// Length of a gesture from (x1, y1) to (x2, y2) in surface units.
float gestureLength(float x1, float y1, float x2, float y2);

// Horizontal extent of the ruler line, whichever way it was drawn.
float rulerExtent(float x1, float x2);

// True size from the two-decimal text of the gesture length, the ruler's true length and its
// extent in surface units.
float trueSize(const QString& pixelLenText, float rulerLen, float rulerExtent);

// The true length typed in the scale dialog, and whether it counts as "no length": a value that
// is not a finite number above 0 (-5, 9e99, 1e-50 as a single) reads as 0.
float rulerLengthFromText(const QString& text);
bool isZeroLengthText(const QString& text);

struct LabelPosition {
    float left;
    float top;
};

// Top-left corner of a number label of extent (w, h) for a marker line and a mark position
// (0 upper-left, 1 middle, 2 lower-right). Only the middle of the line counts.
LabelPosition placeLabel(float x1, float y1, float x2, float y2, float w, float h, int markPos);

// Number of the next particle: 1 for an empty record, else the last row's number plus 1.
// Empty when that number would not fit a particle number.
std::optional<qint16> nextParticleNumber(int rowCount, const QString& lastNumberText);

} // namespace Measurement
