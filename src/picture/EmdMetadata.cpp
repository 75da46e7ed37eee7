/*
 * Turns the JSON text of a Velox picture into a pixel size and a detector name, and reads the axis
 * units of open EMD files. The text is parsed once and its BinaryResult object feeds both results.
 * Qt's JSON getters give empty values for absent or mistyped entries, so broken text ends as an
 * empty reading.
 */
#include "picture/EmdMetadata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace picture {

namespace {

// Velox writes its numbers as strings ("1.234e-10"); plain numbers are taken too.
std::optional<double> numberIn(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

CalibrationReading pixelSize(const QJsonObject& result)
{
    const QJsonObject size = result.value(QLatin1String("PixelSize")).toObject();
    const auto width = numberIn(size.value(QLatin1String("width")));
    if (!width)
        return {};
    const auto height = numberIn(size.value(QLatin1String("height")));
    // The unit is metres wherever Velox was seen to state it; a file without one is taken so.
    const auto unitOf = [&result](const char* key) {
        const QString unit = result.value(QLatin1String(key)).toString();
        return unit.isEmpty() ? QStringLiteral("m") : unit;
    };
    const QString unitX = unitOf("PixelUnitX"), unitY = unitOf("PixelUnitY");
    const auto xExponent = lengthUnitExponent(unitX), yExponent = lengthUnitExponent(unitY);
    if (!xExponent || !yExponent)
        return {
            std::nullopt,
            QStringLiteral("the pixel size is in %1, not a length").arg(xExponent ? unitY : unitX),
            {}};
    Calibration c{*width, *width, *xExponent, QStringLiteral("Velox BinaryResult PixelSize")};
    // A Calibration has one unit, so the height is brought to the width's: 2 nm beside a width in
    // metres becomes 2e-9. Without a height the pixel stays square.
    if (height)
        c.pixelHeight = Calibration{*height, *height, *yExponent, {}}.pixelSizeIn(*xExponent);
    return checked(c);
}

} // namespace

VeloxMetadata veloxMetadata(const QByteArray& text)
{
    // The zero padding must go first, as the parser rejects text that follows the object.
    const qsizetype end = text.indexOf('\0');
    const QJsonDocument doc = QJsonDocument::fromJson(end < 0 ? text : text.left(end));
    const QJsonObject result = doc.object().value(QLatin1String("BinaryResult")).toObject();
    return {pixelSize(result), result.value(QLatin1String("Detector")).toString()};
}

std::optional<int> emdUnitExponent(const QString& units)
{
    QString unit = units;
    unit.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('_'));
    return lengthUnitExponent(unit);
}

} // namespace picture
