#pragma once

#include <QString>

namespace platform {

// Opens a text file in the system's text editor and returns at once. On Windows that is
// Notepad, in a maximised window; elsewhere the desktop's editor for the file. False when
// nothing could be started. `pid`, where the editor's process is known (Windows), receives it.
bool startTextEditor(const QString& path, qint64* pid = nullptr);

} // namespace platform
