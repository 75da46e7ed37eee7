#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Text as the system's other programs read a plain-text file: in the ANSI code page on Windows
// (936 on a Chinese system, 1252 on a Western one), in the locale's encoding, UTF-8, elsewhere.
// ASCII stays ASCII in every one of them; a character the code page lacks becomes "?".
QByteArray toSystemCodePage(const QString& text);

} // namespace platform
