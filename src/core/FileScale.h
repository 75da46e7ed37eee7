#pragma once

#include <QString>

// The scale an instrument file states, turned into what the ruler and the scale dialog would
// have set: a unit the dialog offers, a ruler line along the picture's lower left, and the
// ruler's true length.
namespace FileScale {

struct Setting {
    QString unit;      // "nm", "um" or "mm"
    double pixelSize;  // one picture pixel in `unit`, as precise as the file gave it
    double barLength;  // the round length the ruler stands for, in `unit` (500, 2, ...)
    float rulerLength; // the true length of the ruler line: what the dialog would hold
    float x1, x2, y;   // the ruler line at zoom 1, in surface units (twips)
};

// The unit a microscopist would give sizes on this picture in: the unit in which a bar of about
// a fifth of the field of view reads as 1 to 999, or the next smaller one where two decimals
// there could not tell one pixel from the next. nm at the least, mm at the most.
QString unitFor(double pixelSizeInMetres, int pictureWidth);

// The ruler for a picture of `width` x `height` pixels whose pixel is `pixelSize` x 10^exponent
// metres. The line's ends have so few significant bits that every zoom step keeps them exact,
// and its extent and true length are chosen together so that their ratio is the pixel size to
// about 1e-11: a drag of N pixels then gives N times the pixel size, whatever the zoom.
Setting settingFor(double pixelSize, int exponent, int width, int height);

} // namespace FileScale
