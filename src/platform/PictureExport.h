#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Writes the image through a temporary file and a rename: as BMP, or as JPEG when the name
// ends in .jpg or .jpeg. An existing file of that name survives a failure.
bool savePicture(const QImage& image, const QString& path, QString* error = nullptr);

} // namespace platform
