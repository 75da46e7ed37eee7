#include "picture/TiffPicture.h"

#include "picture/TiffDirectory.h"
#include "picture/TiffSamples.h"

namespace picture {

namespace {

// Instrument texts are a few kilobytes; OME-XML of a large plate may reach megabytes.
constexpr qint64 kMaxTagText = 16LL << 20;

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

TiffReading readTiff(QIODevice& device)
{
    TiffReading reading;
    const auto dir = TiffDirectory::read(device, &reading.error);
    if (!dir)
        return reading;
    reading.calibration = tiffCalibration(*dir);
    if (decodesTiffItself(*dir)) {
        reading.decodedHere = true;
        reading.image = decodeTiffGrey(*dir, &reading.error);
    }
    return reading;
}

} // namespace picture
