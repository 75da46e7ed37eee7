/*
 * Recognises DM3 and DM4 headers and turns one picture of such a file into a LoadedPicture.
 * Loading takes version and byte order from the first 16 bytes, collects the ImageList entries in
 * one walk of the tags, picks one entry and assembles it. The walk only notes where the samples
 * lie; they are read last, once the declared sizes agree with the length of the data tag. A step
 * that fails returns a refused picture with its reason, so calibration is reached only by a
 * picture that loaded.
 */
#include "picture/DmFile.h"

#include "picture/DmImages.h"
#include "picture/FileSource.h"
#include "picture/PlaneReader.h"

#include <QIODevice>
#include <QtEndian>
#include <optional>

namespace picture {

namespace {

// DataType codes: 1 int16, 2 float32, 3 complex of two float32, 6 uint8, 7 int32, 8 packed RGB,
// 9 int8, 10 uint16, 11 uint32, 12 float64, 13 complex of two float64, 14 binary (one byte of 0
// or 1), 23 RGBA. 4 is obsolete and 5 (packed complex) stores half a Fourier transform.
std::optional<SampleForm> sampleForm(qint64 dataType)
{
    // The third value is the bytes of a whole pixel, not of one sample: complex float32 takes 2 x
    // 4 = 8. The size check in assemble() multiplies by it.
    switch (dataType) {
    case 1:
        return SampleForm{PixelKind::Grey, SampleType::Int16, 2};
    case 2:
        return SampleForm{PixelKind::Grey, SampleType::Float32, 4};
    case 3:
        return SampleForm{PixelKind::Complex, SampleType::Float32, 8};
    case 6:
    case 14:
        return SampleForm{PixelKind::Grey, SampleType::UInt8, 1};
    case 7:
        return SampleForm{PixelKind::Grey, SampleType::Int32, 4};
    case 8:
    case 23:
        return SampleForm{PixelKind::Rgb, SampleType::UInt8, 4};
    case 9:
        return SampleForm{PixelKind::Grey, SampleType::Int8, 1};
    case 10:
        return SampleForm{PixelKind::Grey, SampleType::UInt16, 2};
    case 11:
        return SampleForm{PixelKind::Grey, SampleType::UInt32, 4};
    case 12:
        return SampleForm{PixelKind::Grey, SampleType::Float64, 8};
    case 13:
        return SampleForm{PixelKind::Complex, SampleType::Float64, 16};
    }
    return std::nullopt;
}

// Builds the picture of one entry: sizes checked against the data first, then one read of the
// plane shown.
LoadedPicture assemble(FileSource& source, const DmEntry& e, bool little, int planeShown)
{
    // The dereferences here and below rely on chosenDmEntry(), which passes on only entries that
    // have data, a data type and two or three dimensions with no gap in their indexes, so at(0) to
    // at(2) find their keys.
    const auto form = sampleForm(*e.dataType);
    if (!form)
        return refusedPicture(QStringLiteral("DM data type %1 is not supported").arg(*e.dataType));
    PlaneLayout layout;
    layout.kind = QStringLiteral("DM");
    layout.width = e.dimensions.at(0);
    layout.height = e.dimensions.at(1);
    layout.depth = e.dimensionCount == 3 ? e.dimensions.at(2) : 1;
    layout.offset = e.data->offset;
    layout.form = *form;
    layout.bigEndian = !little;
    if (layout.width <= 0 || layout.height <= 0 || layout.depth <= 0)
        return refusedPicture(QStringLiteral("the DM picture declares an empty size"));
    // DmValueReader::integer() gives values below 2^31, so width x height stays below 2^62 and
    // cannot overflow before it is compared.
    if (layout.width > kMaxPictureSide || layout.height > kMaxPictureSide ||
        layout.width * layout.height > kMaxPicturePixels)
        return refusedPicture(QStringLiteral("declared size %1 x %2 is too large")
                                  .arg(layout.width)
                                  .arg(layout.height));
    const DmData& data = *e.data;
    const qint64 planeBytes = layout.width * layout.height * form->bytes;
    // The division comes first so that planeBytes * depth cannot overflow: past it, the product is
    // at most data.type.bytes. The match must be exact: 512 x 512 int16 needs 524288 bytes, and a
    // stack of 10 needs 5242880. The message multiplies as doubles because it is also reached when
    // the product is too large for qint64.
    if (!data.type.array || layout.depth > data.type.bytes / planeBytes ||
        planeBytes * layout.depth != data.type.bytes)
        return refusedPicture(QStringLiteral("the picture data holds %1 bytes; %2 x %3 x %4 pixels "
                                             "of data type %5 need %6")
                                  .arg(data.type.bytes)
                                  .arg(layout.width)
                                  .arg(layout.height)
                                  .arg(layout.depth)
                                  .arg(*e.dataType)
                                  .arg(double(planeBytes) * double(layout.depth), 0, 'f', 0));
    if (const QString problem = layoutProblem(layout, source.size(), planeShown);
        !problem.isEmpty())
        return refusedPicture(problem);
    return readPlane(source, layout, planeShown);
}

} // namespace

bool isDmHead(const QByteArray& head)
{
    if (head.size() < 16)
        return false;
    const char* p = head.constData();
    const quint32 version = qFromBigEndian<quint32>(p);
    if (version == 3) {
        const quint32 order = qFromBigEndian<quint32>(p + 8);
        // Bytes 12 and 13 are the sorted and open flags of the root group, which starts right
        // after the 12-byte version 3 header.
        return qFromBigEndian<quint32>(p + 4) > 0 && order <= 1 && quint8(p[12]) <= 1 &&
               quint8(p[13]) <= 1;
    }
    if (version == 4) {
        // A root length beyond 2^48 bytes is no file; the byte order follows it.
        const quint64 rootLength = qFromBigEndian<quint64>(p + 4);
        return rootLength > 0 && rootLength < (quint64(1) << 48) &&
               qFromBigEndian<quint32>(p + 12) <= 1;
    }
    return false;
}

LoadedPicture loadDmPicture(QIODevice& device, int plane)
{
    FileSource source(device);
    QByteArray head;
    if (!source.read(0, 16, head) || !isDmHead(head))
        return refusedPicture(QStringLiteral("not a DM3 or DM4 file"));
    const int version = int(qFromBigEndian<quint32>(head.constData()));
    // The root length takes 4 bytes in version 3 and 8 in version 4, which moves the byte-order
    // word from offset 8 to 12. The word itself is big-endian even when it announces little-endian
    // data.
    const bool little = qFromBigEndian<quint32>(head.constData() + (version == 4 ? 12 : 8)) == 1;
    const DmImages images = readDmImages(source, version, little);
    if (!images.error.isEmpty())
        return refusedPicture(images.error);
    // The entry points into images.entries, so images must outlive its use.
    const DmEntry* entry = chosenDmEntry(images.entries);
    if (!entry)
        return refusedPicture(QStringLiteral("the DM file holds no two-dimensional picture"));
    LoadedPicture loaded = assemble(source, *entry, little, plane);
    if (loaded.ok())
        calibrateDm(loaded, *entry, version);
    return loaded;
}

} // namespace picture
