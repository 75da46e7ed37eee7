#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <vector>

namespace surface {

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
    // The advance of a whole number's text ("0", "17", "32767"), which is found without
    // forming the text once it has been measured.
    int numberAdvance(int number) const;
    int lineHeight() const { return m_metrics.height(); }

  private:
    // Numbers up to this are kept by their value, four bytes each.
    static constexpr int kMaxNumber = 65535;
    // Far more texts than the report draws; only a runaway caller reaches it.
    static constexpr qsizetype kMaxEntries = 1 << 12;
    QFontMetrics m_metrics;
    mutable std::vector<int> m_numbers; // -1: not measured yet
    mutable QHash<QString, int> m_advances;
};

} // namespace surface
