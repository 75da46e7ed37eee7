#pragma once

#include "picture/DmTags.h"
#include "picture/PictureFile.h"

#include <QString>
#include <map>
#include <optional>

namespace picture {

// The pictures a DM file's ImageList holds, and the one shown.

struct DmAxis {
    std::optional<double> scale;
    std::optional<double> origin; // kept for completeness: a pixel size does not depend on it
    std::optional<QString> units;
};

// One ImageList entry, as far as a picture needs it.
struct DmEntry {
    std::optional<DmData> data;
    std::optional<qint64> dataType;
    std::map<qint64, qint64> dimensions; // index → length, for the first few indexes
    qint64 dimensionCount = 0;
    bool calibrated = false; // it has a Calibrations group
    DmAxis axes[2];
};

// Collects ImageList/<n>/ImageData/{Data, DataType, Dimensions/<k>,

struct DmImages {
    QString error;                     // why the tag tree was refused; empty when it is sound
    std::map<qint64, DmEntry> entries; // by ImageList index
};

// Collects ImageList/<n>/ImageData/{Data, DataType, Dimensions/<k>,
// Calibrations/Dimension/<k>/{Scale, Origin, Units}} and nothing else, in one walk of the tree
// of a DM file of `version` whose data is in the given byte order.
DmImages readDmImages(FileSource& source, int version, bool littleEndian);

// The entry shown. DM writes a small thumbnail as the first ImageList entry of a file that
// holds a picture, so entry 0 is passed over when another picture follows it; a file whose
// only picture is entry 0 shows that one. Null when no entry is a two-dimensional picture.
const DmEntry* chosenDmEntry(const std::map<qint64, DmEntry>& entries);

// The pixel size from the first two calibration dimensions (x, then y), each a scale in its
// unit per pixel. Only a length unit counts; the origin does not change a pixel's size.
void calibrateDm(LoadedPicture& loaded, const DmEntry& e, int version);

} // namespace picture
