#include "surface/TextAdvances.h"

#include "surface/PictureSurface.h"

namespace surface {

float extentInScale(int pixels, float scaleSpan, float sizeTwips)
{
    const double sizePixels = sizeTwips / kTwipsPerPixel;
    return float(pixels * double(scaleSpan) / sizePixels);
}

void TextAdvances::setFont(const QFont& font)
{
    m_metrics = QFontMetrics(font);
    m_numbers.clear();
    m_advances.clear();
}

namespace {

// The value of a text that is a whole number written plainly (no sign, no leading zero), or -1.
int plainNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 5 || (text.size() > 1 && text[0] == QLatin1Char('0')))
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

int TextAdvances::numberAdvance(int number) const
{
    if (number < 0 || number > kMaxNumber)
        return m_metrics.horizontalAdvance(QString::number(number));
    if (std::size_t(number) >= m_numbers.size())
        m_numbers.resize(std::size_t(number) + 1, -1);
    int& known = m_numbers[std::size_t(number)];
    if (known < 0)
        known = m_metrics.horizontalAdvance(QString::number(number));
    return known;
}

int TextAdvances::advance(const QString& text) const
{
    const int number = plainNumber(text);
    if (number >= 0 && number <= kMaxNumber)
        return numberAdvance(number);
    const auto known = m_advances.constFind(text);
    if (known != m_advances.cend())
        return *known;
    if (m_advances.size() >= kMaxEntries)
        m_advances.clear();
    const int measured = m_metrics.horizontalAdvance(text);
    m_advances.insert(text, measured);
    return measured;
}

} // namespace surface
