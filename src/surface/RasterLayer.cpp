#include "surface/RasterLayer.h"

#include "surface/DeviceLines.h"

#include <QPainter>
#include <cmath>

namespace surface {

QImage RasterLayer::blank(QSize logical, qreal ratio)
{
    logical = logical.expandedTo(QSize(1, 1));
    QImage raster(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    raster.setDevicePixelRatio(ratio);
    raster.fill(Qt::transparent);
    return raster;
}

void RasterLayer::ensure(QSize logical, qreal ratio)
{
    if (m_raster.isNull())
        m_raster = blank(logical, ratio);
}

void RasterLayer::resize(QSize logical)
{
    if (m_raster.isNull() || m_raster.deviceIndependentSize() == QSizeF(logical))
        return;
    QImage grown = blank(logical, m_raster.devicePixelRatio());
    QPainter(&grown).drawImage(0, 0, m_raster);
    m_raster = grown;
}

void RasterLayer::drawLine(QSize logical, qreal ratio, const QColor& color, QPointF from,
                           QPointF to)
{
    ensure(logical, ratio);
    QPainter p(&m_raster);
    DeviceLines(p).draw(p, color, from, to);
}

void RasterLayer::drawText(QSize logical, qreal ratio, const QFont& font, const QColor& color,
                           QPointF baseline, const QString& text)
{
    ensure(logical, ratio);
    QPainter p(&m_raster);
    p.setFont(font);
    p.setPen(color);
    p.drawText(baseline, text);
}

void RasterLayer::paint(QPainter& p, const QRect& exposed) const
{
    if (m_raster.isNull())
        return;
    // Whole, so that its pixels meet the screen's one to one; the clip keeps it cheap.
    p.save();
    p.setClipRect(exposed);
    p.drawImage(0, 0, m_raster);
    p.restore();
}

void RasterLayer::paint(QPainter& p) const
{
    if (!m_raster.isNull())
        p.drawImage(0, 0, m_raster);
}

} // namespace surface
