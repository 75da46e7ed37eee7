#include "picture/InstrumentCalibration.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>
#include <QXmlStreamReader>

namespace picture {

namespace {

std::optional<double> numberOf(QString text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

QStringList linesOf(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{0}]+"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// A height in the width's unit, so that one Calibration holds both.
double inUnit(double value, int fromExponent, int toExponent)
{
    return Calibration{value, value, fromExponent, {}}.pixelSizeIn(toExponent);
}

// ImageJ writes characters outside ASCII in its description as Java escapes: "\u00B5m".
QString unescapeJava(QString text)
{
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9A-Fa-f]{4})"));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = escape.match(text, from)).hasMatch()) {
        const QChar c(char16_t(m.captured(1).toUShort(nullptr, 16)));
        text.replace(m.capturedStart(), m.capturedLength(), c);
        from = m.capturedStart() + 1;
    }
    return text;
}

} // namespace

QString instrumentText(const QByteArray& bytes)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

std::optional<std::pair<double, int>> lengthValue(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*(\\S+)\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto value = numberOf(m.captured(1));
    const auto exponent = lengthUnitExponent(m.captured(2));
    if (!value || !exponent)
        return std::nullopt;
    return std::pair(*value, *exponent);
}

std::optional<Calibration> feiCalibration(const QByteArray& bytes)
{
    // [Scan] describes the picture as saved; [EScan] repeats the same pixel size in the files
    // seen described, and is read only when [Scan] lacks it.
    std::optional<double> width[2], height[2];
    int section = -1;
    for (const QString& raw : linesOf(instrumentText(bytes))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            section = name.compare(QLatin1String("Scan"), Qt::CaseInsensitive) == 0    ? 0
                      : name.compare(QLatin1String("EScan"), Qt::CaseInsensitive) == 0 ? 1
                                                                                       : -1;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (section < 0 || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.compare(QLatin1String("PixelWidth"), Qt::CaseInsensitive) == 0 && !width[section])
            width[section] = numberOf(line.mid(eq + 1));
        else if (key.compare(QLatin1String("PixelHeight"), Qt::CaseInsensitive) == 0 &&
                 !height[section])
            height[section] = numberOf(line.mid(eq + 1));
    }
    for (int s = 0; s < 2; ++s)
        if (width[s])
            // A missing PixelHeight is taken as square pixels.
            return Calibration{*width[s], height[s].value_or(*width[s]), 0,
                               s == 0 ? QStringLiteral("FEI [Scan] PixelWidth")
                                      : QStringLiteral("FEI [EScan] PixelWidth")};
    return std::nullopt;
}

std::optional<Calibration> zeissCalibration(const QByteArray& bytes)
{
    std::optional<std::pair<double, int>> found[2];
    for (const QString& line : linesOf(instrumentText(bytes))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString label = line.left(eq).trimmed();
        const int which = label == QLatin1String("Image Pixel Size") ? 0
                          : label == QLatin1String("Pixel Size")     ? 1
                                                                     : -1;
        if (which >= 0 && !found[which])
            found[which] = lengthValue(line.mid(eq + 1));
    }
    for (int i = 0; i < 2; ++i)
        if (found[i])
            return Calibration{found[i]->first, found[i]->first, found[i]->second,
                               i == 0 ? QStringLiteral("Zeiss Image Pixel Size")
                                      : QStringLiteral("Zeiss Pixel Size")};
    return std::nullopt;
}

std::optional<Calibration> imageJCalibration(const QByteArray& description,
                                             std::optional<double> xResolution,
                                             std::optional<double> yResolution)
{
    const QString text = instrumentText(description);
    if (!text.startsWith(QLatin1String("ImageJ=")) || !xResolution)
        return std::nullopt;
    QString unit, yUnit;
    for (const QString& line : linesOf(text)) {
        if (line.startsWith(QLatin1String("unit=")))
            unit = unescapeJava(line.mid(5));
        else if (line.startsWith(QLatin1String("yunit=")))
            yUnit = unescapeJava(line.mid(6));
    }
    const auto xExponent = lengthUnitExponent(unit);
    const auto yExponent = yUnit.isEmpty() ? xExponent : lengthUnitExponent(yUnit);
    if (!xExponent || !yExponent)
        return std::nullopt;
    const double width = 1.0 / *xResolution;
    const double height = 1.0 / yResolution.value_or(*xResolution);
    return Calibration{width, inUnit(height, *yExponent, *xExponent), *xExponent,
                       QStringLiteral("ImageJ unit=%1").arg(unit)};
}

std::optional<Calibration> omeCalibration(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("Pixels"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (!a.hasAttribute(QLatin1String("PhysicalSizeX")))
            return std::nullopt;
        const auto unitOf = [&a](QLatin1String name) {
            return a.hasAttribute(name) ? a.value(name).toString() : QStringLiteral(u"\u00B5m");
        };
        const auto width = numberOf(a.value(QLatin1String("PhysicalSizeX")).toString());
        const auto xExponent = lengthUnitExponent(unitOf(QLatin1String("PhysicalSizeXUnit")));
        if (!width || !xExponent)
            return std::nullopt;
        // Without PhysicalSizeY the picture states one pixel size.
        const bool hasY = a.hasAttribute(QLatin1String("PhysicalSizeY"));
        const auto height =
            hasY ? numberOf(a.value(QLatin1String("PhysicalSizeY")).toString()) : width;
        const auto yExponent =
            hasY ? lengthUnitExponent(unitOf(QLatin1String("PhysicalSizeYUnit"))) : xExponent;
        if (!height || !yExponent)
            return std::nullopt;
        return Calibration{*width, inUnit(*height, *yExponent, *xExponent), *xExponent,
                           QStringLiteral("OME PhysicalSizeX")};
    }
    return std::nullopt;
}

CalibrationReading jeolCalibration(const QByteArray& bytes, int pictureWidth, int pictureHeight)
{
    std::optional<double> bar;
    std::optional<std::pair<double, int>> marker;
    QString fullSize;
    for (const QString& raw : linesOf(instrumentText(bytes))) {
        const QString line = raw.trimmed();
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (!line.startsWith(QLatin1Char('$')) || space < 0)
            continue;
        const QString key = line.left(space), value = line.mid(space + 1).trimmed();
        if (key == QLatin1String("$$SM_MICRON_BAR") && !bar)
            bar = numberOf(value);
        else if (key == QLatin1String("$$SM_MICRON_MARKER") && !marker)
            marker = lengthValue(value);
        else if (key == QLatin1String("$CM_FULL_SIZE") && fullSize.isEmpty())
            fullSize = value.simplified();
    }
    if (!bar || !marker)
        return {};
    // The bar is measured in the pixels of the scanned field the text describes. A saved
    // picture may add rows below it (the data bar) at the same scale; one of another width, or
    // shorter, has been scaled or cropped and the bar no longer fits it.
    const QStringList full = fullSize.split(QLatin1Char(' '));
    if (!fullSize.isEmpty() &&
        (full.size() != 2 || full[0].toInt() != pictureWidth || full[1].toInt() > pictureHeight))
        return {std::nullopt, QStringLiteral("the JEOL text describes a %1 picture, not %2 %3")
                                  .arg(fullSize)
                                  .arg(pictureWidth)
                                  .arg(pictureHeight)};
    const double pixel = marker->first / *bar;
    return checked(
        Calibration{pixel, pixel, marker->second, QStringLiteral("JEOL $$SM_MICRON_BAR")});
}

CalibrationReading checked(std::optional<Calibration> found)
{
    if (!found)
        return {};
    const QString problem = calibrationProblem(*found);
    if (!problem.isEmpty())
        return {std::nullopt, problem};
    return {found, {}};
}

} // namespace picture
