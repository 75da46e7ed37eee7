#include "picture/InstrumentCalibration.h"

#include <QHash>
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

CalibrationReading firstOf(const QList<std::optional<Calibration>>& statements)
{
    CalibrationReading reading;
    for (const auto& s : statements) {
        if (!s)
            continue;
        if (!reading.calibration && reading.problem.isEmpty()) {
            reading = checked(s);
            if (!reading.calibration)
                return reading; // the statement that speaks first cannot be used
        } else if (auto d = compared(*reading.calibration, *s)) {
            reading.disagreements.append(*d);
        }
    }
    return reading;
}

namespace {

// An INI text's values by section and key, both in lower case; the first of a repeated key.
using IniText = QHash<QString, QHash<QString, QString>>;

IniText iniOf(const QByteArray& bytes)
{
    IniText ini;
    QString section;
    for (const QString& raw : linesOf(instrumentText(bytes))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !section.isEmpty()) {
            const QString key = line.left(eq).trimmed().toLower();
            if (!ini[section].contains(key))
                ini[section].insert(key, line.mid(eq + 1).trimmed());
        }
    }
    return ini;
}

std::optional<double> iniNumber(const IniText& ini, const QString& section, const char* key)
{
    const auto s = ini.constFind(section);
    if (s == ini.constEnd() || !s->contains(QLatin1String(key)))
        return std::nullopt;
    return numberOf(s->value(QLatin1String(key)));
}

// PixelWidth and PixelHeight (metres) of `section`, which the file writes as `name`.
std::optional<Calibration> feiPixel(const IniText& ini, const QString& section, const QString& name)
{
    const auto width = iniNumber(ini, section, "pixelwidth");
    if (!width)
        return std::nullopt;
    // A missing PixelHeight is taken as square pixels.
    const double height = iniNumber(ini, section, "pixelheight").value_or(*width);
    return Calibration{*width, height, 0, QStringLiteral("FEI [%1] PixelWidth").arg(name)};
}

// The beam's field of view over the picture's pixels, when both sides are given.
std::optional<Calibration> feiField(const IniText& ini, const QString& beam)
{
    const auto hfw = iniNumber(ini, beam.toLower(), "hfw");
    const auto vfw = iniNumber(ini, beam.toLower(), "vfw");
    const auto columns = iniNumber(ini, QStringLiteral("image"), "resolutionx");
    const auto rows = iniNumber(ini, QStringLiteral("image"), "resolutiony");
    if (!hfw || !vfw || !columns || !rows)
        return std::nullopt;
    return Calibration{*hfw / *columns, *vfw / *rows, 0,
                       QStringLiteral("FEI [%1] HFW / [Image] ResolutionX").arg(beam)};
}

// "Label = value" lines; the first of a repeated label.
QHash<QString, QString> labelledValues(const QByteArray& bytes)
{
    QHash<QString, QString> values;
    for (const QString& line : linesOf(instrumentText(bytes))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString label = line.left(eq).trimmed();
        if (eq > 0 && !values.contains(label))
            values.insert(label, line.mid(eq + 1).trimmed());
    }
    return values;
}

std::optional<Calibration> zeissLength(const QHash<QString, QString>& values, const QString& label,
                                       int pixels = 1)
{
    const auto length = lengthValue(values.value(label));
    if (!values.contains(label) || !length)
        return std::nullopt;
    const double size = length->first / pixels;
    return Calibration{
        size, size, length->second,
        pixels == 1
            ? QStringLiteral("Zeiss %1").arg(label)
            : QStringLiteral("Zeiss %1 = %2 / %3").arg(label, values.value(label)).arg(pixels)};
}

// An ion-beam picture: only the ion column's own fields.
CalibrationReading zeissIonBeam(const QHash<QString, QString>& values, int width)
{
    CalibrationReading ion = firstOf({zeissLength(values, QStringLiteral("FIB Pixel Size")),
                                      zeissLength(values, QStringLiteral("FIB Width"), width)});
    if (!ion.calibration && ion.problem.isEmpty())
        ion.problem = {CalibrationProblem::Kind::IonBeamUnscaled};
    return ion;
}

} // namespace

CalibrationReading feiCalibration(const QByteArray& bytes)
{
    const IniText ini = iniOf(bytes);
    const QString beam = ini.value(QStringLiteral("beam")).value(QStringLiteral("beam"));
    // An [EScan] or [IScan] left beside a picture of the other beam describes that other column.
    const QString beamScan =
        beam.compare(QLatin1String("EBeam"), Qt::CaseInsensitive) == 0   ? QStringLiteral("EScan")
        : beam.compare(QLatin1String("IBeam"), Qt::CaseInsensitive) == 0 ? QStringLiteral("IScan")
                                                                         : QString();
    QList<std::optional<Calibration>> statements = {
        feiPixel(ini, QStringLiteral("scan"), QStringLiteral("Scan"))};
    if (!beamScan.isEmpty())
        statements.append(feiPixel(ini, beamScan.toLower(), beamScan));
    if (!beam.isEmpty())
        statements.append(feiField(ini, beam));
    return firstOf(statements);
}

CalibrationReading zeissCalibration(const QByteArray& bytes, int pictureWidth)
{
    const QHash<QString, QString> values = labelledValues(bytes);
    using Kind = CalibrationProblem::Kind;
    const int width = std::max(pictureWidth, 1);
    // On a dual-beam instrument the electron column's fields describe the other column.
    if (values.value(QStringLiteral("FIB Imaging"))
            .compare(QLatin1String("FIB"), Qt::CaseInsensitive) == 0)
        return zeissIonBeam(values, width);
    // "Pixel Size" is the scan raster's; a picture saved at another width has other pixels.
    static const QRegularExpression raster(QStringLiteral("^(\\d+)\\s*\\*\\s*(\\d+)$"));
    const QRegularExpressionMatch scan =
        raster.match(values.value(QStringLiteral("Store resolution")));
    const int scanWidth = scan.hasMatch() ? scan.captured(1).toInt() : 0;
    const auto scanPixel = zeissLength(values, QStringLiteral("Pixel Size"));
    CalibrationReading reading = firstOf({zeissLength(values, QStringLiteral("Image Pixel Size")),
                                          zeissLength(values, QStringLiteral("Width"), width),
                                          scanWidth == pictureWidth ? scanPixel : std::nullopt});
    if (!reading.calibration && reading.problem.isEmpty() && scanPixel)
        reading.problem = scanWidth > 0
                              ? CalibrationProblem{Kind::ScanOfOtherWidth, double(scanWidth),
                                                   double(pictureWidth)}
                              : CalibrationProblem{Kind::ScanWidthUnknown};
    // The scan's pixel brought to the picture's width is still a check on the one used.
    if (reading.calibration && scanPixel && scanWidth > 0 && scanWidth != pictureWidth) {
        Calibration scaled = *scanPixel;
        scaled.pixelWidth *= double(scanWidth) / width;
        scaled.pixelHeight = scaled.pixelWidth;
        scaled.source = QStringLiteral("Zeiss Pixel Size x %1 / %2").arg(scanWidth).arg(width);
        if (auto d = compared(*reading.calibration, scaled))
            reading.disagreements.append(*d);
    }
    return reading;
}

std::optional<Calibration> imageJCalibration(const QByteArray& description,
                                             std::optional<double> xResolution,
                                             std::optional<double> yResolution, int resolutionUnit)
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
    if (yUnit.isEmpty())
        yUnit = unit;
    const auto xExponent = lengthUnitExponent(unit);
    const auto yExponent = lengthUnitExponent(yUnit);
    if (!xExponent || !yExponent)
        return std::nullopt;
    // ImageJ converts only "um" so spelt: the resolution then counts pixels per centimetre or
    // inch, as the TIFF's own unit says; "micron" and the micro sign keep pixels per unit.
    const auto perUnit = [resolutionUnit](const QString& u) {
        if (u != QLatin1String("um"))
            return 1.0;
        return resolutionUnit == 3 ? 1e4 : resolutionUnit == 2 ? 25400.0 : 1.0;
    };
    const double width = perUnit(unit) / *xResolution;
    const double height = perUnit(yUnit) / yResolution.value_or(*xResolution);
    QString source = QStringLiteral("ImageJ unit=%1").arg(unit);
    if (perUnit(unit) != 1)
        source += resolutionUnit == 3 ? QStringLiteral(", ResolutionUnit cm")
                                      : QStringLiteral(", ResolutionUnit inch");
    return Calibration{width, inUnit(height, *yExponent, *xExponent), *xExponent, source};
}

namespace {

// Whether a TiffData element of an OME document whose own UUID is `documentUuid` holds the
// first page of the file `fileName`. `reader` stands on the TiffData's start.
bool holdsFirstPage(QXmlStreamReader& reader, const QString& documentUuid, const QString& fileName)
{
    const QXmlStreamAttributes a = reader.attributes();
    // Without IFD the data starts at the first page; without PlaneCount it is one page when IFD
    // is given, every page otherwise.
    const int ifd =
        a.hasAttribute(QLatin1String("IFD")) ? a.value(QLatin1String("IFD")).toInt() : 0;
    bool holds = ifd == 0;
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (reader.isEndElement() && reader.name() == QLatin1String("TiffData"))
            break;
        if (!reader.isStartElement() || reader.name() != QLatin1String("UUID"))
            continue;
        const QString named = reader.attributes().value(QLatin1String("FileName")).toString();
        const QString uuid = reader.readElementText().trimmed();
        // Names compare as Windows, where such sets are written, compares them.
        const bool sameName = named.compare(fileName, Qt::CaseInsensitive) == 0;
        holds = holds && (named.isEmpty()      ? uuid == documentUuid || documentUuid.isEmpty()
                          : fileName.isEmpty() ? uuid == documentUuid
                                               : sameName);
    }
    return holds;
}

std::optional<Calibration> physicalSize(const QXmlStreamAttributes& a)
{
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
    const auto height = hasY ? numberOf(a.value(QLatin1String("PhysicalSizeY")).toString()) : width;
    const auto yExponent =
        hasY ? lengthUnitExponent(unitOf(QLatin1String("PhysicalSizeYUnit"))) : xExponent;
    if (!height || !yExponent)
        return std::nullopt;
    return Calibration{*width, inUnit(*height, *yExponent, *xExponent), *xExponent,
                       QStringLiteral("OME PhysicalSizeX")};
}

} // namespace

std::optional<Calibration> omeCalibration(const QByteArray& xml, const QString& fileName)
{
    // A set of files repeats the whole document in each; the Pixels element to read is the one
    // whose data starts on this file's first page, wherever it stands in the document.
    QXmlStreamReader reader(xml);
    QString documentUuid;
    std::optional<Calibration> pixels, firstPixels;
    int images = 0;
    bool placed = false; // some image says where its data lies
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("OME")) {
            documentUuid = reader.attributes().value(QLatin1String("UUID")).toString().trimmed();
        } else if (reader.name() == QLatin1String("Pixels")) {
            pixels = physicalSize(reader.attributes());
            if (images++ == 0)
                firstPixels = pixels;
        } else if (reader.name() == QLatin1String("TiffData")) {
            placed = true;
            if (holdsFirstPage(reader, documentUuid, fileName))
                return pixels;
        }
    }
    // A lone image that does not say where its data lies is the file's.
    return !placed && images == 1 && !reader.hasError() ? firstPixels : std::nullopt;
}

namespace {

// Lengths written one after another, each with its unit: "4.96nm 4.96nm", "127.0 um 95.3 um".
QList<std::pair<double, int>> lengthsOf(const QString& text)
{
    static const QRegularExpression one(
        QStringLiteral("([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*([^\\s\\d.+-]+)"));
    QList<std::pair<double, int>> lengths;
    for (auto it = one.globalMatch(text); it.hasNext();) {
        const auto length = lengthValue(it.next().captured(0));
        if (!length)
            return {};
        lengths.append(*length);
    }
    return lengths;
}

// The JEOL text's values by key, both spellings of a key ("$$SM_MICRON_BAR", "$SM_MICRON_BAR")
// under the single-$ one; the first of a repeated key.
QHash<QString, QString> jeolValues(const QByteArray& bytes)
{
    QHash<QString, QString> values;
    for (const QString& raw : linesOf(instrumentText(bytes))) {
        const QString line = raw.trimmed();
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (!line.startsWith(QLatin1Char('$')) || space < 0)
            continue;
        QString key = line.left(space);
        if (key.startsWith(QLatin1String("$$")))
            key.remove(0, 1);
        if (!values.contains(key))
            values.insert(key, line.mid(space + 1).simplified());
    }
    return values;
}

} // namespace

CalibrationReading jeolCalibration(const QByteArray& bytes, int pictureWidth, int pictureHeight)
{
    const QHash<QString, QString> values = jeolValues(bytes);
    const QString size = values.contains(QStringLiteral("$CM_FULL_SIZE"))
                             ? values.value(QStringLiteral("$CM_FULL_SIZE"))
                             : values.value(QStringLiteral("$CM_IMAGE_SIZE"));
    const QStringList full = size.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int fieldWidth = full.size() == 2 ? full[0].toInt() : pictureWidth;

    std::optional<Calibration> pixel, field, bar;
    const auto pixels = lengthsOf(values.value(QStringLiteral("$CM_PIXEL_SIZE")));
    if (!pixels.isEmpty() && pixels.size() <= 2)
        pixel = Calibration{pixels[0].first,
                            inUnit(pixels.back().first, pixels.back().second, pixels[0].second),
                            pixels[0].second, QStringLiteral("JEOL $CM_PIXEL_SIZE")};
    const auto view = lengthsOf(values.value(QStringLiteral("$CM_FIELD_OF_VIEW")));
    if (!view.isEmpty() && fieldWidth > 0) {
        const double across = view[0].first / fieldWidth;
        field = Calibration{across, across, view[0].second,
                            QStringLiteral("JEOL $CM_FIELD_OF_VIEW / %1").arg(fieldWidth)};
    }
    const auto barPixels = numberOf(values.value(QStringLiteral("$SM_MICRON_BAR")));
    const auto marker = lengthValue(values.value(QStringLiteral("$SM_MICRON_MARKER")));
    if (barPixels && marker) {
        const double across = marker->first / *barPixels;
        bar = Calibration{across, across, marker->second,
                          QStringLiteral("JEOL $SM_MICRON_BAR / $SM_MICRON_MARKER")};
    }
    if (!pixel && !field && !bar)
        return {};
    // The text's sizes are in the pixels of the scanned field it describes. A saved picture
    // may add rows below it (the data bar) at the same scale; one of another width, or
    // shorter, has been scaled or cropped and they no longer fit it.
    if (!size.isEmpty() &&
        (full.size() != 2 || full[0].toInt() != pictureWidth || full[1].toInt() > pictureHeight))
        return {std::nullopt,
                {CalibrationProblem::Kind::OtherPicture, double(pictureWidth),
                 double(pictureHeight), size},
                {}};
    // The stated pixel is exact; the bar is a whole number of pixels.
    return firstOf({pixel, field, bar});
}

CalibrationReading checked(std::optional<Calibration> found)
{
    if (!found)
        return {};
    const CalibrationProblem problem = calibrationProblem(*found);
    if (!problem.isEmpty())
        return {std::nullopt, problem, {}};
    return {found, {}, {}};
}

} // namespace picture
