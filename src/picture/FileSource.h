#pragma once

#include <QByteArray>
#include <QtEndian>
#include <optional>

class QIODevice;

namespace picture {

// Random access to a picture file with every read checked against its size, for the readers of
// binary formats. Small reads of a file's structure come from a window so that thousands of
// tags or headers cost few device reads; a picture's samples are read in one piece.
class FileSource {
  public:
    explicit FileSource(QIODevice& device);
    qint64 size() const { return m_size; }
    qint64 left(qint64 pos) const { return pos < 0 || pos >= m_size ? 0 : m_size - pos; }

    // The `count` bytes at `pos`, or false when the file ends before them.
    bool read(qint64 pos, qint64 count, QByteArray& out);
    // The `count` bytes at `pos` (16 KiB at most) without a copy, valid until the next read;
    // null when the file ends before them.
    const char* peek(qint64 pos, qint64 count);
    // One read of exactly `count` bytes into `to`.
    bool readExact(qint64 pos, qint64 count, char* to);
    // A number of 1, 2, 4 or 8 bytes in the given byte order.
    std::optional<quint64> number(qint64 pos, int bytes, bool littleEndian);

  private:
    static constexpr qint64 kWindow = 64 * 1024;
    QIODevice& m_device;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_window;
};

// A value of type T stored at `p` in the given byte order.
template <typename T> T fromData(const char* p, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<T>(p) : qFromBigEndian<T>(p);
}

} // namespace picture
