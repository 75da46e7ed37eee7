#include "picture/Calibration.h"

#include <cmath>

namespace picture {

namespace {

// Powers of ten up to 10^22 are exact in double precision.
double exactPowerOfTen(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

double Calibration::pixelSizeIn(int targetExponent) const
{
    const int shift = exponent - targetExponent;
    // Multiplying or dividing by an exact power keeps the file's value to the last bit that
    // a decimal conversion allows (2.615 nm to um is 2.615 / 1000, not 2.615 * 0.001).
    return shift >= 0 ? pixelWidth * exactPowerOfTen(shift) : pixelWidth / exactPowerOfTen(-shift);
}

std::optional<int> lengthUnitExponent(QString unit)
{
    unit = unit.trimmed();
    // The micro sign (U+00B5) and the Greek small mu (U+03BC) are both written for micro.
    unit.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
    // The angstrom sign (U+212B) and the A with ring (U+00C5).
    unit.replace(QChar(0x212B), QLatin1Char('A')).replace(QChar(0x00C5), QLatin1Char('A'));
    const QString u = unit.toLower();
    if (u == QLatin1String("pm"))
        return -12;
    if (u == QLatin1String("a") || u == QLatin1String("ang") || u == QLatin1String("angstrom"))
        return -10;
    if (u == QLatin1String("nm"))
        return -9;
    if (u == QLatin1String("um") || u == QLatin1String("micron") || u == QLatin1String("microns"))
        return -6;
    if (u == QLatin1String("mm"))
        return -3;
    if (u == QLatin1String("cm"))
        return -2;
    if (u == QLatin1String("m"))
        return 0;
    return std::nullopt;
}

CalibrationProblem calibrationProblem(const Calibration& c)
{
    const auto sound = [&c](double v) {
        return std::isfinite(v) && v > 0 && Calibration{v, v, c.exponent, {}}.pixelSizeIn(0) <= 1;
    };
    using Kind = CalibrationProblem::Kind;
    if (!sound(c.pixelWidth) || !sound(c.pixelHeight))
        return {Kind::NotALength, c.pixelWidth, c.pixelHeight};
    if (std::abs(c.pixelWidth - c.pixelHeight) > 0.001 * std::max(c.pixelWidth, c.pixelHeight))
        return {Kind::NotSquare, c.pixelWidth, c.pixelHeight};
    return {};
}

QString CalibrationProblem::text() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::NotALength:
        return QStringLiteral("pixel size %1 x %2 is not a length").arg(first).arg(second);
    case Kind::NotSquare:
        return QStringLiteral("pixels are not square: %1 x %2").arg(first).arg(second);
    case Kind::OtherPicture:
        return QStringLiteral("the text describes a %1 picture, not %2 %3")
            .arg(detail)
            .arg(first)
            .arg(second);
    case Kind::ScanOfOtherWidth:
        return QStringLiteral("Pixel Size is that of a scan %1 pixels wide, the picture is %2")
            .arg(first)
            .arg(second);
    case Kind::ScanWidthUnknown:
        return QStringLiteral("Pixel Size without the scan's width (Store resolution)");
    case Kind::IonBeamUnscaled:
        return QStringLiteral("an ion-beam picture whose tag gives no FIB pixel size");
    case Kind::UnitNotALength:
        return QStringLiteral("the unit \"%1\" is not a length").arg(detail);
    case Kind::AxisWithoutScale:
        return QStringLiteral("the calibration lacks the scale of an axis");
    case Kind::Text:
        return detail;
    }
    return detail;
}

double CalibrationDisagreement::percent() const
{
    return 100 * std::abs(usedSize - otherSize) / std::min(usedSize, otherSize);
}

std::optional<CalibrationDisagreement> compared(const Calibration& used, const Calibration& other)
{
    // A second statement that is no length says nothing; one that is not square still states
    // its width.
    if (calibrationProblem(other).kind == CalibrationProblem::Kind::NotALength)
        return std::nullopt;
    const CalibrationDisagreement d{used.source, other.source, used.pixelWidth,
                                    other.pixelSizeIn(used.exponent), used.exponent};
    if (d.percent() <= kDisagreementPercent)
        return std::nullopt;
    return d;
}

std::optional<Calibration> usable(std::optional<Calibration> calibration)
{
    if (calibration && calibrationProblem(*calibration).isEmpty())
        return calibration;
    return std::nullopt;
}

} // namespace picture
