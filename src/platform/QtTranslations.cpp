#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace platform {

namespace {
QPointer<QTranslator> installed;
} // namespace

bool useQtChinese(bool chinese, const QString& folder)
{
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (!chinese)
        return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString where =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QLatin1String(kQtChineseCatalogue), where) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace platform
