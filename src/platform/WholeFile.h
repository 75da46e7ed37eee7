#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` as the whole content of the file at `path`, or fails and says so.
// The bytes go to a temporary file beside the target that then replaces it, so a failure
// (a full disk, a folder without write access) leaves neither a half file nor a damaged old
// one. When no temporary file can be made because the folder denies it, an existing file that
// is itself writable is overwritten in place; its old content is put back if that write fails.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
