#include "picture/DmTags.h"

#include "picture/DmFile.h"
#include "picture/FileSource.h"

#include <QtEndian>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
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

// Real type definitions take a few entries (a struct one more pair for each field).
constexpr quint64 kMaxInfoEntries = 1 << 16;
// Unit texts are a few characters; anything longer is not a unit.
constexpr qint64 kMaxUnitLength = 64;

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
        if (*length >= kDmCountLimit)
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
        if (*count >= kDmCountLimit)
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
    DmTagWalker(FileSource& source, int version)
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
        const auto v = m_source.number(pos, bytes, false);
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
        if (count >= kDmCountLimit)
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

    FileSource& m_source;
    const int m_width;
    const bool m_v4;
    DmTagVisitor* m_visitor = nullptr;
    QString m_error;
    std::vector<quint64> m_info;
};

} // namespace

QString walkDmTags(FileSource& source, int version, qint64 pos, DmTagVisitor& visitor)
{
    DmTagWalker walker(source, version);
    return walker.walk(pos, visitor) ? QString() : walker.error();
}

// ---- Values ----

std::optional<double> DmValueReader::number(const DmData& d)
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

std::optional<qint64> DmValueReader::integer(const DmData& d)
{
    const auto v = number(d);
    if (!v || d.type.element == 6 || d.type.element == 7 || *v != std::floor(*v) ||
        std::abs(*v) >= double(kDmCountLimit))
        return std::nullopt;
    return qint64(*v);
}

std::optional<QString> DmValueReader::text(const DmData& d)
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

} // namespace picture
