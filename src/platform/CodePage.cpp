#include "platform/CodePage.h"

namespace platform {

// Qt's local 8-bit conversion is the ANSI code page (CP_ACP) on Windows and UTF-8 on other
// systems, which is exactly the difference wanted here.
QByteArray toSystemCodePage(const QString& text) { return text.toLocal8Bit(); }

} // namespace platform
