#pragma once

#include "core/FileScale.h"
#include "picture/Calibration.h"

#include <QList>
#include <QString>
#include <optional>

// What the open picture's file says beyond its pixels, for the line under the workspace: the
// pixel size it carries, whether that scale is in use, why a stated scale cannot be used, and
// whether the picture is one plane of a stack. Nothing here needs to be dismissed.
struct PictureFacts {
    std::optional<picture::Calibration> calibration;
    picture::CalibrationProblem calibrationProblem;
    QList<picture::CalibrationDisagreement> disagreements; // the file's two scales differ
    int planes = 1;
    int plane = 0; // the plane shown, from 0
    // A file of several pictures: how many, and the one shown in the file's words.
    int pictures = 1;
    QString shownName;
    std::optional<FileScale::Setting> applied; // once Set -> Scale from file has been chosen

    // Set -> Find scale bar on a picture whose file gives a pixel size: the bar's printed length
    // against its length in pixels times the file's pixel size, both in the label's unit.
    struct BarCheck {
        double printed = 0;  // 500
        double fromFile = 0; // 512.3
        QString unit;        // "nm", "µm"...
        double barPixels = 0;
        bool disagrees() const;
    };
    std::optional<BarCheck> barCheck;

    bool empty() const
    {
        return !calibration && calibrationProblem.isEmpty() && disagreements.isEmpty() &&
               planes <= 1 && pictures <= 1;
    }
    // The line in the current language.
    QString text() const;
};

// Where a file's pixel size was read, and why a scale a file states cannot be used, in the
// current language. Field names ("Image Pixel Size", "[Scan] PixelWidth") stay as the file
// writes them.
QString calibrationSourceText(const picture::Calibration& calibration);
QString calibrationProblemText(const picture::CalibrationProblem& problem);
QString disagreementText(const picture::CalibrationDisagreement& disagreement);
