#pragma once

#include "analysis/LabelReader.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

// Finding a micrograph's scale bar: a straight horizontal bar of one colour that stands out
// from what surrounds it, with its printed length above it, below it or in a gap of the bar.
// Geometry is in picture pixels of the picture as loaded, x and y running along pixel edges:
// pixel i covers [i, i + 1).
namespace analysis {

struct ScaleBar {
    double left = 0, right = 0;       // the ends the printed length runs between
    double top = 0, bottom = 0;       // the bar's upper and lower edges
    bool bright = true;               // light on dark (otherwise dark on light)
    bool ticked = false;              // end ticks (an I-beam): the ends are the ticks' centres
    bool split = false;               // the label sits in a gap of the bar line
    QRect labelBox;                   // where the printed length is
    QString labelText;                // the label as read, empty when nothing could be read
    std::optional<LabelLength> label; // its number and unit, when they could be read

    double length() const { return right - left; }
    double thickness() const { return bottom - top; }
};

// The picture's scale bar, or nothing when the picture shows none. A bar-like edge or stripe
// with no printed text beside it is not taken for a scale bar.
std::optional<ScaleBar> findScaleBar(const QImage& picture);

} // namespace analysis
