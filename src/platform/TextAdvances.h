#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

namespace platform {

// A text's extent in scale units from its extent in pixels, on a surface `sizeTwips` long
// whose scale spans `scaleSpan` units: formed in double precision, stored in single.
float extentInScale(int pixels, float scaleSpan, float sizeTwips);

// Advances of texts in one font, each measured once: shaping every number text again on
// each zoom step would cost more than the rest of the step.
class TextAdvances {
  public:
    explicit TextAdvances(const QFont& font) : m_metrics(font) {}
    // Forgets every advance measured in the old font.
    void setFont(const QFont& font);
    int advance(const QString& text) const;
    int lineHeight() const { return m_metrics.height(); }

  private:
    // Far more than the numbers a picture can carry; only a runaway caller reaches it.
    static constexpr qsizetype kMaxEntries = 1 << 16;
    QFontMetrics m_metrics;
    mutable QHash<QString, int> m_advances;
};

} // namespace platform
