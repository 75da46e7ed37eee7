#pragma once

#include <QPointF>
#include <QSize>
#include <QSizeF>

namespace surface {

// A surface's geometry: its size in twips and the user scale laid over it, and the mapping
// between scale units and the surface's logical pixels.
class SurfaceMapping {
  public:
    float widthTwips() const { return m_widthTwips; }
    float heightTwips() const { return m_heightTwips; }
    void setSizeTwips(float width, float height);
    // The size in whole logical pixels that the twips round to.
    QSize pixelSize() const;

    // (x1, y1) at the top-left, (x2, y2) at the bottom-right; y1 > y2 makes y grow upwards.
    void setScale(float x1, float y1, float x2, float y2);
    float scaleLeft() const { return m_scaleLeft; }
    float scaleTop() const { return m_scaleTop; }
    float scaleWidth() const { return m_scaleWidth; }
    float scaleHeight() const { return m_scaleHeight; }

    QPointF toPixels(float x, float y) const;
    QPointF toScale(QPointF pixels) const;
    // An extent in pixels as scale units, signed like the scale.
    QSizeF pixelsToUnits(QSizeF pixels) const;
    // A length in scale units as logical pixels of the surface.
    double unitsToPixelsX(double units) const;
    double unitsToPixelsY(double units) const;

  private:
    double pixelWidth() const;
    double pixelHeight() const;

    float m_widthTwips = 0, m_heightTwips = 0;
    float m_scaleLeft = 0, m_scaleTop = 0, m_scaleWidth = 1, m_scaleHeight = 1;
};

} // namespace surface
