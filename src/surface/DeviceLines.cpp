#include "surface/DeviceLines.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace surface {

namespace {

// Positions come through single-precision scale units: a point meant to lie on a pixel's
// edge may arrive a few thousandths of a pixel short of it.
constexpr qreal kSlack = 1.0 / 16;

} // namespace

DeviceLines::DeviceLines(const QPainter& painter)
    : m_width(widthFor(painter.device() ? painter.device()->devicePixelRatio() : 1.0)),
      m_toDevice(painter.deviceTransform()), m_fromDevice(m_toDevice.inverted())
{
}

int DeviceLines::widthFor(qreal devicePixelRatio)
{
    return qMax(1, int(std::floor(devicePixelRatio + 0.5)));
}

QPointF DeviceLines::devicePixel(QPointF at) const
{
    const QPointF device = m_toDevice.map(at);
    return {std::floor(device.x() + kSlack), std::floor(device.y() + kSlack)};
}

QRectF DeviceLines::dot(QPointF devicePixel) const
{
    return QRectF(m_fromDevice.map(devicePixel),
                  m_fromDevice.map(devicePixel + QPointF(m_width, m_width)));
}

// Through the middles of the end squares; the pen's square caps reach their far edges.
QLineF DeviceLines::stroke(QPointF first, QPointF last) const
{
    const QPointF half(m_width / 2.0, m_width / 2.0);
    return QLineF(m_fromDevice.map(first + half), m_fromDevice.map(last + half));
}

void DeviceLines::setPen(QPainter& painter, const QColor& color) const
{
    if (m_penColor == color.rgba())
        return;
    QPen pen(color, m_width);
    pen.setCosmetic(true); // the width is in device pixels
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    m_penColor = color.rgba();
}

void DeviceLines::draw(QPainter& painter, const QColor& color, QPointF from, QPointF to) const
{
    const QPointF first = devicePixel(from);
    const QPointF last = devicePixel(to);
    if (first == last) {
        // Qt strokes a line of no length as nothing or as a misplaced dot.
        painter.fillRect(dot(first), color);
        return;
    }
    setPen(painter, color);
    painter.drawLine(stroke(first, last));
}

void DeviceLines::add(QPainter& painter, const QColor& color, QPointF from, QPointF to)
{
    // Lines stroked together cover their crossings once: the same pixels only when opaque.
    if (color.alpha() != 255) {
        flush(painter);
        draw(painter, color, from, to);
        return;
    }
    if (!m_queued.empty() && m_queuedColor != color.rgba())
        flush(painter);
    const QPointF first = devicePixel(from);
    const QPointF last = devicePixel(to);
    if (first == last) {
        // Opaque, of the queued colour: whether before or after the queued lines is all one.
        painter.fillRect(dot(first), color);
        return;
    }
    m_queuedColor = color.rgba();
    m_queued.push_back(stroke(first, last));
}

void DeviceLines::flush(QPainter& painter)
{
    if (m_queued.empty())
        return;
    setPen(painter, QColor::fromRgba(m_queuedColor));
    painter.drawLines(m_queued.data(), int(m_queued.size()));
    m_queued.clear();
}

} // namespace surface
