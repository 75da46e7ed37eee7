#pragma once

#include "core/Measurement.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace surface {

class TextAdvances;

// One zoom command as the markers see it: every end moves by `to` / `from`, and each number
// label is placed again by the label rule for `markPos`, its text measured in the scale and
// size the surface has after the command.
struct ZoomStep {
    float to = 1, from = 1;
    int markPos = 1;
    float scaleWidth = 0, scaleHeight = 0;
    float widthTwips = 0, heightTwips = 0;
};

// The zoom commands since the markers were last all up to date. A marker remembers the
// position it has caught up to and replays the steps after it when it is next read, drawn or
// hit, so a zoom command costs the same with 30,000 markers as with none, and every marker
// ends with the bits it would have had if each step had moved it at once.
class ZoomLog {
  public:
    // The position after the last step: an element there is up to date.
    quint32 end() const { return m_first + quint32(m_steps.size()); }
    qsizetype pending() const { return qsizetype(m_steps.size()); }
    void append(const ZoomStep& step);
    // The steps from `since` on applied to a line's ends, one after the other.
    void replayEnds(float& x1, float& y1, float& x2, float& y2, quint32 since) const;
    // The label rule of the last step for a line's ends and the text of `number`.
    Measurement::LabelPosition labelPosition(float x1, float y1, float x2, float y2, int number,
                                             const TextAdvances& advances) const;
    // Drops every step; the caller has brought every element to end().
    void forgetAll();
    // The product of all factors so far: coordinates divided by it do not depend on the zoom.
    double factor() const { return m_factor; }

  private:
    quint32 m_first = 0;
    std::vector<ZoomStep> m_steps;
    double m_factor = 1;
};

} // namespace surface
