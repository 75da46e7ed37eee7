#include "surface/SurfaceMapping.h"

#include "core/Twips.h"

#include <QtGlobal>
#include <cmath>

namespace surface {

using core::kTwipsPerPixel;

void SurfaceMapping::setSizeTwips(float width, float height)
{
    m_widthTwips = width;
    m_heightTwips = height;
}

QSize SurfaceMapping::pixelSize() const
{
    return {qMax(0, int(std::lround(m_widthTwips / kTwipsPerPixel))),
            qMax(0, int(std::lround(m_heightTwips / kTwipsPerPixel)))};
}

void SurfaceMapping::setScale(float x1, float y1, float x2, float y2)
{
    m_scaleLeft = x1;
    m_scaleTop = y1;
    m_scaleWidth = x2 - x1;
    m_scaleHeight = y2 - y1;
}

double SurfaceMapping::pixelWidth() const { return m_widthTwips / kTwipsPerPixel; }
double SurfaceMapping::pixelHeight() const { return m_heightTwips / kTwipsPerPixel; }

QPointF SurfaceMapping::toPixels(float x, float y) const
{
    return {(double(x) - m_scaleLeft) * pixelWidth() / m_scaleWidth,
            (double(y) - m_scaleTop) * pixelHeight() / m_scaleHeight};
}

QPointF SurfaceMapping::toScale(QPointF pixels) const
{
    if (pixelWidth() <= 0 || pixelHeight() <= 0)
        return {m_scaleLeft, m_scaleTop};
    return {m_scaleLeft + pixels.x() * m_scaleWidth / pixelWidth(),
            m_scaleTop + pixels.y() * m_scaleHeight / pixelHeight()};
}

QSizeF SurfaceMapping::pixelsToUnits(QSizeF pixels) const
{
    return {pixels.width() * double(m_scaleWidth) / pixelWidth(),
            pixels.height() * double(m_scaleHeight) / pixelHeight()};
}

double SurfaceMapping::unitsToPixelsX(double units) const
{
    return units * (m_widthTwips / m_scaleWidth) / kTwipsPerPixel;
}

double SurfaceMapping::unitsToPixelsY(double units) const
{
    return units * (m_heightTwips / m_scaleHeight) / kTwipsPerPixel;
}

} // namespace surface
