#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QTransform>
#include <optional>
#include <vector>

class QPainter;

namespace surface {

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
    // The same pixels as draw(), but the lines of one opaque colour in a row reach the painter
    // together at flush() or at the next colour: thousands of lines cost a fraction of as many
    // calls. Lines of no length and translucent lines are drawn at once.
    void add(QPainter& painter, const QColor& color, QPointF from, QPointF to);
    // Draws the lines still queued; call before drawing anything else with `painter`.
    void flush(QPainter& painter);

  private:
    QPointF devicePixel(QPointF at) const; // top-left of the device pixel `at` falls in
    QRectF dot(QPointF devicePixel) const;
    QLineF stroke(QPointF first, QPointF last) const;
    void setPen(QPainter& painter, const QColor& color) const;

    int m_width = 1;
    QTransform m_toDevice;
    QTransform m_fromDevice;
    mutable std::optional<QRgb> m_penColor;
    std::vector<QLineF> m_queued;
    QRgb m_queuedColor = 0;
};

} // namespace surface
