#pragma once

#include "picture/DisplayRange.h"
#include "picture/PictureFile.h"

#include <QString>

namespace picture {

class FileSource;

// How the samples of a picture file are shown: grey through the display range, complex by
// their magnitude, colour as 32-bit words.
enum class PixelKind { Grey, Complex, Rgb };
struct SampleForm {
    PixelKind pixels = PixelKind::Grey;
    SampleType sample = SampleType::UInt8; // of a grey sample, or of each part of a complex one
    int bytes = 1;                         // per pixel
};

// Where the planes of a picture (a stack when `depth` is above 1) lie in its file: plane k
// starts at offset + k * stride, its rows follow each other without gaps, the first row on top
// unless `bottomUp`.
struct PlaneLayout {
    QString kind; // the format's name in the reasons given: "MRC", "SER"
    qint64 width = 0;
    qint64 height = 0;
    qint64 depth = 1;
    qint64 offset = 0; // of plane 0
    qint64 stride = 0; // between planes; 0 for the plane's own size
    SampleForm form;
    bool bigEndian = false;
    bool bottomUp = false; // the first row stored is the bottom one
};

// Why the layout cannot be read from a file of `fileSize` bytes, or empty: empty sizes, sides
// and pixel counts beyond the picture limits, planes that run past the end of the file, a
// plane shown that the stack lacks. Nothing is allocated to find out.
QString layoutProblem(const PlaneLayout& layout, qint64 fileSize, int plane);

// Reads plane `plane` alone, after layoutProblem() found nothing, and shows it.
LoadedPicture readPlane(FileSource& source, const PlaneLayout& layout, int plane);

// Decodes one plane of samples: grey stretched from its darkest to its brightest sample,
// complex samples by their magnitude, colour words (blue in the low byte, then green and red;
// the top byte unused) opaque. A null image when there is no memory for it.
QImage decodePlane(const char* data, const SampleForm& form, int width, int height, bool bigEndian);

// Gives `loaded` the pixel size `c` when it can be used, and says why not otherwise.
void applyCalibration(LoadedPicture& loaded, const Calibration& c);

// A refusal with its reason.
LoadedPicture refusedPicture(const QString& why);

} // namespace picture
