#include "picture/PictureTypes.h"

namespace picture {

namespace {

QStringList patternsOf(const char* patterns)
{
    return QString::fromLatin1(patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "Name (*.a *.b)|*.a;*.b", the form the filter's entries take.
QString entry(const QString& description, const QStringList& patterns)
{
    return QStringLiteral("%1 (%2)|%3")
        .arg(description, patterns.join(QLatin1Char(' ')), patterns.join(QLatin1Char(';')));
}

} // namespace

QStringList typeNames()
{
    QStringList names;
    for (const PictureType& type : kOpenable)
        names << QString::fromLatin1(type.name);
    return names;
}

QString typeList()
{
    QStringList names = typeNames();
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString typeListChinese() { return typeNames().join(QStringLiteral("、")); }

QString openFilter(const QString& allPicturesDescription)
{
    QStringList entries, all;
    for (const PictureType& type : kOpenable) {
        const QStringList own = patternsOf(type.patterns);
        entries << entry(QString::fromLatin1(type.name), own);
        all << own << patternsOf(type.alsoNamed);
    }
    entries << entry(allPicturesDescription, all);
    return entries.join(QLatin1Char('|'));
}

} // namespace picture
