#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The kinds of picture file that open, in the order the program offers them. Every place that
// names them (the Open dialog's filter, --help, the help pages, the manual page) reads this list.
namespace picture {

struct PictureType {
    const char* name;           // as the user knows the format: "JPEG"
    const char* patterns;       // the Open dialog's entry for it, blank-separated: "*.tif *.tiff"
    const char* alsoNamed = ""; // further names it goes by, listed with all pictures only
};

// JPEG and BMP come first with the entries the Open dialog has always had. The manual page's
// list is made from these lines when the build is configured (cmake/Packaging.cmake).
inline constexpr std::array kOpenable{
    PictureType{"JPEG", "*.jpg", "*.jpeg"},
    PictureType{"BMP", "*.bmp"},
    PictureType{"PNG", "*.png"},
    PictureType{"TIFF", "*.tif *.tiff"},
    PictureType{"WebP", "*.webp"},
    PictureType{"DM3/DM4", "*.dm3 *.dm4"},
    PictureType{"EMD", "*.emd"},
    PictureType{"SER/EMI", "*.ser *.emi"},
    PictureType{"MRC", "*.mrc *.mrcs", "*.st *.ali *.rec"},
};

// "JPEG", "BMP", ...
QStringList typeNames();
// "JPEG, BMP, PNG, TIFF, WebP, ... and MRC", or the same joined by "、" for the Chinese pages.
QString typeList();
QString typeListChinese();
// The Open dialog's filter, description and pattern pairs separated by "|": one entry for each
// type in list order, then one for all of them.
QString openFilter(const QString& allPicturesDescription);

} // namespace picture
