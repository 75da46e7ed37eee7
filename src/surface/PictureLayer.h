#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

class QPainter;

namespace surface {

// The picture a surface shows: the picture of the last PaintPicture and where it went, a
// source rectangle in the picture's pixels stretched over a destination in the surface's
// logical pixels. It is painted straight from the picture as loaded, only where exposed, so a
// zoom costs one viewport and no memory.
class PictureLayer {
  public:
    // The whole picture with its top-left at `topLeft`, at its own size.
    void setWhole(const QImage& picture, QPointF topLeft);
    // `source` (picture pixels) stretched over `dest` (surface pixels).
    void setStretched(const QImage& picture, const QRectF& dest, const QRectF& source);

    const QImage& picture() const { return m_painted; }
    bool isEmpty() const;
    void paint(QPainter& p, const QRect& exposed) const;

    // Where a point of the surface (logical pixels) lies on the picture (its pixels, (0, 0)
    // at the top-left corner of the top-left pixel), and back.
    QPointF toPicture(QPointF surfacePixels) const;
    QPointF fromPicture(QPointF picturePixels) const;
    // How many picture pixels one logical surface pixel spans, across.
    double picturePixelsPerPixel() const;

  private:
    QImage m_painted; // shared with its owner
    QRectF m_dest;    // in pixels of the surface
    QRectF m_source;  // in pixels of the picture
};

} // namespace surface
