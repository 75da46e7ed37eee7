#include "picture/SerFile.h"

#include "picture/FileSource.h"
#include "picture/PlaneReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <bit>
#include <optional>

namespace picture {

namespace {

constexpr quint16 kByteOrder = 0x4949, kSeriesId = 0x0197;
constexpr qint32 kSpectra = 0x4120, kPictures = 0x4122;
constexpr qint64 kElementHeaderBytes = 50; // calibration x, y, data type, sizes
// Every element's header is checked before a picture is shown; a scan of 512 x 512 positions
// is the most this reader walks.
constexpr qint64 kMaxElements = 512 * 512;

struct SerHeader {
    qint32 dataTypeId = 0;
    qint64 valid = 0; // elements written
    qint64 offsetArray = 0;
    int offsetBytes = 4; // of each entry of the offset arrays
};

// Calibration and size of one picture element.
struct SerElement {
    double deltaX = 0, deltaY = 0; // metres a pixel
    qint16 dataType = 0;
    qint32 width = 0, height = 0;
    qint64 dataAt = 0;
};

std::optional<SampleForm> dataTypeForm(qint16 type)
{
    switch (type) {
    case 1:
        return SampleForm{PixelKind::Grey, SampleType::UInt8, 1};
    case 2:
        return SampleForm{PixelKind::Grey, SampleType::UInt16, 2};
    case 3:
        return SampleForm{PixelKind::Grey, SampleType::UInt32, 4};
    case 4:
        return SampleForm{PixelKind::Grey, SampleType::Int8, 1};
    case 5:
        return SampleForm{PixelKind::Grey, SampleType::Int16, 2};
    case 6:
        return SampleForm{PixelKind::Grey, SampleType::Int32, 4};
    case 7:
        return SampleForm{PixelKind::Grey, SampleType::Float32, 4};
    case 8:
        return SampleForm{PixelKind::Grey, SampleType::Float64, 8};
    case 9:
        return SampleForm{PixelKind::Complex, SampleType::Float32, 8};
    case 10:
        return SampleForm{PixelKind::Complex, SampleType::Float64, 16};
    }
    return std::nullopt;
}

QString readHeader(FileSource& source, SerHeader& h)
{
    QByteArray b;
    if (!source.read(0, 8, b) || !isSerHead(b))
        return QStringLiteral("not a TIA series file");
    const bool wide = fromData<quint16>(b.constData() + 4, true) == 0x0220;
    // The header up to the offset array's place, and the dimension count after it.
    if (!source.read(0, wide ? 34 : 30, b))
        return QStringLiteral("the series header is cut short");
    const char* p = b.constData();
    h.dataTypeId = fromData<qint32>(p + 6, true);
    const qint64 total = fromData<qint32>(p + 14, true);
    h.valid = fromData<qint32>(p + 18, true);
    h.offsetBytes = wide ? 8 : 4;
    h.offsetArray = wide ? fromData<qint64>(p + 22, true) : fromData<qint32>(p + 22, true);
    if (h.dataTypeId != kSpectra && h.dataTypeId != kPictures)
        return QStringLiteral("series elements of kind 0x%1 are neither spectra nor pictures")
            .arg(h.dataTypeId, 0, 16);
    if (total < 0 || h.valid <= 0 || h.valid > total)
        return QStringLiteral("the series declares %1 elements written of %2")
            .arg(h.valid)
            .arg(total);
    if (h.valid > kMaxElements)
        return QStringLiteral("a series of %1 elements is more than this program reads")
            .arg(h.valid);
    if (h.offsetArray < 0 || h.offsetArray > source.size() ||
        h.valid > source.left(h.offsetArray) / h.offsetBytes)
        return QStringLiteral("the offsets of %1 elements at byte %2 run past the end of the "
                              "file")
            .arg(h.valid)
            .arg(h.offsetArray);
    return {};
}

QString readElement(FileSource& source, const SerHeader& h, qint64 index, SerElement& e)
{
    const auto at = source.number(h.offsetArray + index * h.offsetBytes, h.offsetBytes, true);
    if (!at)
        return QStringLiteral("the offset of element %1 cannot be read").arg(index + 1);
    const qint64 pos = h.offsetBytes == 8 ? qint64(*at) : qint64(qint32(*at));
    // Read directly: the elements lie far apart, and a window around each would cost more.
    char header[kElementHeaderBytes];
    if (!source.readExact(pos, kElementHeaderBytes, header))
        return QStringLiteral("element %1 at byte %2 lies outside the file")
            .arg(index + 1)
            .arg(pos);
    const char* p = header;
    e.deltaX = std::bit_cast<double>(fromData<quint64>(p + 8, true));
    e.deltaY = std::bit_cast<double>(fromData<quint64>(p + 28, true));
    e.dataType = fromData<qint16>(p + 40, true);
    e.width = fromData<qint32>(p + 42, true);
    e.height = fromData<qint32>(p + 46, true);
    e.dataAt = pos + kElementHeaderBytes;
    if (!dataTypeForm(e.dataType))
        return QStringLiteral("SER data type %1 is not supported").arg(e.dataType);
    return {};
}

PlaneLayout layoutOf(const SerElement& e)
{
    PlaneLayout layout;
    layout.kind = QStringLiteral("SER");
    layout.width = e.width;
    layout.height = e.height;
    layout.offset = e.dataAt;
    layout.form = *dataTypeForm(e.dataType);
    return layout;
}

// Every element of the series must be a sound picture of the same size and type as the one
// shown, or the stack would promise planes it cannot show.
QString checkSeries(FileSource& source, const SerHeader& h, const SerElement& shown)
{
    for (qint64 i = 0; i < h.valid; ++i) {
        SerElement e;
        if (const QString error = readElement(source, h, i, e); !error.isEmpty())
            return error;
        if (e.width != shown.width || e.height != shown.height || e.dataType != shown.dataType)
            return QStringLiteral("the pictures of the series differ in size or type");
        if (const QString problem = layoutProblem(layoutOf(e), source.size(), 0);
            !problem.isEmpty())
            return problem;
    }
    return {};
}

// The calibration steps are in metres.
void calibrate(LoadedPicture& loaded, const SerElement& e)
{
    Calibration c;
    c.exponent = 0;
    c.pixelWidth = e.deltaX;
    c.pixelHeight = e.deltaY;
    c.source = QStringLiteral("SER calibration");
    applyCalibration(loaded, c);
}

bool holdsPictures(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    FileSource source(file);
    SerHeader h;
    return readHeader(source, h).isEmpty() && h.dataTypeId == kPictures;
}

} // namespace

bool isSerHead(const QByteArray& head)
{
    if (head.size() < 8)
        return false;
    const char* p = head.constData();
    const quint16 version = fromData<quint16>(p + 4, true);
    return fromData<quint16>(p, true) == kByteOrder &&
           fromData<quint16>(p + 2, true) == kSeriesId && (version == 0x0210 || version == 0x0220);
}

LoadedPicture loadSerPicture(QIODevice& device, int plane)
{
    FileSource source(device);
    SerHeader h;
    if (const QString error = readHeader(source, h); !error.isEmpty())
        return refusedPicture(error);
    if (h.dataTypeId == kSpectra) {
        LoadedPicture spectra = refusedPicture(QStringLiteral("the series holds spectra"));
        spectra.onlySpectra = true;
        return spectra;
    }
    if (plane < 0 || plane >= h.valid)
        return refusedPicture(QStringLiteral("the SER picture has no plane %1").arg(plane + 1));
    SerElement e;
    if (const QString error = readElement(source, h, plane, e); !error.isEmpty())
        return refusedPicture(error);
    if (const QString error = checkSeries(source, h, e); !error.isEmpty())
        return refusedPicture(error);
    // Each element has its own offset: the plane shown is read as a stack of one.
    LoadedPicture loaded = readPlane(source, layoutOf(e), 0);
    if (!loaded.ok())
        return loaded;
    loaded.planes = int(h.valid);
    loaded.plane = plane;
    calibrate(loaded, e);
    return loaded;
}

bool isEmiHead(const QByteArray& head) { return head.contains("<ObjectInfo>"); }

QStringList serPicturesBeside(const QString& emiPath)
{
    const QFileInfo emi(emiPath);
    const QDir dir = emi.dir();
    const QRegularExpression pattern(
        QStringLiteral("^%1_\\d+\\.ser$").arg(QRegularExpression::escape(emi.completeBaseName())),
        QRegularExpression::CaseInsensitiveOption);
    QStringList pictures;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (pattern.match(name).hasMatch() && holdsPictures(dir.filePath(name)))
            pictures << dir.filePath(name);
    }
    return pictures;
}

} // namespace picture
