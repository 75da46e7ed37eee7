#include "platform/ZoomLog.h"

#include "core/Zoom.h"
#include "platform/TextAdvances.h"

namespace platform {

void ZoomLog::append(const ZoomStep& step)
{
    m_steps.push_back(step);
    m_factor *= double(step.to) / double(step.from);
}

void ZoomLog::replayEnds(float& x1, float& y1, float& x2, float& y2, quint32 since) const
{
    for (quint32 at = qMax(since, m_first); at < end(); ++at) {
        const ZoomStep& s = m_steps[at - m_first];
        x1 = Zoom::rescale(x1, s.to, s.from);
        y1 = Zoom::rescale(y1, s.to, s.from);
        x2 = Zoom::rescale(x2, s.to, s.from);
        y2 = Zoom::rescale(y2, s.to, s.from);
    }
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

} // namespace platform
