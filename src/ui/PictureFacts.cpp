#include "ui/PictureFacts.h"

#include "core/NumberText.h"
#include "ui/Texts.h"

#include <QLocale>

#include <cmath>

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

QString calibrationSourceText(const picture::Calibration& c)
{
    using picture::CalibrationPlace;
    switch (c.place) {
    case CalibrationPlace::TiffTag:
        return Texts::pick("%1, TIFF 标签 %2", "%1 (TIFF tag %2)").arg(c.source).arg(c.tag);
    case CalibrationPlace::TiffDescription:
        return Texts::pick("%1, TIFF 图像描述", "%1 (TIFF ImageDescription)").arg(c.source);
    case CalibrationPlace::Sidecar:
        return Texts::pick("%1, 附带文本 %2", "%1 in %2").arg(c.source, c.sidecar);
    case CalibrationPlace::File:
        break;
    }
    // The readers of whole files name their field in English; the common ones are worded here.
    static const struct {
        const char *source, *chinese;
    } kChinese[] = {
        {"DM3 calibration", "DM3 标定"},
        {"DM4 calibration", "DM4 标定"},
        {"MRC cell", "MRC 晶胞尺寸 (cella)"},
        {"SER calibration", "SER 标定 (CalibrationDelta)"},
    };
    for (const auto& w : kChinese)
        if (c.source == QLatin1String(w.source))
            return Texts::pick(w.chinese, w.source);
    return c.source;
}

QString calibrationProblemText(const picture::CalibrationProblem& p)
{
    using Kind = picture::CalibrationProblem::Kind;
    const auto number = [](double v) { return QLocale::c().toString(v, 'g', 6); };
    switch (p.kind) {
    case Kind::None:
        return {};
    case Kind::NotALength:
        return Texts::pick("像素尺寸 %1 x %2 不是长度", "pixel size %1 x %2 is not a length")
            .arg(number(p.first), number(p.second));
    case Kind::NotSquare:
        return Texts::pick("像素不是正方形: %1 x %2", "pixels are not square: %1 x %2")
            .arg(number(p.first), number(p.second));
    case Kind::OtherPicture:
        return Texts::pick("附带文本描述的是 %1 的图像, 而此图像为 %2 %3",
                           "the text describes a %1 picture, not %2 %3")
            .arg(p.detail, number(p.first), number(p.second));
    case Kind::ScanOfOtherWidth:
        return Texts::pick("Pixel Size 属于宽 %1 像素的扫描, 而图像宽 %2 像素",
                           "Pixel Size is that of a scan %1 pixels wide, the picture is %2")
            .arg(number(p.first), number(p.second));
    case Kind::ScanWidthUnknown:
        return Texts::pick("只有 Pixel Size, 没有扫描宽度 (Store resolution) 可核对",
                           "Pixel Size without the scan's width (Store resolution) to check it");
    case Kind::IonBeamUnscaled:
        return Texts::pick("离子束图像, 文件中没有离子束的像素尺寸 (FIB Pixel Size)",
                           "an ion-beam picture, and the file gives no FIB Pixel Size");
    case Kind::UnitNotALength:
        return Texts::pick("单位 \"%1\" 不是长度单位", "the unit \"%1\" is not a length")
            .arg(p.detail);
    case Kind::AxisWithoutScale:
        return Texts::pick("标定缺少一个轴的比例", "the calibration lacks the scale of an axis");
    case Kind::Text:
        break;
    }
    return p.detail;
}

QString disagreementText(const picture::CalibrationDisagreement& d)
{
    const QString unit = unitName(d.exponent);
    return Texts::pick("注意: 文件中的比例不一致: %1 给出 %2, %3 给出 %4 (相差 %5%)",
                       "Note: the file's scales disagree: %1 gives %2, %3 gives %4 (%5 % apart)")
        .arg(d.used, sizeText(d.usedSize, unit), d.other, sizeText(d.otherSize, unit),
             QLocale::c().toString(d.percent(), 'f', 1));
}

// Beyond 2 % a misread file layout, not a bar drawn a pixel off.
bool PictureFacts::BarCheck::disagrees() const
{
    return printed > 0 && std::abs(fromFile / printed - 1) > 0.02;
}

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
                          calibrationSourceText(*calibration));
    } else if (!calibrationProblem.isEmpty()) {
        parts << Texts::pick("文件中的比例尺不能使用 (%1)", "The file's scale cannot be used (%1)")
                     .arg(calibrationProblemText(calibrationProblem));
    }
    for (const auto& d : disagreements)
        parts << disagreementText(d);
    if (barCheck && barCheck->disagrees()) {
        const auto number = [](double v) { return QLocale::c().toString(v, 'g', 4); };
        parts << Texts::pick("比例尺标注为 %1 %2, 但按文件中的像素尺寸, 比例尺的 %3 像素是 %4 %2 "
                             "(相差 %5%)",
                             "The scale bar reads %1 %2, but by the file's pixel size its %3 "
                             "pixels are %4 %2 (%5 % apart)")
                     .arg(number(barCheck->printed), barCheck->unit,
                          QLocale::c().toString(barCheck->barPixels, 'f', 1),
                          number(barCheck->fromFile),
                          QLocale::c().toString(
                              100 * std::abs(barCheck->fromFile / barCheck->printed - 1), 'f', 1));
    }
    return parts.join(QStringLiteral("   |   "));
}
