#pragma once

#include "core/FileScale.h"
#include "picture/Calibration.h"

#include <QString>
#include <optional>

// What the open picture's file says beyond its pixels, for the line under the workspace: the
// pixel size it carries, whether that scale is in use, why a stated scale cannot be used, and
// whether the picture is one plane of a stack. Nothing here needs to be dismissed.
struct PictureFacts {
    std::optional<picture::Calibration> calibration;
    QString calibrationProblem;
    int planes = 1;
    int plane = 0;                             // the plane shown, from 0
    // A file of several pictures: how many, and the one shown in the file's words.
    int pictures = 1;
    QString shownName;
    std::optional<FileScale::Setting> applied; // once Set -> Scale from file has been chosen

    bool empty() const
    {
        return !calibration && calibrationProblem.isEmpty() && planes <= 1 && pictures <= 1;
    }
    // The line in the current language.
    QString text() const;
};
