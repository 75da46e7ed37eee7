#pragma once

#include <QString>
#include <optional>

namespace picture {

// The size of one pixel as an instrument file states it. The value stays in the file's own unit
// (a power of ten of the metre) so that converting it to the unit shown costs one exact scaling.
struct Calibration {
    double pixelWidth = 0;  // along x, in 10^exponent metres
    double pixelHeight = 0; // along y, in the same unit
    int exponent = -9;      // -12 pm, -10 Å, -9 nm, -6 µm, -3 mm, -2 cm, 0 m
    QString source;         // where it was read, e.g. "DM4 calibration", "FEI tag 34682"

    // The pixel size in 10^targetExponent metres.
    double pixelSizeIn(int targetExponent) const;
};

// The power of ten of a length unit as files write it: pm, Å (also "A" with the ring lost, "Ang"),
// nm, µm (also "um", "micron", "microns", the Greek mu), mm, cm, m. Anything else, reciprocal
// units such as "1/nm" and pixels included, is not a length.
std::optional<int> lengthUnitExponent(QString unit);

// Why a pixel size read from a file cannot be used, or empty when it can: sizes that are zero,
// negative, not finite or absurd (above 1 m a pixel), and pixels whose two sides differ by more
// than 0.1 %.
QString calibrationProblem(const Calibration& calibration);

// `calibration` when it can be used, otherwise none.
std::optional<Calibration> usable(std::optional<Calibration> calibration);

} // namespace picture
