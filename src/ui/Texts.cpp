#include "ui/Texts.h"

#include "core/Module1.h"
#include "platform/PictureSurface.h"

#include <QIcon>
#include <QWidget>
#include <cmath>

namespace Texts {

QString pick(const char* chinese, const char* english)
{
    return Module1::isEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

QString prompt() { return pick("提示", "Prompt"); }

int px(double twips) { return int(std::lround(twips / platform::kTwipsPerPixel)); }

void fitToControls(QWidget* dialog, double designedWidthTwips)
{
    const QRect controls = dialog->childrenRect();
    dialog->setFixedSize(qMax(px(designedWidthTwips) - 6, controls.right() + 8),
                         controls.bottom() + 9);
}

void applyProgramIcon(QWidget* window)
{
    static const QIcon icon(QStringLiteral(":/pellisk.svg"));
    window->setWindowIcon(icon);
}

} // namespace Texts
