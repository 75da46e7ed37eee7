#include "platform/ChineseFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace platform {

QStringList chineseFontFamilies()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("SimSun")};
#else
    return {};
#endif
}

void useChineseFonts()
{
    const QStringList chinese = chineseFontFamilies();
    if (chinese.isEmpty())
        return;
    // Substitutes rather than a new application font: setting that would drop the fonts the
    // system gives menus, message boxes and title bars.
    QList<QFont> fonts{QApplication::font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont),
                       QFontDatabase::systemFont(QFontDatabase::TitleFont)};
    for (const char* widgetClass : {"QMenu", "QMenuBar", "QMessageBox", "QTipLabel", "QStatusBar",
                                    "QHeaderView", "QAbstractItemView", "QMdiSubWindowTitleBar"})
        fonts << QApplication::font(widgetClass);
    QStringList families;
    for (const QFont& font : fonts)
        families << font.families() << font.family();
    families.removeDuplicates();
    for (const QString& family : families) {
        if (!family.isEmpty() && !chinese.contains(family))
            QFont::insertSubstitutions(family, chinese);
    }
}

} // namespace platform
