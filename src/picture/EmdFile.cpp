#include "picture/EmdFile.h"

#include "picture/AvailableMemory.h"
#include "picture/DisplayRange.h"
#include "picture/EmdMetadata.h"
#include "picture/PictureIntake.h"

#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <QSysInfo>
#include <climits>
#include <cmath>
#include <hdf5.h>
#include <utility>
#include <vector>

namespace picture {

namespace {

constexpr char kSignature[] = "\x89HDF\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;

// One HDF5 identifier, closed by its own function when it goes.
class Handle {
  public:
    Handle() = default;
    Handle(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : m_id(std::exchange(other.m_id, -1)), m_close(other.m_close) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, -1);
            m_close = other.m_close;
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t id() const { return m_id; }
    explicit operator bool() const { return m_id >= 0; }

  private:
    void reset()
    {
        if (m_id >= 0 && m_close)
            m_close(m_id);
        m_id = -1;
    }
    hid_t m_id = -1;
    herr_t (*m_close)(hid_t) = nullptr;
};

LoadedPicture refused(const QString& why) { return {{}, why}; }

// True for a link to an object of this file. External links are not followed: a file must not
// make this program open others (on a network share, say) by their names.
bool linkExists(hid_t location, const char* name)
{
    H5L_info_t info;
    return H5Lexists(location, name, H5P_DEFAULT) > 0 &&
           H5Lget_info(location, name, &info, H5P_DEFAULT) >= 0 &&
           (info.type == H5L_TYPE_HARD || info.type == H5L_TYPE_SOFT);
}

// Opens a group or a dataset named `name` in `location`; an invalid handle when there is no such
// object of that kind (HDF5's own error printing is off).
Handle group(hid_t location, const char* name)
{
    if (!linkExists(location, name))
        return {};
    return {H5Gopen2(location, name, H5P_DEFAULT), H5Gclose};
}

Handle dataset(hid_t location, const char* name)
{
    if (!linkExists(location, name))
        return {};
    return {H5Dopen2(location, name, H5P_DEFAULT), H5Dclose};
}

// The sizes of a dataset's dimensions, slowest first; empty when it has none or is not simple.
std::vector<hsize_t> dimensionsOf(hid_t data)
{
    const Handle space(H5Dget_space(data), H5Sclose);
    const int rank = space ? H5Sget_simple_extent_ndims(space.id()) : -1;
    if (rank <= 0 || rank > H5S_MAX_RANK)
        return {};
    std::vector<hsize_t> dims(size_t(rank), 0);
    if (H5Sget_simple_extent_dims(space.id(), dims.data(), nullptr) != rank)
        return {};
    return dims;
}

// ---- sample types ----

// How the samples of a dataset are read: HDF5 converts them into `memory`, this machine's form
// of `type` (64-bit integers into doubles, which keep every level a picture shows).
struct Samples {
    SampleType type = SampleType::UInt8;
    hid_t memory = -1;
    Handle owned = {};    // `memory` when it was made for this dataset
    bool complex = false; // two floating-point members, shown by their magnitude
    int memoryBytes() const { return sampleBytes(type) * (complex ? 2 : 1); }
};

std::optional<Samples> integerSamples(hid_t type)
{
    const bool isSigned = H5Tget_sign(type) == H5T_SGN_2;
    switch (H5Tget_size(type)) {
    case 1:
        return isSigned ? Samples{SampleType::Int8, H5T_NATIVE_INT8}
                        : Samples{SampleType::UInt8, H5T_NATIVE_UINT8};
    case 2:
        return isSigned ? Samples{SampleType::Int16, H5T_NATIVE_INT16}
                        : Samples{SampleType::UInt16, H5T_NATIVE_UINT16};
    case 4:
        return isSigned ? Samples{SampleType::Int32, H5T_NATIVE_INT32}
                        : Samples{SampleType::UInt32, H5T_NATIVE_UINT32};
    case 8:
        return Samples{SampleType::Float64, H5T_NATIVE_DOUBLE};
    default:
        return std::nullopt;
    }
}

// Complex samples as h5py and others write them: a compound of two floating-point members (real
// and imaginary), read as two doubles under the file's own member names.
std::optional<Samples> complexSamples(hid_t type)
{
    if (H5Tget_nmembers(type) != 2)
        return std::nullopt;
    Samples s{SampleType::Float64, -1};
    s.complex = true;
    s.owned = Handle(H5Tcreate(H5T_COMPOUND, 2 * sizeof(double)), H5Tclose);
    for (unsigned i = 0; i < 2; ++i) {
        if (H5Tget_member_class(type, i) != H5T_FLOAT)
            return std::nullopt;
        char* name = H5Tget_member_name(type, i);
        if (!name)
            return std::nullopt;
        const herr_t inserted =
            H5Tinsert(s.owned.id(), name, i * sizeof(double), H5T_NATIVE_DOUBLE);
        H5free_memory(name);
        if (inserted < 0)
            return std::nullopt;
    }
    s.memory = s.owned.id();
    return s;
}

std::optional<Samples> samplesOf(hid_t data)
{
    const Handle type(H5Dget_type(data), H5Tclose);
    if (!type)
        return std::nullopt;
    switch (H5Tget_class(type.id())) {
    case H5T_INTEGER:
        return integerSamples(type.id());
    case H5T_FLOAT:
        if (H5Tget_size(type.id()) <= 4)
            return Samples{SampleType::Float32, H5T_NATIVE_FLOAT};
        return Samples{SampleType::Float64, H5T_NATIVE_DOUBLE};
    case H5T_COMPOUND:
        return complexSamples(type.id());
    default:
        return std::nullopt;
    }
}

// ---- one plane ----

// A picture dataset: rows and columns along its first two dimensions, planes along the third.
struct Layout {
    hsize_t rows = 0, columns = 0, planes = 1;
};

std::optional<Layout> layoutOf(const std::vector<hsize_t>& dims)
{
    if (dims.size() == 2)
        return Layout{dims[0], dims[1], 1};
    if (dims.size() == 3)
        return Layout{dims[0], dims[1], dims[2]};
    return std::nullopt;
}

// The bytes of one chunk of a chunked dataset as stored; 0 for other layouts.
double chunkBytes(hid_t data)
{
    const Handle plist(H5Dget_create_plist(data), H5Pclose);
    if (!plist || H5Pget_layout(plist.id()) != H5D_CHUNKED)
        return 0;
    hsize_t dims[H5S_MAX_RANK];
    const int rank = H5Pget_chunk(plist.id(), H5S_MAX_RANK, dims);
    const Handle type(H5Dget_type(data), H5Tclose);
    double bytes = double(H5Tget_size(type.id()));
    for (int i = 0; i < rank; ++i)
        bytes *= double(dims[i]);
    return rank > 0 ? bytes : 0;
}

// Why the data the file holds cannot be the dataset it declares, or empty: only data stored in
// this file is read (no external files, no virtual datasets), and uncompressed data must be all
// there, so that a small file declaring a vast dataset is refused before anything is allocated.
QString storageProblem(hid_t data, const Layout& l)
{
    const Handle plist(H5Dget_create_plist(data), H5Pclose);
    if (!plist)
        return QStringLiteral("the dataset's storage cannot be read");
    const H5D_layout_t layout = H5Pget_layout(plist.id());
    if (layout != H5D_CONTIGUOUS && layout != H5D_CHUNKED && layout != H5D_COMPACT)
        return QStringLiteral("the data is stored outside the file");
    if (H5Pget_external_count(plist.id()) != 0)
        return QStringLiteral("the data is stored in other files");
    const Handle type(H5Dget_type(data), H5Tclose);
    const double declared =
        double(H5Tget_size(type.id())) * double(l.rows) * double(l.columns) * double(l.planes);
    const double stored = double(H5Dget_storage_size(data));
    if (stored <= 0)
        return QStringLiteral("the file holds no data for the picture");
    if (H5Pget_nfilters(plist.id()) == 0 && stored < declared)
        return QStringLiteral("the file holds %1 bytes of a dataset of %2")
            .arg(qint64(stored))
            .arg(qint64(declared));
    const double planeBytes = declared / double(l.planes);
    if (chunkBytes(data) > std::max(planeBytes, double(kMaxEmdChunkBytes)))
        return QStringLiteral("the data is stored in chunks of %1 bytes").arg(chunkBytes(data));
    return {};
}

// Plane `plane` of `data`, stretched for display; the refusal is in `error`.
LoadedPicture readPlane(hid_t data, int plane)
{
    const std::optional<Layout> l = layoutOf(dimensionsOf(data));
    if (!l)
        return refused(QStringLiteral("the picture's data does not have two or three dimensions"));
    if (l->rows == 0 || l->columns == 0 || l->planes == 0)
        return refused(QStringLiteral("the picture is empty"));
    if (l->rows > hsize_t(kMaxPictureSide) || l->columns > hsize_t(kMaxPictureSide) ||
        qint64(l->rows * l->columns) > kMaxPicturePixels)
        return refused(
            QStringLiteral("declared size %1 x %2 is too large").arg(l->columns).arg(l->rows));
    if (plane < 0 || hsize_t(plane) >= l->planes)
        return refused(QStringLiteral("the picture has no plane %1").arg(plane + 1));
    std::optional<Samples> samples = samplesOf(data);
    if (!samples)
        return refused(QStringLiteral("the picture's sample type is not supported"));
    if (const QString problem = storageProblem(data, *l); !problem.isEmpty())
        return refused(problem);
    const qint64 pixels = qint64(l->rows * l->columns);
    // The plane, its display form, and the chunk HDF5 inflates it from.
    const qint64 bytes = pixels * samples->memoryBytes();
    const qint64 available = availableMemory();
    if (!fitsInMemory(bytes + pixels + qint64(chunkBytes(data)), available)) {
        LoadedPicture r = refused(QStringLiteral("a %1 x %2 picture takes %3 MB to read")
                                      .arg(l->columns)
                                      .arg(l->rows)
                                      .arg((bytes + pixels) >> 20));
        r.lacksMemory = true;
        return r;
    }

    const Handle fileSpace(H5Dget_space(data), H5Sclose);
    const hsize_t start[3] = {0, 0, hsize_t(plane)};
    const hsize_t count[3] = {l->rows, l->columns, 1};
    const hsize_t planeDims[2] = {l->rows, l->columns};
    const Handle memorySpace(H5Screate_simple(2, planeDims, nullptr), H5Sclose);
    if (!fileSpace || !memorySpace ||
        H5Sselect_hyperslab(fileSpace.id(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        return refused(QStringLiteral("the picture's plane cannot be selected"));
    QByteArray buffer(bytes, Qt::Uninitialized);
    if (H5Dread(data, samples->memory, memorySpace.id(), fileSpace.id(), H5P_DEFAULT,
                buffer.data()) < 0)
        return refused(QStringLiteral("the picture's data cannot be read"));
    if (samples->complex) { // magnitudes over the real parts, in place
        auto* v = reinterpret_cast<double*>(buffer.data());
        for (qint64 i = 0; i < pixels; ++i)
            v[i] = std::hypot(v[2 * i], v[2 * i + 1]);
    }
    LoadedPicture loaded;
    loaded.image = stretchedGrey(
        buffer.constData(), qint64(l->columns) * sampleBytes(samples->type), int(l->columns),
        int(l->rows), samples->type, QSysInfo::ByteOrder == QSysInfo::BigEndian);
    if (loaded.image.isNull())
        return refused(QStringLiteral("no memory for the picture shown"));
    loaded.planes = int(std::min<hsize_t>(l->planes, hsize_t(INT_MAX)));
    loaded.plane = plane;
    return loaded;
}

// ---- Velox ----

// The names of a group's members in name order, at most `limit` of them.
QStringList memberNames(hid_t location, int limit)
{
    struct Walk {
        QStringList names;
        int limit;
    } walk{{}, limit};
    hsize_t index = 0;
    H5Literate(
        location, H5_INDEX_NAME, H5_ITER_INC, &index,
        [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
            auto* w = static_cast<Walk*>(data);
            w->names << QString::fromUtf8(name);
            return w->names.size() >= w->limit ? 1 : 0;
        },
        &walk);
    return walk.names;
}

// The JSON text of a Velox picture's Metadata: the column of frame `frame`, or the last one
// where there are fewer columns. Empty when there is none or it is not an array of bytes.
QByteArray veloxMetadataText(hid_t imageGroup, int frame)
{
    const Handle data = dataset(imageGroup, "Metadata");
    if (!data)
        return {};
    const std::vector<hsize_t> dims = dimensionsOf(data.id());
    const Handle type(H5Dget_type(data.id()), H5Tclose);
    if (dims.empty() || dims.size() > 2 || dims[0] == 0 ||
        dims[0] > hsize_t(kMaxEmdMetadataBytes) || H5Tget_class(type.id()) != H5T_INTEGER ||
        H5Tget_size(type.id()) != 1 || chunkBytes(data.id()) > double(kMaxEmdChunkBytes))
        return {};
    const hsize_t columns = dims.size() == 2 ? dims[1] : 1;
    if (columns == 0)
        return {};
    const Handle fileSpace(H5Dget_space(data.id()), H5Sclose);
    const hsize_t start[2] = {0, std::min<hsize_t>(hsize_t(frame), columns - 1)};
    const hsize_t count[2] = {dims[0], 1};
    const Handle memorySpace(H5Screate_simple(1, count, nullptr), H5Sclose);
    if (dims.size() == 2 &&
        H5Sselect_hyperslab(fileSpace.id(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
        return {};
    QByteArray text(static_cast<qsizetype>(dims[0]), '\0');
    if (H5Dread(data.id(), H5T_NATIVE_UINT8, memorySpace.id(), fileSpace.id(), H5P_DEFAULT,
                text.data()) < 0)
        return {};
    return text;
}

bool isVeloxPicture(hid_t images, const QString& name)
{
    const Handle picture = group(images, name.toUtf8().constData());
    const Handle data = picture ? dataset(picture.id(), "Data") : Handle();
    return data && layoutOf(dimensionsOf(data.id())).has_value();
}

LoadedPicture loadVelox(hid_t images, int plane)
{
    QStringList pictures;
    for (const QString& name : memberNames(images, kMaxEmdObjects))
        if (isVeloxPicture(images, name))
            pictures << name;
    if (pictures.isEmpty())
        return refused(QStringLiteral("the Velox file holds no picture"));
    const Handle picture = group(images, pictures.first().toUtf8().constData());
    const Handle data = dataset(picture.id(), "Data");
    LoadedPicture loaded = readPlane(data.id(), plane);
    if (!loaded.ok())
        return loaded;
    const VeloxMetadata metadata = veloxMetadata(veloxMetadataText(picture.id(), plane));
    loaded.calibration = metadata.calibration.calibration;
    loaded.calibrationProblem = metadata.calibration.problem;
    loaded.pictures = int(pictures.size());
    loaded.shownName = metadata.detector.isEmpty() ? pictures.first() : metadata.detector;
    return loaded;
}

// ---- the open EMD layout ----

// An attribute of one element only: a hostile file may make any attribute vast.
Handle scalarAttribute(hid_t object, const char* name)
{
    if (H5Aexists(object, name) <= 0)
        return {};
    Handle attribute(H5Aopen(object, name, H5P_DEFAULT), H5Aclose);
    const Handle space(attribute ? H5Aget_space(attribute.id()) : -1, H5Sclose);
    if (!space || H5Sget_simple_extent_npoints(space.id()) != 1)
        return {};
    return attribute;
}

bool isEmdDataGroup(hid_t location)
{
    const Handle attribute = scalarAttribute(location, "emd_group_type");
    long long value = 0;
    return attribute && H5Aread(attribute.id(), H5T_NATIVE_LLONG, &value) >= 0 && value == 1;
}

// A string attribute of fixed or variable length, at most 1 KiB; empty otherwise.
QString stringAttribute(hid_t object, const char* name)
{
    const Handle attribute = scalarAttribute(object, name);
    const Handle type(attribute ? H5Aget_type(attribute.id()) : -1, H5Tclose);
    if (!type || H5Tget_class(type.id()) != H5T_STRING)
        return {};
    const Handle memory(H5Tcopy(type.id()), H5Tclose);
    if (H5Tis_variable_str(type.id()) > 0) {
        char* text = nullptr;
        if (H5Aread(attribute.id(), memory.id(), &text) < 0 || !text)
            return {};
        const QString s = QString::fromUtf8(text, qsizetype(qstrnlen(text, 1024)));
        H5free_memory(text);
        return s;
    }
    const size_t size = H5Tget_size(type.id());
    if (size == 0 || size > 1024)
        return {};
    QByteArray text(qsizetype(size), '\0');
    if (H5Aread(attribute.id(), memory.id(), text.data()) < 0)
        return {};
    return QString::fromUtf8(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
}

// The step between the first two values of dimension vector `name`, with its unit's power of
// ten; none where there is no such vector or no length unit.
std::optional<std::pair<double, int>> dimensionStep(hid_t emdGroup, const char* name)
{
    const Handle vector = dataset(emdGroup, name);
    if (!vector)
        return std::nullopt;
    const std::vector<hsize_t> dims = dimensionsOf(vector.id());
    if (dims.size() != 1 || dims[0] < 2)
        return std::nullopt;
    const Handle fileSpace(H5Dget_space(vector.id()), H5Sclose);
    const hsize_t start = 0, count = 2;
    const Handle memorySpace(H5Screate_simple(1, &count, nullptr), H5Sclose);
    double values[2] = {0, 0};
    if (H5Sselect_hyperslab(fileSpace.id(), H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0 ||
        H5Dread(vector.id(), H5T_NATIVE_DOUBLE, memorySpace.id(), fileSpace.id(), H5P_DEFAULT,
                values) < 0)
        return std::nullopt;
    const auto exponent = emdUnitExponent(stringAttribute(vector.id(), "units"));
    if (!exponent)
        return std::nullopt;
    return std::pair(std::abs(values[1] - values[0]), *exponent);
}

CalibrationReading emdCalibration(hid_t emdGroup)
{
    // Rows run along dim1 and columns along dim2.
    const auto y = dimensionStep(emdGroup, "dim1");
    const auto x = dimensionStep(emdGroup, "dim2");
    if (!x || !y)
        return {};
    return checked(
        Calibration{x->first, Calibration{y->first, y->first, y->second, {}}.pixelSizeIn(x->second),
                    x->second, QStringLiteral("EMD dim1/dim2")});
}

// The path of the first emd_group_type = 1 group, in name order and depth first, whose data has
// two or three dimensions; empty when there is none among the first kMaxEmdObjects objects.
QByteArray firstEmdDataGroup(hid_t file)
{
    struct Walk {
        QByteArray found;
        int visited = 0;
    } walk;
    H5Lvisit(
        file, H5_INDEX_NAME, H5_ITER_INC,
        [](hid_t root, const char* name, const H5L_info_t* info, void* data) -> herr_t {
            auto* w = static_cast<Walk*>(data);
            if (++w->visited > kMaxEmdObjects)
                return 1;
            if (info->type != H5L_TYPE_HARD)
                return 0;
            const Handle candidate = group(root, name);
            if (!candidate || !isEmdDataGroup(candidate.id()))
                return 0;
            const Handle content = dataset(candidate.id(), "data");
            if (!content || !layoutOf(dimensionsOf(content.id())))
                return 0;
            w->found = name;
            return 1;
        },
        &walk);
    return walk.found;
}

LoadedPicture loadOpenEmd(hid_t file, int plane)
{
    const QByteArray path = firstEmdDataGroup(file);
    if (path.isEmpty())
        return refused(QStringLiteral("an HDF5 file that is not EMD: no Velox picture and no "
                                      "EMD data group of two or three dimensions"));
    const Handle emdGroup = group(file, path.constData());
    const Handle data = dataset(emdGroup.id(), "data");
    LoadedPicture loaded = readPlane(data.id(), plane);
    if (!loaded.ok())
        return loaded;
    const CalibrationReading calibration = emdCalibration(emdGroup.id());
    loaded.calibration = calibration.calibration;
    loaded.calibrationProblem = calibration.problem;
    return loaded;
}

} // namespace

bool isHdf5Head(const QByteArray& head)
{
    return head.startsWith(QByteArrayView(kSignature, kSignatureSize));
}

bool hasHdf5Signature(QIODevice& device)
{
    // The library looks at 0, 512 and every doubling after it.
    for (qint64 at = 0; at + kSignatureSize <= device.size(); at = at ? at * 2 : 512) {
        if (!device.seek(at))
            return false;
        if (isHdf5Head(device.read(kSignatureSize)))
            return true;
    }
    return false;
}

LoadedPicture loadEmdPicture(const QString& path, int plane)
{
    // Whatever the file holds, HDF5 must not print its error stack to the terminal.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
#ifdef Q_OS_WIN
    // HDF5 takes a Windows file name as UTF-8 and opens it through the wide-character calls.
    const QByteArray name = path.toUtf8();
#else
    const QByteArray name = QFile::encodeName(path);
#endif
    const Handle file(H5Fopen(name.constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file)
        return refused(QStringLiteral("the HDF5 file cannot be opened (truncated or broken)"));
    const Handle velox = group(file.id(), "Data");
    const Handle images = velox ? group(velox.id(), "Image") : Handle();
    if (images)
        return loadVelox(images.id(), plane);
    return loadOpenEmd(file.id(), plane);
}

} // namespace picture
