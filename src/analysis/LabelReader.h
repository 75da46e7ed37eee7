#pragma once

#include <QImage>
#include <QString>
#include <optional>

// Reading the printed length of a scale bar: the characters with Tesseract, then the number and
// unit from the characters. Tesseract types stay inside the analysis library.
namespace analysis {

struct LabelLength {
    double value = 0; // as printed: 500, 0.5, 2
    int exponent = 0; // the unit's power of ten of the metre: -12 pm, -10 Å, -9 nm, -6 µm, -3 mm
};

// The number and unit of a label's text: "500 nm", "2 µm" (µ, μ or u), "100nm", "0.5 µm",
// "1 mm", "200 pm", "5 Å"; a comma may stand for the point. Nothing when the text is not a
// positive number followed by one of those units.
std::optional<LabelLength> parseLabel(const QString& text);

// The folder holding eng.traineddata: TESSDATA_PREFIX (the folder itself or its parent), a
// `tessdata` folder beside the program (how the Windows build ships it), then the places
// Debian's packages install it. Empty when none has it.
QString tessdataFolder();

// The text of one printed line: `line` is 8-bit grey, dark characters on a light ground, at a
// size where the characters stand about 40 pixels high. Only the characters a length label
// holds are considered. Empty when the reader's data cannot be found. Safe to call from any
// thread (one reader is shared, one call at a time).
QString readLine(const QImage& line);

} // namespace analysis
