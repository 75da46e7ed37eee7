#include "picture/AvailableMemory.h"

#include <QList>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QFile>
#endif

namespace picture {

namespace {

constexpr qint64 kNoPretence = -2;
qint64 g_pretended = kNoPretence;

qint64 systemAvailableMemory()
{
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return -1;
    return qint64(status.ullAvailPhys);
#else
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    // A file of the proc filesystem has no size: read it to its end.
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    return memAvailableFromMeminfo(meminfo.readAll());
#endif
}

} // namespace

qint64 memAvailableFromMeminfo(const QByteArray& meminfo)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> fields = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kb = fields.value(0).toLongLong(&ok);
        if (!ok || kb < 0 || fields.value(1) != "kB")
            return -1;
        return kb * 1024;
    }
    return -1;
}

qint64 availableMemory()
{
    return g_pretended != kNoPretence ? g_pretended : systemAvailableMemory();
}

PretendAvailableMemory::PretendAvailableMemory(qint64 bytes) : m_previous(g_pretended)
{
    g_pretended = bytes;
}

PretendAvailableMemory::~PretendAvailableMemory() { g_pretended = m_previous; }

} // namespace picture
