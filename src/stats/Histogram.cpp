#include "stats/Histogram.h"

#include "Version.h"
#include "core/NumberText.h"
#include "stats/Distribution.h"

namespace {
constexpr qint32 kRed = 0x0000FF;
constexpr qint32 kBlack = 0x000000;
} // namespace

QString histogramCaption()
{
    return QStringLiteral("Pellisk %1.%2.%3")
        .arg(Version::kMajor)
        .arg(Version::kMinor)
        .arg(Version::kRevision);
}

void drawHistogram(HistogramCanvas& c, const Distribution& d, const QString& unit)
{
    const float L = d.sngLower;
    const float U = d.sngUpper;
    const float S = d.sngStep;

    const float left = L - 3.0f * S;
    const float right = U + 2.0f * S;
    c.setScale(left, 110, right, -20);

    c.setForeColor(kRed);
    for (int i = 1; i <= Distribution::kGroups; ++i) {
        const float lo = d.lower(i);
        const float up = d.upper(i);
        const float height = float(100.0 * double(d.sngGroupFreq[i]));
        c.line(lo, height, up, height);
        c.line(lo, 0, lo, height);
        c.line(up, 0, up, height);
    }

    c.setForeColor(kBlack);
    const float frameLeft = L - S;
    const float frameRight = U + S;
    c.line(frameLeft, 0, frameLeft, 100);
    c.line(frameLeft, 0, frameRight, 0);
    c.line(frameRight, 0, frameRight, 100);
    c.line(frameLeft, 100, frameRight, 100);

    const float tickEnd = float(double(L) - 1.25 * double(S));
    const float halfX = c.textHeight(QStringLiteral("X")) / 2.0f;
    for (int v = 0; v <= 100; v += 10) {
        c.line(frameLeft, float(v), tickEnd, float(v));
        const QString label = QString::number(v) + QStringLiteral("% ");
        c.setCurrentPosition(frameLeft - c.textWidth(label), float(v) - halfX);
        c.print(label);
    }

    c.line(L, 0, L, -2.5f);
    c.line(U, 0, U, -2.5f);

    for (const float end : {L, U}) {
        c.setCurrentPosition(end - c.textWidth(NumberText::general(end)), -3);
        c.printNumber(end);
    }

    const float middle = (U + L) / 2.0f;
    c.setCurrentPosition(middle - c.textWidth(QStringLiteral("/Xm")) / 2.0f, -3);
    c.print(QLatin1Char('/') + unit);

    c.setCurrentPosition(middle - c.textWidth(QStringLiteral("Pellisk X.X.X")) / 2.0f, -12);
    c.print(histogramCaption());
}
