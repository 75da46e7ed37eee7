#include "stats/TextReport.h"

#include "Version.h"

namespace {

const QString kTab = QStringLiteral("\t");
const QString kStars56 = QString(56, QLatin1Char('*'));

QString versionLine()
{
    const QString stars19(19, QLatin1Char('*'));
    return stars19 +
           QStringLiteral("Pellisk %1.%2.%3")
               .arg(Version::kMajor)
               .arg(Version::kMinor)
               .arg(Version::kRevision) +
           stars19;
}

} // namespace

QString creditLine()
{
    return QStringLiteral("*****  Measured with Pellisk, free particle sizer  *****").left(56);
}

QString buildTextReport(const TextReportInput& in)
{
    QStringList lines;
    lines << versionLine() << kStars56
          << QStringLiteral("==================Basic report==================")
          << QStringLiteral("Total") + kTab + in.countText
          << QStringLiteral("Max./") + in.unit + kTab + in.maxText
          << QStringLiteral("Min./") + in.unit + kTab + in.minText
          << QStringLiteral("Mean/") + in.unit + kTab + in.meanText
          << QStringLiteral("No.") + kTab + QStringLiteral("Particle size/") + in.unit;
    for (const QStringList& p : in.particles)
        lines << p.value(0) + kTab + p.value(1) + kTab;
    lines << QStringLiteral("===============Statistical report===============")
          << QStringLiteral("Distr./") + in.unit + kTab + QStringLiteral("Mean/") + in.unit + kTab +
                 QStringLiteral("Amount") + kTab + QStringLiteral("Freq.");
    for (const QStringList& g : in.groups)
        lines << g.join(kTab);
    lines << kStars56 << creditLine();

    QString out;
    for (const QString& line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}
