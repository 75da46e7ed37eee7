#pragma once

#include <QGuiApplication>

namespace platform {

// Shows the busy cursor for its lifetime, so long work (decoding a large picture) shows that it
// is under way; the destructor restores the cursor on every way out.
class BusyCursor {
  public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace platform
