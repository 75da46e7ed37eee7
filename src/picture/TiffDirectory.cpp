#include "picture/TiffDirectory.h"

#include <QIODevice>
#include <QSet>
#include <QtEndian>
#include <vector>

namespace picture {

namespace {

QByteArray readAt(QIODevice& device, qint64 pos, qint64 count)
{
    if (pos < 0 || count < 0 || pos > device.size() || count > device.size() - pos ||
        !device.seek(pos))
        return {};
    return device.read(count);
}

quint64 unsignedAt(const QByteArray& b, qint64 at, int size, bool bigEndian)
{
    const char* p = b.constData() + at;
    switch (size) {
    case 1:
        return quint8(*p);
    case 2:
        return bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    case 4:
        return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    default:
        return 0;
    }
}

bool isInteger(quint16 type) { return type == 1 || type == 3 || type == 4; }

} // namespace

int tiffTypeSize(quint16 type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

std::optional<TiffDirectory> TiffDirectory::read(QIODevice& device, QString* error, qint64 offset)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    TiffDirectory dir;
    dir.m_device = &device;
    dir.m_fileSize = device.size();
    const QByteArray head = readAt(device, 0, 8);
    if (head.size() < 8 || !(head.startsWith("II") || head.startsWith("MM")))
        return fail(QStringLiteral("the TIFF header is cut short"));
    dir.m_bigEndian = head.startsWith("MM");
    if (unsignedAt(head, 2, 2, dir.m_bigEndian) != 42)
        return fail(QStringLiteral("only classic TIFF is supported"));
    const qint64 ifd = offset >= 0 ? offset : qint64(unsignedAt(head, 4, 4, dir.m_bigEndian));
    const QByteArray countBytes = readAt(device, ifd, 2);
    if (countBytes.size() < 2)
        return fail(QStringLiteral("the TIFF directory lies outside the file"));
    const qint64 entries = qint64(unsignedAt(countBytes, 0, 2, dir.m_bigEndian));
    const QByteArray table = readAt(device, ifd + 2, entries * 12);
    if (entries == 0 || table.size() < entries * 12)
        return fail(QStringLiteral("the TIFF directory is cut short"));
    std::vector<bool> seen(65536, false);
    for (qint64 i = 0; i < entries; ++i) {
        Entry e;
        e.tag = quint16(unsignedAt(table, i * 12, 2, dir.m_bigEndian));
        e.type = quint16(unsignedAt(table, i * 12 + 2, 2, dir.m_bigEndian));
        e.count = quint32(unsignedAt(table, i * 12 + 4, 4, dir.m_bigEndian));
        const qint64 bytes = qint64(e.count) * tiffTypeSize(e.type);
        e.valueAt = bytes <= 4 ? ifd + 2 + i * 12 + 8
                               : qint64(unsignedAt(table, i * 12 + 8, 4, dir.m_bigEndian));
        // The first of two entries for one tag counts, as it would for any reader that stops
        // at the first match; unknown types are kept and simply never read.
        if (!seen[e.tag])
            dir.m_entries.append(e);
        seen[e.tag] = true;
    }
    const QByteArray next = readAt(device, ifd + 2 + entries * 12, 4);
    dir.m_next = next.size() == 4 ? qint64(unsignedAt(next, 0, 4, dir.m_bigEndian)) : 0;
    return dir;
}

QList<qint64> TiffDirectory::chain(QIODevice& device, int maxPages)
{
    QList<qint64> offsets;
    QSet<qint64> seen;
    qint64 at = -1; // the header's
    while (offsets.size() < maxPages) {
        const auto dir = read(device, nullptr, at);
        if (!dir)
            break;
        const QByteArray head = readAt(device, 4, 4);
        const qint64 start = at >= 0 ? at : qint64(unsignedAt(head, 0, 4, dir->m_bigEndian));
        offsets << start;
        seen.insert(start);
        at = dir->m_next;
        if (at <= 0 || at >= dir->m_fileSize || seen.contains(at))
            break;
    }
    return offsets;
}

const TiffDirectory::Entry* TiffDirectory::find(quint16 tag) const
{
    for (const Entry& e : m_entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

QByteArray TiffDirectory::readValue(const Entry& e, qint64 maxBytes) const
{
    const qint64 size = qint64(e.count) * tiffTypeSize(e.type);
    if (size <= 0 || size > maxBytes || e.valueAt > m_fileSize || size > m_fileSize - e.valueAt)
        return {};
    const QByteArray value = readAt(*m_device, e.valueAt, size);
    return value.size() == size ? value : QByteArray();
}

quint64 TiffDirectory::number(quint16 tag, quint64 fallback) const
{
    const Entry* e = find(tag);
    if (!e || !isInteger(e->type) || e->count == 0)
        return fallback;
    const int size = tiffTypeSize(e->type);
    const QByteArray first = readAt(*m_device, e->valueAt, size);
    return first.size() == size ? unsignedAt(first, 0, size, m_bigEndian) : fallback;
}

std::optional<QList<quint64>> TiffDirectory::numbers(quint16 tag, qint64 maxCount) const
{
    const Entry* e = find(tag);
    if (!e || !isInteger(e->type) || e->count == 0 || qint64(e->count) > maxCount)
        return std::nullopt;
    const int size = tiffTypeSize(e->type);
    const QByteArray raw = readValue(*e, maxCount * size);
    if (raw.isEmpty())
        return std::nullopt;
    QList<quint64> values;
    values.reserve(e->count);
    for (qint64 i = 0; i < qint64(e->count); ++i)
        values.append(unsignedAt(raw, i * size, size, m_bigEndian));
    return values;
}

std::optional<double> TiffDirectory::rational(quint16 tag) const
{
    const Entry* e = find(tag);
    if (!e || e->type != 5 || e->count == 0)
        return std::nullopt;
    const QByteArray raw = readAt(*m_device, e->valueAt, 8);
    if (raw.size() != 8)
        return std::nullopt;
    const double numerator = double(unsignedAt(raw, 0, 4, m_bigEndian));
    const double denominator = double(unsignedAt(raw, 4, 4, m_bigEndian));
    if (denominator == 0)
        return std::nullopt;
    return numerator / denominator;
}

QByteArray TiffDirectory::bytes(quint16 tag, qint64 maxBytes) const
{
    const Entry* e = find(tag);
    if (!e || tiffTypeSize(e->type) != 1)
        return {};
    QByteArray value = readValue(*e, maxBytes);
    while (value.endsWith('\0'))
        value.chop(1);
    return value;
}

} // namespace picture
