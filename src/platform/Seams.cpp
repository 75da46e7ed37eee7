#include "platform/Seams.h"

#include "platform/QtSeams.h"

#include <QStringList>

namespace platform {

namespace {
Seams* installed = nullptr;
} // namespace

Seams& seams()
{
    static QtSeams realisation;
    return installed ? *installed : realisation;
}

void setSeams(Seams* s) { installed = s; }

QString qtNameFilters(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (description.contains(QLatin1Char('(') + pattern + QLatin1Char(')'))
                        ? description
                        : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace platform
