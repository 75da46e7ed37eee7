#include "ui/Texts.h"

#include "core/Module1.h"
#include "surface/PictureSurface.h"
#include "ui/Pictures.h"

#include <QIcon>
#include <QLineEdit>
#include <QWidget>
#include <cmath>

namespace Texts {

QString pick(const char* chinese, const char* english)
{
    return Module1::isEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

QString prompt() { return pick("提示", "Prompt"); }

int px(double twips) { return int(std::lround(twips / surface::kTwipsPerPixel)); }

void fitToControls(QWidget* dialog, double designedWidthTwips)
{
    const QRect controls = dialog->childrenRect();
    dialog->setFixedSize(qMax(px(designedWidthTwips) - 6, controls.right() + 8),
                         controls.bottom() + 9);
}

QLineEdit* faceLine(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* line = new QLineEdit(text, parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(geometry);
    line->setReadOnly(true);
    line->setFrame(false);
    QPalette face = line->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    line->setPalette(face);
    return line;
}

QFont songFont(double points)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(points);
    return font;
}

void applyProgramIcon(QWidget* window)
{
    static const QIcon icon = Pictures::programIcon();
    window->setWindowIcon(icon);
}

} // namespace Texts
