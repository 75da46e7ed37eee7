#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace picture {

// The memory the system can give this process now without swapping, in bytes, or -1 when the
// system does not say. Linux: MemAvailable of /proc/meminfo (free memory plus the caches it can
// drop); Windows: the available physical memory of GlobalMemoryStatusEx.
qint64 availableMemory();

// The MemAvailable figure of a /proc/meminfo text, in bytes; -1 when it has none.
qint64 memAvailableFromMeminfo(const QByteArray& meminfo);

// Makes availableMemory() answer `bytes` while it lives, so that a test can show a picture
// refused for lack of memory on a machine that has plenty.
class PretendAvailableMemory {
  public:
    explicit PretendAvailableMemory(qint64 bytes);
    ~PretendAvailableMemory();
    PretendAvailableMemory(const PretendAvailableMemory&) = delete;
    PretendAvailableMemory& operator=(const PretendAvailableMemory&) = delete;

  private:
    qint64 m_previous;
};

} // namespace picture
