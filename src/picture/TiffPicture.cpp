#include "picture/TiffPicture.h"

#include "picture/TiffDirectory.h"
#include "picture/TiffSamples.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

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

CalibrationReading tiffCalibration(const TiffDirectory& dir, const QString& fileName)
{
    const int width = int(dir.number(tiff::ImageWidth, 0));
    const QByteArray description = dir.bytes(tiff::ImageDescription, kMaxTagText);
    const bool ome = description.contains('<') && description.contains("OME");
    const auto layouts = std::initializer_list<std::pair<int, std::function<CalibrationReading()>>>{
        {tiff::FeiHelios, [&] { return feiCalibration(dir.bytes(tiff::FeiHelios, kMaxTagText)); }},
        {tiff::FeiSfeg, [&] { return feiCalibration(dir.bytes(tiff::FeiSfeg, kMaxTagText)); }},
        {tiff::ZeissSem,
         [&] { return zeissCalibration(dir.bytes(tiff::ZeissSem, kMaxTagText), width); }},
        {0,
         [&] {
             return ome ? checked(omeCalibration(description, fileName)) : CalibrationReading{};
         }},
        {0, [&] {
             return checked(imageJCalibration(description, dir.rational(tiff::XResolution),
                                              dir.rational(tiff::YResolution),
                                              int(dir.number(tiff::ResolutionUnit, 0))));
         }}};
    CalibrationReading used, firstProblem;
    for (const auto& [tag, read] : layouts) {
        CalibrationReading reading = read();
        if (!reading.calibration) {
            if (firstProblem.problem.isEmpty())
                firstProblem = reading;
            continue;
        }
        reading.calibration->place =
            tag ? CalibrationPlace::TiffTag : CalibrationPlace::TiffDescription;
        reading.calibration->tag = tag;
        // A picture saved again by another program keeps the instrument's tag beside the
        // scale the program adds: the later layouts are a check on the first.
        if (!used.calibration)
            used = reading;
        else if (auto d = compared(*used.calibration, *reading.calibration))
            used.disagreements.append(*d);
    }
    return used.calibration ? used : firstProblem;
}

TiffReading readTiff(QIODevice& device, int plane)
{
    TiffReading reading;
    const auto first = TiffDirectory::read(device, &reading.error);
    if (!first)
        return reading;
    // OME-XML names the files of a set; this one is known by its name.
    const auto* file = qobject_cast<const QFile*>(&device);
    reading.calibration =
        tiffCalibration(*first, file ? QFileInfo(file->fileName()).fileName() : QString());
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
