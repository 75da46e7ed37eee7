#include "platform/TextAdvances.h"

#include "platform/PictureSurface.h"

namespace platform {

float extentInScale(int pixels, float scaleSpan, float sizeTwips)
{
    const double sizePixels = sizeTwips / kTwipsPerPixel;
    return float(pixels * double(scaleSpan) / sizePixels);
}

void TextAdvances::setFont(const QFont& font)
{
    m_metrics = QFontMetrics(font);
    m_advances.clear();
}

int TextAdvances::advance(const QString& text) const
{
    const auto known = m_advances.constFind(text);
    if (known != m_advances.cend())
        return *known;
    if (m_advances.size() >= kMaxEntries)
        m_advances.clear();
    const int measured = m_metrics.horizontalAdvance(text);
    m_advances.insert(text, measured);
    return measured;
}

} // namespace platform
