#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QPainter;

namespace surface {

// The persistent drawing of Line and Print: a transparent image the size of the surface,
// created on first use and kept at the screen's resolution, so that its lines and texts show
// as sharp as those painted directly and every line is equally thick.
class RasterLayer {
  public:
    bool isNull() const { return m_raster.isNull(); }
    qreal devicePixelRatio() const { return isNull() ? 1.0 : m_raster.devicePixelRatio(); }
    // Follows the surface's size, keeping what was drawn.
    void resize(QSize logical);
    void drawLine(QSize logical, qreal ratio, const QColor& color, QPointF from, QPointF to);
    void drawText(QSize logical, qreal ratio, const QFont& font, const QColor& color,
                  QPointF baseline, const QString& text);
    // Over whatever the painter holds; the clip keeps it cheap.
    void paint(QPainter& p, const QRect& exposed) const;
    void paint(QPainter& p) const;

    // A transparent image of `logical` size at `ratio` device pixels to one logical pixel.
    static QImage blank(QSize logical, qreal ratio);

  private:
    void ensure(QSize logical, qreal ratio);

    QImage m_raster;
};

} // namespace surface
