#include "ui/FindPlan.h"

#include "core/Measurement.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace FindPlan {

PixelScale::PixelScale(QSizeF picturePixels, QSizeF surfaceUnits, float rulerLength,
                       float rulerExtent)
    : m_unitsX(picturePixels.width() > 0 ? surfaceUnits.width() / picturePixels.width() : 1),
      m_unitsY(picturePixels.height() > 0 ? surfaceUnits.height() / picturePixels.height() : 1),
      m_rulerLength(rulerLength), m_rulerExtent(rulerExtent)
{
}

QPointF PixelScale::toSurface(QPointF pixels) const
{
    // A mouse event arrives in single precision; so does a found line. Stored through volatile:
    // GCC 12 at -O2 pairs the two coordinates into one vector multiply and drops the narrowing.
    const volatile float x = float(pixels.x() * m_unitsX);
    const volatile float y = float(pixels.y() * m_unitsY);
    return {double(x), double(y)};
}

QLineF PixelScale::toSurface(const QLineF& pixels) const
{
    return {toSurface(pixels.p1()), toSurface(pixels.p2())};
}

QPointF PixelScale::toPicture(QPointF units) const
{
    return {units.x() / m_unitsX, units.y() / m_unitsY};
}

float PixelScale::trueSize(const QLineF& pixels) const
{
    const QLineF l = toSurface(pixels);
    const float length =
        Measurement::gestureLength(float(l.x1()), float(l.y1()), float(l.x2()), float(l.y2()));
    return Measurement::trueSize(NumberText::fixed2(length), m_rulerLength, m_rulerExtent);
}

double PixelScale::trueLength(double pixels) const
{
    return pixels * m_unitsX * double(m_rulerLength) / double(m_rulerExtent);
}

double PixelScale::pixelsFor(double trueLength) const
{
    const double perPixel = m_unitsX * double(m_rulerLength) / double(m_rulerExtent);
    return perPixel > 0 ? trueLength / perPixel : 0;
}

bool fitsInMemory(QSize pixels, qint64 availableBytes)
{
    if (availableBytes < 0)
        return true;
    return qint64(pixels.width()) * pixels.height() * kBytesPerPixel <= availableBytes;
}

bool alreadyRecorded(const analysis::FoundParticle& particle,
                     const std::vector<QPointF>& sortedMiddles)
{
    const QPointF own = (particle.sizeLine.p1() + particle.sizeLine.p2()) / 2.0;
    const double near = std::max(2.0, particle.sizePx / 4.0);
    QRectF reach = particle.outline.boundingRect();
    reach = reach.united(QRectF(own - QPointF(near, near), own + QPointF(near, near)));
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto at = std::lower_bound(sortedMiddles.begin(), sortedMiddles.end(), reach.left(), byX);
    for (; at != sortedMiddles.end() && at->x() <= reach.right(); ++at) {
        if (at->y() < reach.top() || at->y() > reach.bottom())
            continue;
        const QPointF d = *at - own;
        if (std::hypot(d.x(), d.y()) <= near ||
            particle.outline.containsPoint(*at, Qt::OddEvenFill))
            return true;
    }
    return false;
}

Plan make(const analysis::FindResult& result, std::vector<QPointF> markerMiddles,
          const PixelScale& scale)
{
    std::sort(markerMiddles.begin(), markerMiddles.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    Plan plan;
    plan.fates.reserve(result.particles.size());
    double sum = 0;
    for (const analysis::FoundParticle& p : result.particles) {
        if (p.leftOut != analysis::LeftOut::No) {
            plan.fates.push_back(Fate::LeftOut);
            ++plan.leftOut[std::size_t(p.leftOut)];
        } else if (alreadyRecorded(p, markerMiddles)) {
            plan.fates.push_back(Fate::AlreadyRecorded);
            ++plan.alreadyRecorded;
        } else {
            plan.fates.push_back(Fate::Record);
            plan.toRecord.push_back(scale.toSurface(p.sizeLine));
            plan.sizes.push_back(scale.trueSize(p.sizeLine));
            sum += double(plan.sizes.back());
        }
    }
    if (!plan.sizes.empty())
        plan.meanSize = sum / double(plan.sizes.size());
    return plan;
}

} // namespace FindPlan
