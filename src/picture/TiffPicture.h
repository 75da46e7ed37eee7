#pragma once

#include "picture/InstrumentCalibration.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace picture {

class TiffDirectory;

// The length calibration a TIFF's own tags carry, whoever decodes its pixels. The layouts are
// tried in this order and the first one that can be used wins: FEI (tag 34682, then 34680),
// Zeiss (34118), OME-XML, then ImageJ in the ImageDescription; each later one that can be used
// is compared with it (CalibrationReading::disagreements). When none can be used, the
// problem of the first one found is given. `fileName` (no folder) picks this file's picture
// out of an OME-XML that describes a set of files.
CalibrationReading tiffCalibration(const TiffDirectory& dir, const QString& fileName = {});

// What the TIFF reader of this program adds to Qt's: the calibration, the pages of a stack, and
// the decoded picture when Qt's plugin cannot decode it (see decodesTiffItself()).
//
// A file of several pages is a stack when its pages have the size and the sample type of the
// first; pages of another size or type (thumbnails, reduced copies) are not counted, and plane
// k is the k-th page of the stack. The calibration is the first page's: instruments and ImageJ
// write it there for the whole stack.
struct TiffReading {
    QString error;            // the directory or the data is refused
    bool decodedHere = false; // `image` holds the picture; otherwise Qt decodes it
    QImage image;
    CalibrationReading calibration;
    int planes = 1;
    int qtImage = 0; // the page Qt's plugin decodes, counted among all the file's pages
};
TiffReading readTiff(QIODevice& device, int plane = 0);

// Pages beyond this many are not looked at: a directory costs a few reads, and real stacks of
// more pages are rare; they show their first this many.
inline constexpr int kMaxTiffPages = 10000;

} // namespace picture
