#include "picture/DmFile.h"

#include "picture/DisplayRange.h"

#include <QIODevice>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

namespace picture {

namespace {

// A single-precision value as the program that wrote it showed it: the shortest decimal that
// gives back the same float. A scale typed as 0.0123 nm is stored as 0.0122999996...; sizes
// must come from 0.0123.
double asTyped(float value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double typed = value;
    std::from_chars(text, written.ptr, typed);
    return typed;
}

// Counts this large never describe a real file and would overflow the size arithmetic.
constexpr quint64 kCountLimit = quint64(1) << 31;
// ImageList entries beyond this many are not looked at: real files hold a handful.
constexpr qint64 kMaxEntries = 1024;
// Real type definitions take a few entries (a struct one more pair for each field).
constexpr quint64 kMaxInfoEntries = 1 << 16;
// Unit texts are a few characters; anything longer is not a unit.
constexpr qint64 kMaxUnitLength = 64;

LoadedPicture refused(const QString& why)
{
    LoadedPicture p;
    p.error = why;
    return p;
}

// ---- Reading ----

// Random access to the file with every read checked against its size. Small reads of the tag
// structure come from a window so that a tree of many thousand tags costs few device reads.
class DmSource {
  public:
    explicit DmSource(QIODevice& device) : m_device(device), m_size(device.size()) {}
    qint64 size() const { return m_size; }
    qint64 left(qint64 pos) const { return pos >= m_size ? 0 : m_size - pos; }

    // The `count` bytes at `pos`, or false when the file ends before them.
    bool read(qint64 pos, qint64 count, QByteArray& out)
    {
        if (count > kWindow / 4) {
            if (count > left(pos))
                return false;
            out = QByteArray(count, Qt::Uninitialized);
            return readExact(pos, count, out.data());
        }
        const char* p = peek(pos, count);
        if (!p)
            return false;
        out = QByteArray(p, count);
        return true;
    }

    // The `count` bytes at `pos` (a quarter of the window at most) without a copy, valid until
    // the next read; null when the file ends before them.
    const char* peek(qint64 pos, qint64 count)
    {
        if (pos < 0 || count < 0 || count > kWindow / 4 || count > left(pos))
            return nullptr;
        if (pos < m_start || pos + count > m_start + m_window.size()) {
            m_start = pos;
            m_window = QByteArray(std::min(kWindow, left(pos)), Qt::Uninitialized);
            if (!readExact(pos, m_window.size(), m_window.data())) {
                m_window.clear();
                return nullptr;
            }
        }
        return m_window.constData() + (pos - m_start);
    }

    // One read of exactly `count` bytes into `to`.
    bool readExact(qint64 pos, qint64 count, char* to)
    {
        if (pos < 0 || count < 0 || count > left(pos) || !m_device.seek(pos))
            return false;
        return m_device.read(to, count) == count;
    }

    // A big-endian number of 1, 2, 4 or 8 bytes: the tag structure is big-endian whatever the
    // byte order of the data.
    std::optional<quint64> bigEndian(qint64 pos, int bytes)
    {
        const char* p = peek(pos, bytes);
        if (!p)
            return std::nullopt;
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint8(p[i]);
        return v;
    }

  private:
    static constexpr qint64 kWindow = 64 * 1024;
    QIODevice& m_device;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_window;
};

// ---- Types of tag values ----

// Simple types of the info array: 2 short, 3 long, 4 ushort, 5 ulong, 6 float, 7 double,
// 8 boolean, 9 char, 10 octet, 11 long long, 12 unsigned long long.
int simpleBytes(quint64 code)
{
    switch (code) {
    case 2:
    case 4:
        return 2;
    case 3:
    case 5:
    case 6:
        return 4;
    case 7:
    case 11:
    case 12:
        return 8;
    case 8:
    case 9:
    case 10:
        return 1;
    default:
        return 0;
    }
}

constexpr quint64 kStruct = 15, kString = 18, kArray = 20;

// What a data tag holds, from its info array.
struct DmType {
    quint64 element = 0; // simple type of the value or of an array's elements; 0 otherwise
    bool array = false;
    bool string = false;
    qint64 count = 1; // elements of an array, characters of a string
    qint64 bytes = 0; // of the whole value
};

struct DmData {
    DmType type;
    qint64 offset = 0; // of the value in the file
};

// Reads one type definition from an info array: a simple type (one entry), a string (18,
// length), a struct (15, name length, field count, then name length and simple type of each
// field) or an array (20, element type, count) of a simple type, a struct or a string.
class DmTypeParser {
  public:
    explicit DmTypeParser(const std::vector<quint64>& info) : m_info(info) {}

    // True after parse() met a type code this reader does not know, as opposed to a known type
    // with impossible counts.
    bool unknownType() const { return m_unknownType; }

    // Empty when the whole info array is one sound type definition; otherwise why not.
    QString parse(DmType& type)
    {
        QString error = value(type, true);
        if (error.isEmpty() && m_at != m_info.size())
            error = QStringLiteral("a type definition of %1 entries uses only %2")
                        .arg(m_info.size())
                        .arg(m_at);
        return error;
    }

  private:
    std::optional<quint64> next()
    {
        if (m_at >= m_info.size())
            return std::nullopt;
        return m_info[m_at++];
    }

    static QString countError(quint64 count)
    {
        return QStringLiteral("a count of %1 is 2^31 or more").arg(count);
    }

    QString value(DmType& type, bool arrayAllowed)
    {
        const auto code = next();
        if (!code)
            return QStringLiteral("a type definition ends early");
        if (const int bytes = simpleBytes(*code)) {
            type = {*code, false, false, 1, bytes};
            return {};
        }
        if (*code == kString)
            return string(type);
        if (*code == kStruct)
            return structure(type);
        // Arrays of arrays are not part of the format as described; refusing them also keeps
        // this recursion one level deep whatever the info array holds.
        if (*code == kArray && arrayAllowed)
            return array(type);
        m_unknownType = true;
        return QStringLiteral("type %1 is not a DM value type").arg(*code);
    }

    // The length of a string is taken to count 16-bit characters, as DM's text is UTF-16.
    QString string(DmType& type)
    {
        const auto length = next();
        if (!length)
            return QStringLiteral("a string type has no length");
        if (*length >= kCountLimit)
            return countError(*length);
        type = {0, false, true, qint64(*length), qint64(*length) * 2};
        return {};
    }

    QString structure(DmType& type)
    {
        const auto nameLength = next();
        const auto fields = next();
        if (!nameLength || !fields)
            return QStringLiteral("a struct type ends early");
        if (*fields > (m_info.size() - m_at) / 2)
            return QStringLiteral("a struct type declares %1 fields").arg(*fields);
        qint64 bytes = 0;
        for (quint64 f = 0; f < *fields; ++f) {
            next(); // the field's name length: names are not stored
            const int fieldBytes = simpleBytes(*next());
            if (!fieldBytes)
                return QStringLiteral("a struct field is not of a simple type");
            bytes += fieldBytes;
        }
        type = {0, false, false, 1, bytes};
        return {};
    }

    QString array(DmType& type)
    {
        DmType element;
        if (QString error = value(element, false); !error.isEmpty())
            return error;
        const auto count = next();
        if (!count)
            return QStringLiteral("an array type has no length");
        if (*count >= kCountLimit)
            return countError(*count);
        if (element.bytes > 0 &&
            qint64(*count) > std::numeric_limits<qint64>::max() / element.bytes)
            return QStringLiteral("an array of %1 elements is too large").arg(*count);
        type = {element.element, true, element.string, qint64(*count),
                element.bytes * qint64(*count)};
        return {};
    }

    const std::vector<quint64>& m_info;
    size_t m_at = 0;
    bool m_unknownType = false;
};

// ---- The tag tree ----

class DmTagVisitor {
  public:
    virtual ~DmTagVisitor() = default;
    // `index` is the tag's place among its siblings: lists (ImageList, Dimensions) have no
    // labels and are told apart by it.
    virtual void enterGroup(const QByteArray& label, qint64 index) = 0;
    virtual void leaveGroup() = 0;
    virtual void dataTag(const QByteArray& label, qint64 index, const DmData& data) = 0;
};

// Walks the tag tree once, front to back, without keeping it: each tag is checked against the
// bytes left in the file before anything it declares is read, groups nest at most kDmMaxDepth
// levels, and every count is below 2^31.
//
// Layout as described publicly:
//   group: sorted (1 byte), open (1 byte), tag count (4 bytes in version 3, 8 in version 4)
//   tag:   kind (20 group, 21 data), label length (2 bytes), label, [version 4: the tag's size
//          after this field, 8 bytes], then the group or the data
//   data:  "%%%%", info count (4 or 8 bytes), info array (of 4 or 8-byte entries), value
class DmTagWalker {
  public:
    DmTagWalker(DmSource& source, int version)
        : m_source(source), m_width(version == 4 ? 8 : 4), m_v4(version == 4)
    {
    }

    bool walk(qint64 pos, DmTagVisitor& visitor)
    {
        m_visitor = &visitor;
        return group(pos, 0);
    }
    QString error() const { return m_error; }

  private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    bool number(qint64& pos, int bytes, quint64& value)
    {
        const auto v = m_source.bigEndian(pos, bytes);
        if (!v)
            return fail(QStringLiteral("the DM file ends inside its tag structure"));
        value = *v;
        pos += bytes;
        return true;
    }

    // The fewest bytes one tag can take, which bounds the tags a group can hold.
    qint64 smallestTag() const { return m_v4 ? 1 + 2 + 8 + 2 + 8 : 1 + 2 + 2 + 4; }

    bool group(qint64& pos, int depth)
    {
        if (depth > kDmMaxDepth)
            return fail(
                QStringLiteral("the tag groups nest deeper than %1 levels").arg(kDmMaxDepth));
        quint64 flags = 0, count = 0;
        if (!number(pos, 2, flags) || !number(pos, m_width, count))
            return false;
        if (count >= kCountLimit)
            return fail(QStringLiteral("a tag group declares %1 tags, 2^31 or more").arg(count));
        if (qint64(count) > m_source.left(pos) / smallestTag())
            return fail(QStringLiteral("a tag group declares %1 tags, more than the file holds")
                            .arg(count));
        for (qint64 i = 0; i < qint64(count); ++i) {
            if (!tag(pos, i, depth))
                return false;
        }
        return true;
    }

    bool tag(qint64& pos, qint64 index, int depth)
    {
        quint64 kind = 0, labelLength = 0;
        if (!number(pos, 1, kind) || !number(pos, 2, labelLength))
            return false;
        QByteArray label;
        if (!m_source.read(pos, qint64(labelLength), label))
            return fail(QStringLiteral("a tag label runs past the end of the file"));
        pos += qint64(labelLength);
        qint64 end = m_source.size();
        if (m_v4) {
            quint64 size = 0;
            if (!number(pos, 8, size))
                return false;
            if (size > quint64(m_source.left(pos)))
                return fail(
                    QStringLiteral("a tag of %1 bytes runs past the end of the file").arg(size));
            end = pos + qint64(size);
        }
        if (kind == 20) {
            m_visitor->enterGroup(label, index);
            if (!group(pos, depth + 1))
                return false;
            m_visitor->leaveGroup();
        } else if (kind == 21) {
            if (!data(pos, end, label, index))
                return false;
        } else {
            return fail(QStringLiteral("tag kind %1 is neither group nor data").arg(kind));
        }
        if (pos > end)
            return fail(QStringLiteral("a tag's content runs past the size it declares"));
        return true;
    }

    bool data(qint64& pos, qint64 end, const QByteArray& label, qint64 index)
    {
        const char* mark = m_source.peek(pos, 4);
        if (!mark || std::memcmp(mark, "%%%%", 4) != 0)
            return fail(QStringLiteral("a data tag lacks its %%%% mark"));
        pos += 4;
        quint64 entries = 0;
        if (!number(pos, m_width, entries))
            return false;
        if (entries > kMaxInfoEntries)
            return fail(QStringLiteral("a type definition of %1 entries is too long").arg(entries));
        if (qint64(entries) > m_source.left(pos) / m_width)
            return fail(
                QStringLiteral("a type definition of %1 entries runs past the end of the file")
                    .arg(entries));
        QByteArray raw;
        if (!m_source.read(pos, qint64(entries) * m_width, raw))
            return fail(QStringLiteral("the DM file ends inside a type definition"));
        pos += raw.size();
        std::vector<quint64>& info = m_info; // reused: most files hold thousands of tags
        info.resize(entries);
        for (quint64 i = 0; i < entries; ++i)
            info[i] = m_v4 ? qFromBigEndian<quint64>(raw.constData() + 8 * i)
                           : qFromBigEndian<quint32>(raw.constData() + 4 * i);
        DmData value;
        DmTypeParser parser(info);
        const QString typeError = parser.parse(value.type);
        if (!typeError.isEmpty()) {
            // A version 4 tag states its own size, so a value of a type this reader does not
            // know can be stepped over; version 3 gives no way past it.
            if (!m_v4 || !parser.unknownType())
                return fail(typeError);
            pos = end;
            return true;
        }
        if (value.type.bytes > m_source.left(pos))
            return fail(QStringLiteral("a value of %1 bytes runs past the end of the file")
                            .arg(value.type.bytes));
        value.offset = pos;
        pos += value.type.bytes;
        m_visitor->dataTag(label, index, value);
        return true;
    }

    DmSource& m_source;
    const int m_width;
    const bool m_v4;
    DmTagVisitor* m_visitor = nullptr;
    QString m_error;
    std::vector<quint64> m_info;
};

// ---- Values ----

template <typename T> T fromData(const char* p, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<T>(p) : qFromBigEndian<T>(p);
}

// Reads small values (numbers, unit texts) in the byte order of the data.
class DmValueReader {
  public:
    DmValueReader(DmSource& source, bool littleEndian) : m_source(source), m_little(littleEndian) {}

    std::optional<double> number(const DmData& d)
    {
        QByteArray b;
        if (d.type.array || !d.type.element || !m_source.read(d.offset, d.type.bytes, b))
            return std::nullopt;
        const char* p = b.constData();
        switch (d.type.element) {
        case 2:
            return fromData<qint16>(p, m_little);
        case 3:
            return fromData<qint32>(p, m_little);
        case 4:
            return fromData<quint16>(p, m_little);
        case 5:
            return fromData<quint32>(p, m_little);
        case 6:
            return asTyped(std::bit_cast<float>(fromData<quint32>(p, m_little)));
        case 7:
            return std::bit_cast<double>(fromData<quint64>(p, m_little));
        case 8:
        case 10:
            return quint8(p[0]);
        case 9:
            return qint8(p[0]);
        case 11:
            return double(fromData<qint64>(p, m_little));
        case 12:
            return double(fromData<quint64>(p, m_little));
        }
        return std::nullopt;
    }

    // A whole number, for data types and dimensions.
    std::optional<qint64> integer(const DmData& d)
    {
        const auto v = number(d);
        if (!v || d.type.element == 6 || d.type.element == 7 || *v != std::floor(*v) ||
            std::abs(*v) >= double(kCountLimit))
            return std::nullopt;
        return qint64(*v);
    }

    // Unit texts are written as arrays of 16-bit characters (UTF-16), sometimes of bytes.
    std::optional<QString> text(const DmData& d)
    {
        const bool utf16 = d.type.string || d.type.element == 2 || d.type.element == 4;
        const bool bytes = d.type.element == 9 || d.type.element == 10;
        const qint64 characters = utf16 ? d.type.bytes / 2 : d.type.bytes;
        if (!(d.type.array || d.type.string) || !(utf16 || bytes) || characters > kMaxUnitLength)
            return std::nullopt;
        QByteArray b;
        if (!m_source.read(d.offset, d.type.bytes, b))
            return std::nullopt;
        if (bytes)
            return QString::fromLatin1(b);
        QString s(characters, Qt::Uninitialized);
        for (qint64 i = 0; i < characters; ++i)
            s[i] = QChar(fromData<quint16>(b.constData() + 2 * i, m_little));
        return s;
    }

  private:
    DmSource& m_source;
    bool m_little;
};

// ---- The pictures of the file ----

struct DmAxis {
    std::optional<double> scale;
    std::optional<double> origin; // kept for completeness: a pixel size does not depend on it
    std::optional<QString> units;
};

// One ImageList entry, as far as a picture needs it.
struct DmEntry {
    std::optional<DmData> data;
    std::optional<qint64> dataType;
    std::map<qint64, qint64> dimensions; // index → length, for the first few indexes
    qint64 dimensionCount = 0;
    bool calibrated = false; // it has a Calibrations group
    DmAxis axes[2];
};

// Collects ImageList/<n>/ImageData/{Data, DataType, Dimensions/<k>,
// Calibrations/Dimension/<k>/{Scale, Origin, Units}} and nothing else.
class DmImageCollector : public DmTagVisitor {
  public:
    explicit DmImageCollector(DmValueReader& values) : m_values(values) {}
    const std::map<qint64, DmEntry>& entries() const { return m_entries; }

    void enterGroup(const QByteArray& label, qint64 index) override
    {
        m_path.push_back({label, index});
        if (at({"ImageList", "*", "ImageData", "Calibrations"}))
            entry()->calibrated = true;
    }
    void leaveGroup() override { m_path.pop_back(); }

    void dataTag(const QByteArray& label, qint64 index, const DmData& d) override
    {
        if (at({"ImageList", "*", "ImageData"}))
            imageData(label, d);
        else if (at({"ImageList", "*", "ImageData", "Dimensions"}))
            dimension(index, d);
        else if (at({"ImageList", "*", "ImageData", "Calibrations", "Dimension", "*"}))
            calibration(label, d);
    }

  private:
    struct Step {
        QByteArray label;
        qint64 index;
    };

    // True when the current group is `path`, where "*" stands for any one group.
    bool at(std::initializer_list<const char*> path) const
    {
        if (m_path.size() != path.size())
            return false;
        size_t i = 0;
        for (const char* step : path) {
            if (std::strcmp(step, "*") != 0 && m_path[i].label != step)
                return false;
            ++i;
        }
        return m_path[1].index < kMaxEntries;
    }

    DmEntry* entry() { return &m_entries[m_path[1].index]; }

    void imageData(const QByteArray& label, const DmData& d)
    {
        if (label == "Data")
            entry()->data = d;
        else if (label == "DataType")
            entry()->dataType = m_values.integer(d);
    }

    void dimension(qint64 index, const DmData& d)
    {
        DmEntry* e = entry();
        e->dimensionCount = std::max(e->dimensionCount, index + 1);
        if (index < 4) {
            if (const auto v = m_values.integer(d))
                e->dimensions[index] = *v;
        }
    }

    void calibration(const QByteArray& label, const DmData& d)
    {
        const qint64 axis = m_path.back().index;
        if (axis > 1)
            return;
        DmAxis& a = entry()->axes[axis];
        if (label == "Scale")
            a.scale = m_values.number(d);
        else if (label == "Origin")
            a.origin = m_values.number(d);
        else if (label == "Units")
            a.units = m_values.text(d);
    }

    DmValueReader& m_values;
    std::vector<Step> m_path;
    std::map<qint64, DmEntry> m_entries;
};

// How the samples of an ImageData DataType are shown.
enum class DmPixels { Grey, Complex, Rgb };
struct DmSampleForm {
    DmPixels pixels;
    SampleType sample; // of a grey sample, or of each part of a complex one
    int bytes;         // per pixel
};

// DataType codes: 1 int16, 2 float32, 3 complex of two float32, 6 uint8, 7 int32, 8 packed RGB,
// 9 int8, 10 uint16, 11 uint32, 12 float64, 13 complex of two float64, 14 binary (one byte of 0
// or 1), 23 RGBA. 4 is obsolete and 5 (packed complex) stores half a Fourier transform.
std::optional<DmSampleForm> sampleForm(qint64 dataType)
{
    switch (dataType) {
    case 1:
        return DmSampleForm{DmPixels::Grey, SampleType::Int16, 2};
    case 2:
        return DmSampleForm{DmPixels::Grey, SampleType::Float32, 4};
    case 3:
        return DmSampleForm{DmPixels::Complex, SampleType::Float32, 8};
    case 6:
    case 14:
        return DmSampleForm{DmPixels::Grey, SampleType::UInt8, 1};
    case 7:
        return DmSampleForm{DmPixels::Grey, SampleType::Int32, 4};
    case 8:
    case 23:
        return DmSampleForm{DmPixels::Rgb, SampleType::UInt8, 4};
    case 9:
        return DmSampleForm{DmPixels::Grey, SampleType::Int8, 1};
    case 10:
        return DmSampleForm{DmPixels::Grey, SampleType::UInt16, 2};
    case 11:
        return DmSampleForm{DmPixels::Grey, SampleType::UInt32, 4};
    case 12:
        return DmSampleForm{DmPixels::Grey, SampleType::Float64, 8};
    case 13:
        return DmSampleForm{DmPixels::Complex, SampleType::Float64, 16};
    }
    return std::nullopt;
}

bool isPicture(const DmEntry& e)
{
    return e.data && e.dataType && (e.dimensionCount == 2 || e.dimensionCount == 3) &&
           qint64(e.dimensions.size()) == e.dimensionCount;
}

// The entry shown. DM writes a small thumbnail as the first ImageList entry of a file that
// holds a picture, so entry 0 is passed over when another picture follows it; a file whose
// only picture is entry 0 shows that one.
const DmEntry* chosenEntry(const std::map<qint64, DmEntry>& entries)
{
    std::vector<std::pair<qint64, const DmEntry*>> pictures;
    for (const auto& [index, entry] : entries) {
        if (isPicture(entry))
            pictures.emplace_back(index, &entry);
    }
    if (pictures.empty())
        return nullptr;
    if (pictures.size() > 1 && pictures[0].first == 0)
        return pictures[1].second;
    return pictures[0].second;
}

// Magnitudes of complex samples (a Fourier transform), as one plane of floating point.
template <typename T>
QImage complexMagnitude(const QByteArray& plane, int width, int height, bool littleEndian)
{
    using Bits = std::conditional_t<sizeof(T) == 4, quint32, quint64>;
    const qint64 pixels = qint64(width) * height;
    std::vector<T> magnitude(size_t(pixels), T(0));
    const char* p = plane.constData();
    for (qint64 i = 0; i < pixels; ++i) {
        const T re = std::bit_cast<T>(fromData<Bits>(p + 2 * sizeof(T) * i, littleEndian));
        const T im =
            std::bit_cast<T>(fromData<Bits>(p + 2 * sizeof(T) * i + sizeof(T), littleEndian));
        magnitude[size_t(i)] = std::hypot(re, im);
    }
    const SampleType type = sizeof(T) == 4 ? SampleType::Float32 : SampleType::Float64;
    return stretchedGrey(reinterpret_cast<const char*>(magnitude.data()), qint64(width) * sizeof(T),
                         width, height, type, QSysInfo::ByteOrder == QSysInfo::BigEndian);
}

// Each colour pixel is one 32-bit word in the data's byte order: blue in the low byte, then
// green and red. The top byte is not shown: DM leaves it unused in packed RGB, and a picture
// to measure on is shown opaque.
QImage rgbPlane(const QByteArray& plane, int width, int height, bool littleEndian)
{
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const char* p = plane.constData();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x, p += 4)
            row[x] = 0xFF000000u | (fromData<quint32>(p, littleEndian) & 0xFFFFFFu);
    }
    return out;
}

// Builds the picture of one entry: sizes checked against the data first, then one read of the
// plane shown.
class DmPictureAssembler {
  public:
    DmPictureAssembler(DmSource& source, bool littleEndian)
        : m_source(source), m_little(littleEndian)
    {
    }

    LoadedPicture assemble(const DmEntry& e, int planeShown)
    {
        const auto form = sampleForm(*e.dataType);
        if (!form)
            return refused(QStringLiteral("DM data type %1 is not supported").arg(*e.dataType));
        const qint64 width = e.dimensions.at(0), height = e.dimensions.at(1);
        const qint64 depth = e.dimensionCount == 3 ? e.dimensions.at(2) : 1;
        if (width <= 0 || height <= 0 || depth <= 0)
            return refused(QStringLiteral("the DM picture declares an empty size"));
        if (width > kMaxPictureSide || height > kMaxPictureSide ||
            width * height > kMaxPicturePixels)
            return refused(
                QStringLiteral("declared size %1 x %2 is too large").arg(width).arg(height));
        const DmData& data = *e.data;
        const qint64 planeBytes = width * height * form->bytes;
        if (!data.type.array || depth > data.type.bytes / planeBytes ||
            planeBytes * depth != data.type.bytes)
            return refused(QStringLiteral("the picture data holds %1 bytes; %2 x %3 x %4 pixels of "
                                          "data type %5 need %6")
                               .arg(data.type.bytes)
                               .arg(width)
                               .arg(height)
                               .arg(depth)
                               .arg(*e.dataType)
                               .arg(double(planeBytes) * double(depth), 0, 'f', 0));
        if (planeShown < 0 || planeShown >= depth)
            return refused(QStringLiteral("the DM picture has no plane %1").arg(planeShown + 1));
        QByteArray plane(planeBytes, Qt::Uninitialized);
        if (!m_source.readExact(data.offset + planeShown * planeBytes, planeBytes, plane.data()))
            return refused(QStringLiteral("the DM picture data cannot be read"));
        LoadedPicture loaded;
        loaded.image = decode(plane, *form, int(width), int(height));
        if (loaded.image.isNull())
            return refused(
                QStringLiteral("no memory for a %1 x %2 picture").arg(width).arg(height));
        loaded.planes = int(depth);
        loaded.plane = planeShown;
        return loaded;
    }

  private:
    QImage decode(const QByteArray& plane, const DmSampleForm& form, int width, int height) const
    {
        switch (form.pixels) {
        case DmPixels::Grey:
            return stretchedGrey(plane.constData(), qint64(width) * form.bytes, width, height,
                                 form.sample, !m_little);
        case DmPixels::Complex:
            return form.sample == SampleType::Float32
                       ? complexMagnitude<float>(plane, width, height, m_little)
                       : complexMagnitude<double>(plane, width, height, m_little);
        case DmPixels::Rgb:
            return rgbPlane(plane, width, height, m_little);
        }
        return {};
    }

    DmSource& m_source;
    bool m_little;
};

// The pixel size from the first two calibration dimensions (x, then y), each a scale in its
// unit per pixel. Only a length unit counts; the origin does not change a pixel's size.
void calibrate(LoadedPicture& loaded, const DmEntry& e, int version)
{
    if (!e.calibrated)
        return;
    const DmAxis &x = e.axes[0], &y = e.axes[1];
    if (!x.scale || !y.scale) {
        loaded.calibrationProblem = QStringLiteral("the calibration lacks the scale of an axis");
        return;
    }
    const QString xUnit = x.units.value_or(QString()), yUnit = y.units.value_or(QString());
    const auto xExponent = lengthUnitExponent(xUnit), yExponent = lengthUnitExponent(yUnit);
    if (!xExponent || !yExponent) {
        loaded.calibrationProblem =
            QStringLiteral("the unit \"%1\" is not a length").arg(xExponent ? yUnit : xUnit);
        return;
    }
    Calibration c;
    c.exponent = *xExponent;
    c.pixelWidth = *x.scale;
    c.pixelHeight = Calibration{*y.scale, *y.scale, *yExponent, {}}.pixelSizeIn(*xExponent);
    c.source = QStringLiteral("DM%1 calibration").arg(version);
    loaded.calibrationProblem = calibrationProblem(c);
    loaded.calibration = usable(c);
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
    DmSource source(device);
    QByteArray head;
    if (!source.read(0, 16, head) || !isDmHead(head))
        return refused(QStringLiteral("not a DM3 or DM4 file"));
    const int version = int(qFromBigEndian<quint32>(head.constData()));
    const bool little = qFromBigEndian<quint32>(head.constData() + (version == 4 ? 12 : 8)) == 1;
    DmValueReader values(source, little);
    DmImageCollector collector(values);
    DmTagWalker walker(source, version);
    if (!walker.walk(version == 4 ? 16 : 12, collector))
        return refused(walker.error());
    const DmEntry* entry = chosenEntry(collector.entries());
    if (!entry)
        return refused(QStringLiteral("the DM file holds no two-dimensional picture"));
    LoadedPicture loaded = DmPictureAssembler(source, little).assemble(*entry, plane);
    if (loaded.ok())
        calibrate(loaded, *entry, version);
    return loaded;
}

} // namespace picture
