#include "surface/ZoomLog.h"

#include "core/Zoom.h"
#include "surface/TextAdvances.h"

namespace surface {

void ZoomLog::append(const ZoomStep& step)
{
    m_steps.push_back(step);
    m_factor *= double(step.to) / double(step.from);
}

void ZoomLog::replayEnds(float& x1, float& y1, float& x2, float& y2, quint32 since) const
{
    // The four ends side by side, so that each step moves them together.
    float ends[4] = {x1, y1, x2, y2};
    for (quint32 at = qMax(since, m_first); at < end(); ++at) {
        const ZoomStep& s = m_steps[at - m_first];
        for (float& v : ends)
            v = Zoom::rescale(v, s.to, s.from);
    }
    x1 = ends[0];
    y1 = ends[1];
    x2 = ends[2];
    y2 = ends[3];
}

Measurement::LabelPosition ZoomLog::labelPosition(float x1, float y1, float x2, float y2,
                                                  int number, const TextAdvances& advances) const
{
    const ZoomStep& s = m_steps.back();
    const float w = extentInScale(advances.numberAdvance(number), s.scaleWidth, s.widthTwips);
    const float h = extentInScale(advances.lineHeight(), s.scaleHeight, s.heightTwips);
    return Measurement::placeLabel(x1, y1, x2, y2, w, h, s.markPos);
}

void ZoomLog::forgetAll()
{
    m_first = end();
    m_steps.clear();
}

} // namespace surface
