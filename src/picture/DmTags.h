#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace picture {

class FileSource;

// The tag tree of Digital Micrograph files (versions 3 and 4) and the values of its data tags.

// Counts this large never describe a real file and would overflow the size arithmetic.
inline constexpr quint64 kDmCountLimit = quint64(1) << 31;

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

class DmTagVisitor {
  public:
    virtual ~DmTagVisitor() = default;
    // `index` is the tag's place among its siblings: lists (ImageList, Dimensions) have no
    // labels and are told apart by it.
    virtual void enterGroup(const QByteArray& label, qint64 index) = 0;
    virtual void leaveGroup() = 0;
    virtual void dataTag(const QByteArray& label, qint64 index, const DmData& data) = 0;
};

// Walks the tag tree that starts at `pos` once, front to back, without keeping it, and tells
// `visitor` what it meets. Each tag is checked against the bytes left in the file before
// anything it declares is read, groups nest at most kDmMaxDepth levels, and every count is
// below 2^31. Empty when the whole tree is sound; otherwise why not.
QString walkDmTags(FileSource& source, int version, qint64 pos, DmTagVisitor& visitor);

// Reads small values (numbers, unit texts) in the byte order of the data.
class DmValueReader {
  public:
    DmValueReader(FileSource& source, bool littleEndian) : m_source(source), m_little(littleEndian)
    {
    }

    // A number of a simple type, single-precision values as the program that wrote them
    // showed them.
    std::optional<double> number(const DmData& d);
    // A whole number, for data types and dimensions.
    std::optional<qint64> integer(const DmData& d);
    // Unit texts are written as arrays of 16-bit characters (UTF-16), sometimes of bytes.
    std::optional<QString> text(const DmData& d);

  private:
    FileSource& m_source;
    bool m_little;
};

} // namespace picture
