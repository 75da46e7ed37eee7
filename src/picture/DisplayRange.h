#pragma once

#include <QImage>

namespace picture {

// The form a decoded picture is shown and measured in: RGB32, ARGB32(_Premultiplied) or
// Grayscale8, which paint without conversion. A picture with more than 8 bits a sample (16-bit
// grey or colour, floating point) is stretched linearly from its own darkest to its brightest
// sample, one range for all colour channels so hues keep their balance: a camera that fills 12
// of 16 bits would otherwise show almost black. 8-bit pictures come back exactly as they are.
QImage displayForm(QImage decoded);

// The sample types of grey pictures that Qt has no image format for.
enum class SampleType {
    UInt8,
    Int8,
    UInt16,
    Int16,
    UInt32,
    Int32,
    Float16, // IEEE half precision, as MRC mode 12 stores
    Float32,
    Float64
};
int sampleBytes(SampleType type);

// One plane of grey samples, `bytesPerRow` apart (negative when the rows are read from the last
// up), stretched onto 8-bit grey from its darkest to its brightest finite sample as deep
// pictures are. NaN shows black; infinities take the end of the range they point to.
// `bigEndian` says how the samples are stored.
QImage stretchedGrey(const char* data, qint64 bytesPerRow, int width, int height, SampleType type,
                     bool bigEndian);

// True for the formats that carry more than 8 bits a sample.
bool isDeepFormat(QImage::Format format);

} // namespace picture
