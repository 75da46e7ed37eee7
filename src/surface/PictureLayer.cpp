#include "surface/PictureLayer.h"

#include <QPainter>

namespace surface {

void PictureLayer::setWhole(const QImage& picture, QPointF topLeft)
{
    m_painted = picture;
    m_dest = QRectF(topLeft, QSizeF(picture.size()));
    m_source = QRectF(QPointF(0, 0), QSizeF(picture.size()));
}

void PictureLayer::setStretched(const QImage& picture, const QRectF& dest, const QRectF& source)
{
    m_painted = picture;
    m_dest = dest;
    m_source = source;
}

bool PictureLayer::isEmpty() const
{
    return m_painted.isNull() || m_dest.isEmpty() || m_source.isEmpty();
}

void PictureLayer::paint(QPainter& p, const QRect& exposed) const
{
    if (isEmpty())
        return;
    const QRectF visible = m_dest & QRectF(exposed);
    if (visible.isEmpty())
        return;
    const double sx = m_source.width() / m_dest.width();
    const double sy = m_source.height() / m_dest.height();
    const QRectF source(m_source.x() + (visible.x() - m_dest.x()) * sx,
                        m_source.y() + (visible.y() - m_dest.y()) * sy, visible.width() * sx,
                        visible.height() * sy);
    p.setRenderHint(QPainter::SmoothPixmapTransform, sx > 1.0 || sy > 1.0);
    p.drawImage(visible, m_painted, source);
}

QPointF PictureLayer::toPicture(QPointF surfacePixels) const
{
    if (isEmpty())
        return surfacePixels;
    return {m_source.x() + (surfacePixels.x() - m_dest.x()) * m_source.width() / m_dest.width(),
            m_source.y() + (surfacePixels.y() - m_dest.y()) * m_source.height() / m_dest.height()};
}

QPointF PictureLayer::fromPicture(QPointF picturePixels) const
{
    if (isEmpty())
        return picturePixels;
    return {m_dest.x() + (picturePixels.x() - m_source.x()) * m_dest.width() / m_source.width(),
            m_dest.y() + (picturePixels.y() - m_source.y()) * m_dest.height() / m_source.height()};
}

double PictureLayer::picturePixelsPerPixel() const
{
    return isEmpty() ? 1.0 : m_source.width() / m_dest.width();
}

} // namespace surface
