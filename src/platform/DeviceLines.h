#pragma once

#include <QColor>
#include <QPointF>
#include <QTransform>
#include <optional>

class QPainter;

namespace platform {

// Straight lines one logical pixel wide that land on whole device pixels, whatever the
// screen's scale factor: every line of a drawing has the same thickness, and a line through
// the pointer's position covers the device pixel under the pointer.
//
// A line is as many device pixels wide as a logical pixel, rounded (at least one). Each end
// point covers the square of that width whose top-left is the device pixel the point falls
// in, so lines that share an end point share its pixels exactly: the bars of a histogram end
// where its frame begins.
class DeviceLines {
  public:
    // For drawing with `painter` in its current state (device and transform).
    explicit DeviceLines(const QPainter& painter);

    static int widthFor(qreal devicePixelRatio);
    int width() const { return m_width; }
    // The line from `from` to `to`, in the painter's coordinates; a line of no length is the
    // square of its one point. The pen is set only when the colour differs from the last line
    // drawn through this object, so the painter's pen must not be changed in between.
    void draw(QPainter& painter, const QColor& color, QPointF from, QPointF to) const;

  private:
    QPointF devicePixel(QPointF at) const; // top-left of the device pixel `at` falls in

    int m_width = 1;
    QTransform m_toDevice;
    QTransform m_fromDevice;
    mutable std::optional<QRgb> m_penColor;
};

} // namespace platform
