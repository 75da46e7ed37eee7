#include "platform/DeviceLines.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace platform {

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

void DeviceLines::draw(QPainter& painter, const QColor& color, QPointF from, QPointF to) const
{
    const QPointF first = devicePixel(from);
    const QPointF last = devicePixel(to);
    if (first == last) {
        // Qt strokes a line of no length as nothing or as a misplaced dot.
        painter.fillRect(
            QRectF(m_fromDevice.map(first), m_fromDevice.map(first + QPointF(m_width, m_width))),
            color);
        return;
    }
    // Through the middles of the end squares, with square caps reaching their far edges.
    if (m_penColor != color.rgba()) {
        QPen pen(color, m_width);
        pen.setCosmetic(true); // the width is in device pixels
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        m_penColor = color.rgba();
    }
    const QPointF half(m_width / 2.0, m_width / 2.0);
    painter.drawLine(QLineF(m_fromDevice.map(first + half), m_fromDevice.map(last + half)));
}

} // namespace platform
