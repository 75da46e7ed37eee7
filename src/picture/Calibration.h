#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace picture {

// Where in a file its pixel size was read, so that the line under the workspace can name it in
// either language.
enum class CalibrationPlace {
    File,            // the file's own calibration record (DM tags)
    TiffTag,         // a private TIFF tag: `Calibration::tag`
    TiffDescription, // the TIFF ImageDescription
    Sidecar,         // the text beside the picture: `Calibration::sidecar`
};

// The size of one pixel as an instrument file states it. The value stays in the file's own unit
// (a power of ten of the metre) so that converting it to the unit shown costs one exact scaling.
struct Calibration {
    double pixelWidth = 0;  // along x, in 10^exponent metres
    double pixelHeight = 0; // along y, in the same unit
    int exponent = -9;      // -12 pm, -10 Å, -9 nm, -6 µm, -3 mm, -2 cm, 0 m
    QString source;         // the field read, as the file names it: "Zeiss Image Pixel Size"
    CalibrationPlace place = CalibrationPlace::File;
    int tag = 0;          // the TIFF tag, for CalibrationPlace::TiffTag
    QString sidecar = {}; // the text file's name, for CalibrationPlace::Sidecar

    // The pixel size in 10^targetExponent metres.
    double pixelSizeIn(int targetExponent) const;
};

// The power of ten of a length unit as files write it: pm, Å (also "A" with the ring lost, "Ang"),
// nm, µm (also "um", "micron", "microns", the Greek mu), mm, cm, m. Anything else, reciprocal
// units such as "1/nm" and pixels included, is not a length.
std::optional<int> lengthUnitExponent(QString unit);

// Why a scale a file states cannot be used: a kind and the numbers it names, worded by the
// windows in the language of the moment.
struct CalibrationProblem {
    enum class Kind {
        None,
        NotALength,       // pixel size `first` x `second` is zero, negative, absurd or no number
        NotSquare,        // pixels of `first` x `second`
        OtherPicture,     // the text describes a picture of `detail` ("2560 1920"), this one is
                          // `first` x `second`
        ScanOfOtherWidth, // Zeiss Pixel Size of a scan `first` wide; the picture is `second` wide
        ScanWidthUnknown, // Zeiss Pixel Size alone, without the scan's width to check it against
        IonBeamUnscaled,  // a Zeiss ion-beam picture whose tag gives only the electron column's
        UnitNotALength,   // the unit `detail` is not a length
        AxisWithoutScale, // a calibration lacks the scale of an axis
        Text,             // a reason its reader gave as text (`detail`, in English)
    };
    Kind kind = Kind::None;
    double first = 0, second = 0;
    QString detail;

    CalibrationProblem() = default;
    CalibrationProblem(Kind k, double a = 0, double b = 0, QString d = {})
        : kind(k), first(a), second(b), detail(std::move(d))
    {
    }
    // A reason still given as English text by its reader.
    CalibrationProblem(const QString& text) // NOLINT: implicit on purpose
        : kind(text.isEmpty() ? Kind::None : Kind::Text), detail(text)
    {
    }
    bool isEmpty() const { return kind == Kind::None; }
    // The reason in English, for the log and the tests; the windows word it themselves.
    QString text() const;
    bool contains(const QString& part) const { return text().contains(part); }
    operator QString() const { return text(); } // NOLINT: for logs that take text
};

// Two statements of the scale in one file that differ by more than 1 %: the one used and the
// other, each in 10^exponent metres a pixel, with the field that gave it.
struct CalibrationDisagreement {
    QString used, other;
    double usedSize = 0, otherSize = 0;
    int exponent = -9;
    double percent() const;
};
inline constexpr double kDisagreementPercent = 1.0;

// Why a pixel size read from a file cannot be used, or none when it can: sizes that are zero,
// negative, not finite or absurd (above 1 m a pixel), and pixels whose two sides differ by more
// than 0.1 %.
CalibrationProblem calibrationProblem(const Calibration& calibration);

// `other` (in its own field) checked against `used`: a disagreement when they differ by more
// than kDisagreementPercent.
std::optional<CalibrationDisagreement> compared(const Calibration& used, const Calibration& other);

// `calibration` when it can be used, otherwise none.
std::optional<Calibration> usable(std::optional<Calibration> calibration);

} // namespace picture
