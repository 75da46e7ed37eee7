#pragma once

#include <QImage>

namespace picture {

// The form a decoded picture is shown and measured in: RGB32, ARGB32(_Premultiplied) or
// Grayscale8, which paint without conversion. A picture with more than 8 bits a sample (16-bit
// grey or colour, floating point) is stretched linearly from its own darkest to its brightest
// sample, one range for all colour channels so hues keep their balance: a camera that fills 12
// of 16 bits would otherwise show almost black. 8-bit pictures come back exactly as they are.
QImage displayForm(QImage decoded);

// True for the formats that carry more than 8 bits a sample.
bool isDeepFormat(QImage::Format format);

} // namespace picture
