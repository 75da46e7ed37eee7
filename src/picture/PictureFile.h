#pragma once

#include "picture/Calibration.h"

#include <QImage>
#include <QString>
#include <optional>

namespace picture {

struct LoadedPicture {
    QImage image;  // null on failure
    QString error; // why it failed, for the log and the tests; the user sees the load message
    // A length calibration the file carries, when it can be used; otherwise why not.
    std::optional<Calibration> calibration = {};
    QString calibrationProblem = {};
    int planes = 1; // a stack's planes
    int plane = 0;  // the plane shown, from 0
    // A file of several pictures (Velox EMD): how many, and the one shown in the file's words.
    int pictures = 1;
    QString shownName = {};
    // Refused because this machine has too little free memory for the decode now; the file may
    // well be sound.
    bool lacksMemory = false;
    bool ok() const { return !image.isNull(); }
};

// Loads a regular file holding a JPEG, BMP, PNG, TIFF or WebP picture (decided by content).
// Declared sizes beyond the limits below, data too short for the picture declared and truncated
// files are refused before anything is decoded; see PictureIntake.h for every step. The picture
// comes back in a form that paints without conversion (RGB32, ARGB32 or Grayscale8).
// `plane` picks a plane of a stack (from 0); a plane beyond the stack is refused.
LoadedPicture loadPicture(const QString& path, int plane = 0);

inline constexpr int kMaxPictureSide = 32767;                // pixels on either side
inline constexpr qint64 kMaxPicturePixels = 16384LL * 16384; // 1 GiB at 32 bits a pixel

} // namespace picture
