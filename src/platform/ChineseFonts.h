#pragma once

#include <QStringList>

namespace platform {

// The families that draw Chinese captions where the interface font itself has no Chinese
// glyphs. On Windows these are fonts that every Chinese Windows has: Microsoft YaHei UI
// (Windows 8 on), Microsoft YaHei (Vista on) and SimSun (always). Qt's own fallback on a
// Western Windows would reach the Japanese MS UI Gothic first, whose glyphs for the same
// characters have other shapes and which lacks many simplified ones. Elsewhere the list is
// empty: fontconfig already chooses a Chinese font.
QStringList chineseFontFamilies();

// Makes the interface fonts (the application's and those Qt keeps for menus, message boxes,
// title bars and the like) fall back to chineseFontFamilies() before anything else. Needs the
// application object.
void useChineseFonts();

} // namespace platform
