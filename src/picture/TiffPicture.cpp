#include "picture/TiffPicture.h"

#include "picture/TiffDirectory.h"
#include "picture/TiffSamples.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace picture {

namespace {

// Instrument texts are a few kilobytes; OME-XML of a large plate may reach megabytes.
constexpr qint64 kMaxTagText = 16LL << 20;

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

TiffReading readTiff(QIODevice& device)
{
    TiffReading reading;
    const auto dir = TiffDirectory::read(device, &reading.error);
    if (!dir)
        return reading;
    // OME-XML names the files of a set; this one is known by its name.
    const auto* file = qobject_cast<const QFile*>(&device);
    reading.calibration =
        tiffCalibration(*dir, file ? QFileInfo(file->fileName()).fileName() : QString());
    if (decodesTiffItself(*dir)) {
        reading.decodedHere = true;
        reading.image = decodeTiffGrey(*dir, &reading.error);
    }
    return reading;
}

} // namespace picture
