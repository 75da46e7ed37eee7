#include "stats/Distribution.h"

#include "core/NumberText.h"

#include <cmath>
#include <vector>

using NumberText::numericPrefixValue;

float Distribution::lower(int group) const
{
    const float offset = sngStep * float(group - 1);
    return offset + sngLower;
}

float Distribution::upper(int group) const
{
    const float offset = sngStep * float(group);
    return offset + sngLower;
}

float Distribution::middle(int group) const
{
    const float sum = lower(group) + upper(group);
    return sum / 2.0f;
}

QStringList Distribution::tableRow(int group) const
{
    return {NumberText::general(lower(group)) + QLatin1Char('-') +
                NumberText::general(upper(group)),
            NumberText::general(middle(group)), QString::number(intGroupNum[group]),
            NumberText::percent2(sngGroupFreq[group])};
}

Distribution computeDistribution(const QStringList& sizeTexts)
{
    Distribution d;
    d.intTotal = 0;
    d.intPartCount = qint16(sizeTexts.size());
    const int n = d.intPartCount;

    float sum = 0;
    for (const QString& text : sizeTexts)
        sum = float(double(sum) + numericPrefixValue(text));
    const float mean = float(double(sum) / n);

    float maximum = float(numericPrefixValue(sizeTexts.first()));
    float minimum = maximum;
    std::vector<float> values;
    values.reserve(n);
    for (const QString& text : sizeTexts) {
        const float v = float(numericPrefixValue(text));
        if (v > maximum)
            maximum = v;
        if (minimum > v)
            minimum = v;
        values.push_back(v);
    }

    const float maxPlusOne = float(double(maximum) + 1.0);
    d.sngUpper = std::floor(maxPlusOne);
    d.sngLower = std::floor(minimum);
    const float width = d.sngUpper - d.sngLower;
    d.sngStep = float(double(width) / 10.0);

    for (int i = 1; i <= Distribution::kGroups; ++i) {
        const float lo = d.lower(i);
        const float up = d.upper(i);
        d.intGroupNum[i] = 0;
        for (const float v : values)
            if (lo <= v && v < up)
                ++d.intGroupNum[i];
        d.intTotal = qint16(d.intTotal + d.intGroupNum[i]);
    }
    for (int i = 1; i <= Distribution::kGroups; ++i)
        d.sngGroupFreq[i] = float(double(d.intGroupNum[i]) / double(d.intTotal));

    d.countText = QString::number(d.intPartCount);
    d.meanText = NumberText::fixed2(mean);
    d.maxText = NumberText::fixed2(numericPrefixValue(NumberText::general(maximum)));
    d.minText = NumberText::fixed2(numericPrefixValue(NumberText::general(minimum)));
    d.stepText = NumberText::fixed2(d.sngStep);
    return d;
}
