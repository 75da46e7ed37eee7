/*
 * Serves bytes and numbers from a device at given positions, refusing requests that reach outside
 * the size taken at construction. Small requests share one window, which a miss refills from the
 * requested position. Larger ones go straight to the device and leave the window as it was.
 */
#include "picture/FileSource.h"

#include <QIODevice>
#include <algorithm>

namespace picture {

FileSource::FileSource(QIODevice& device) : m_device(device), m_size(device.size()) {}

bool FileSource::read(qint64 pos, qint64 count, QByteArray& out)
{
    if (count > kWindow / 4) {
        // Checked before allocating, so a corrupt count cannot claim more memory than the file's
        // size.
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

const char* FileSource::peek(qint64 pos, qint64 count)
{
    if (pos < 0 || count < 0 || count > kWindow / 4 || count > left(pos))
        return nullptr;
    if (pos < m_start || pos + count > m_start + m_window.size()) {
        m_start = pos;
        m_window = QByteArray(std::min(kWindow, left(pos)), Qt::Uninitialized);
        if (!readExact(pos, m_window.size(), m_window.data())) {
            // Without this, later peeks would be answered from a window that was never properly
            // filled.
            m_window.clear();
            return nullptr;
        }
    }
    return m_window.constData() + (pos - m_start);
}

bool FileSource::readExact(qint64 pos, qint64 count, char* to)
{
    if (pos < 0 || count < 0 || count > left(pos) || !m_device.seek(pos))
        return false;
    return m_device.read(to, count) == count;
}

std::optional<quint64> FileSource::number(qint64 pos, int bytes, bool littleEndian)
{
    const char* p = peek(pos, bytes);
    if (!p)
        return std::nullopt;
    quint64 v = 0;
    // The bytes 34 12 give 0x1234 as little-endian and 0x3412 as big-endian.
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(p[littleEndian ? bytes - 1 - i : i]);
    return v;
}

} // namespace picture
