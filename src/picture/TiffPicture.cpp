#include "picture/TiffPicture.h"

#include "picture/TiffDirectory.h"
#include "picture/TiffSamples.h"

#include <algorithm>

namespace picture {

namespace {

// Instrument texts are a few kilobytes; OME-XML of a large plate may reach megabytes.
constexpr qint64 kMaxTagText = 16LL << 20;

// What makes two pages planes of one stack.
QList<quint64> kindOf(const TiffDirectory& dir)
{
    return {dir.number(tiff::ImageWidth, 0),    dir.number(tiff::ImageLength, 0),
            dir.number(tiff::BitsPerSample, 1), dir.number(tiff::SamplesPerPixel, 1),
            dir.number(tiff::SampleFormat, 1),  dir.number(tiff::Photometric, 0)};
}

// The directory offsets of the pages of the first page's size and type, the first included.
QList<qint64> stackPages(QIODevice& device, const TiffDirectory& first, const QList<qint64>& all)
{
    const QList<quint64> kind = kindOf(first);
    QList<qint64> pages;
    for (const qint64 at : all) {
        if (pages.isEmpty()) {
            pages << at; // the first page, read already
            continue;
        }
        const auto dir = TiffDirectory::read(device, nullptr, at);
        if (dir && kindOf(*dir) == kind)
            pages << at;
    }
    return pages;
}

// The page's picture when this program decodes it; Qt's plugin decodes the others.
TiffReading decoded(TiffReading reading, const std::optional<TiffDirectory>& dir)
{
    if (dir && decodesTiffItself(*dir)) {
        reading.decodedHere = true;
        reading.image = decodeTiffGrey(*dir, &reading.error);
    }
    return reading;
}

} // namespace

CalibrationReading tiffCalibration(const TiffDirectory& dir)
{
    QString firstProblem;
    const auto consider = [&firstProblem](std::optional<Calibration> found, const QString& tag) {
        if (found)
            found->source = QStringLiteral("%1 (%2)").arg(found->source, tag);
        CalibrationReading reading = checked(found);
        if (firstProblem.isEmpty())
            firstProblem = reading.problem;
        return reading.calibration;
    };
    for (const quint16 tag : {tiff::FeiHelios, tiff::FeiSfeg})
        if (auto c = consider(feiCalibration(dir.bytes(tag, kMaxTagText)),
                              QStringLiteral("TIFF tag %1").arg(tag)))
            return {c, {}};
    if (auto c = consider(zeissCalibration(dir.bytes(tiff::ZeissSem, kMaxTagText)),
                          QStringLiteral("TIFF tag 34118")))
        return {c, {}};
    const QByteArray description = dir.bytes(tiff::ImageDescription, kMaxTagText);
    const QString where = QStringLiteral("TIFF ImageDescription");
    if (description.contains('<') && description.contains("OME"))
        if (auto c = consider(omeCalibration(description), where))
            return {c, {}};
    if (auto c = consider(imageJCalibration(description, dir.rational(tiff::XResolution),
                                            dir.rational(tiff::YResolution)),
                          where))
        return {c, {}};
    return {std::nullopt, firstProblem};
}

TiffReading readTiff(QIODevice& device, int plane)
{
    TiffReading reading;
    const auto first = TiffDirectory::read(device, &reading.error);
    if (!first)
        return reading;
    reading.calibration = tiffCalibration(*first);
    const QList<qint64> all = TiffDirectory::chain(device, kMaxTiffPages);
    const QList<qint64> pages = stackPages(device, *first, all);
    reading.planes = std::max(1, int(pages.size()));
    if (plane < 0 || plane >= reading.planes) {
        reading.error = QStringLiteral("the TIFF has no plane %1").arg(plane + 1);
        return reading;
    }
    if (plane == 0)
        return decoded(std::move(reading), *first);
    reading.qtImage = int(all.indexOf(pages[plane]));
    const auto page = TiffDirectory::read(device, &reading.error, pages[plane]);
    return decoded(std::move(reading), page);
}

} // namespace picture
