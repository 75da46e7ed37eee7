#pragma once

#include <QString>

namespace platform {

// Qt's Chinese catalogue, a file of this name (.qm) in Qt's translations folder. The Debian
// package depends on the package that holds it.
inline constexpr char kQtChineseCatalogue[] = "qtbase_zh_CN";

// Qt's own texts (standard buttons, file dialogs, the workspace's window menus) in the
// interface's language: Qt's Chinese catalogue while `chinese`, its built-in English otherwise.
// `folder` defaults to where Qt keeps its translations. Returns whether the Chinese catalogue is
// in use; without it Qt's texts simply stay English.
bool useQtChinese(bool chinese, const QString& folder = QString());

} // namespace platform
