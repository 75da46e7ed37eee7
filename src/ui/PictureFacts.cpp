#include "ui/PictureFacts.h"

#include "core/NumberText.h"
#include "ui/Texts.h"

#include <QLocale>

namespace {

// A pixel size as the file gave it, with up to ten significant digits and its unit.
QString sizeText(double value, const QString& unit)
{
    return QLocale::c().toString(value, 'g', 10) + QLatin1Char(' ') + unit;
}

QString unitName(int exponent)
{
    switch (exponent) {
    case -12:
        return QStringLiteral("pm");
    case -10:
        return QString(QChar(0x00C5));
    case -9:
        return QStringLiteral("nm");
    case -6:
        return QStringLiteral("um");
    case -3:
        return QStringLiteral("mm");
    case -2:
        return QStringLiteral("cm");
    default:
        return QStringLiteral("m");
    }
}

} // namespace

QString PictureFacts::text() const
{
    QStringList parts;
    if (pictures > 1)
        parts << Texts::pick("文件中有 %1 幅图像, 显示第 1 幅 (%2)",
                             "%1 pictures in the file; the first (%2) is shown")
                     .arg(pictures)
                     .arg(shownName);
    if (planes > 1)
        parts << Texts::pick("图像堆栈: 第 %1 帧, 共 %2 帧 (Page Up/Page Down 翻帧)",
                             "Stack: plane %1 of %2 (Page Up/Page Down steps)")
                     .arg(plane + 1)
                     .arg(planes);
    if (applied) {
        parts << Texts::pick("比例尺取自文件: 1 像素 = %1, 标尺线 = %2",
                             "Scale from file: 1 pixel = %1, ruler line = %2")
                     .arg(sizeText(applied->pixelSize, applied->unit),
                          NumberText::general(applied->rulerLength) + QLatin1Char(' ') +
                              applied->unit);
    } else if (calibration) {
        parts << Texts::pick("文件中的像素尺寸: %1 (%2). 可用 设置 → 从文件读取比例尺",
                             "Pixel size in the file: %1 (%2). Set → Scale from file uses it")
                     .arg(sizeText(calibration->pixelWidth, unitName(calibration->exponent)),
                          calibration->source);
    } else if (!calibrationProblem.isEmpty()) {
        // The reason names units and numbers, which read the same in both languages.
        parts << Texts::pick("文件中的比例尺不能使用 (%1)", "The file's scale cannot be used (%1)")
                     .arg(calibrationProblem);
    }
    return parts.join(QStringLiteral("   |   "));
}
