#pragma once

#include <QString>
#include <optional>

// A scale bar found on the picture, turned into what a hand-drawn ruler and the scale dialog
// would hold: a ruler line exactly over the bar, and the printed length as the user would type it.
namespace BarScale {

struct Line {
    float x1, x2, y; // at zoom 1, in surface units (twips)
};

// The ruler from picture x `left` to `right` (pixel edges, to a fraction of a pixel) at height
// `y`, on a picture whose larger side is `pictureSide` pixels. The ends keep the fraction to
// within a few thousandths of a pixel, with so few significant bits that every zoom step moves
// them exactly: the ruler's extent stays the bar's length at every zoom.
Line lineFor(double left, double right, double y, int pictureSide);

struct Length {
    QString text; // at most the length box's four characters
    QString unit; // "nm", "um" or "mm"
};

// The printed length `value` x 10^exponent metres as the dialog takes it: in the label's own
// unit, except that a number below 1 goes to the next smaller unit ("0.5 µm" gives 500 nm, as
// a microscopist says it, and sizes keep their digits), and pm and Å become nm. Where the number
// does not fit the four characters in that unit, the nearest unit where it does. Nothing when
// no unit the dialog offers holds it in four characters.
std::optional<Length> dialogLength(double value, int exponent);

} // namespace BarScale
