#pragma once

#include "analysis/Particles.h"
#include "ui/FindPlan.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTransform>
#include <QWidget>
#include <optional>

// The Find dialog's view of the picture: the whole picture fitted to the widget, the outline of
// every particle in the colour of its fate, the data bar, and the rectangle to look in, which
// the user drags when the dialog asks for one.
class FindPreview : public QWidget {
    Q_OBJECT
  public:
    explicit FindPreview(QWidget* parent = nullptr);

    // `picture` is a reduced copy of a picture of `fullSize` pixels.
    void setPicture(const QImage& picture, QSize fullSize);
    void showResult(const analysis::FindResult& result, const FindPlan::Plan& plan);
    void setDrawingRegion(bool on);
    QRect region() const { return m_region; } // picture pixels; empty: none drawn yet

    // The colour of a fate; the left-out ones by their reason.
    static QColor colorFor(FindPlan::Fate fate, analysis::LeftOut why);
    // Picture pixels to the widget's pixels and back, for the picture as it is fitted now.
    QPointF toWidget(QPointF picturePixel) const;
    QPointF toPicture(QPointF widgetPixel) const;

    QSize sizeHint() const override { return {640, 480}; }

  signals:
    void regionChanged(QRect picturePixels);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRectF shownRect() const; // where the picture stands in the widget
    // Picture pixels to the widget's, for a picture of known size.
    QTransform pictureToWidget() const;
    // The picture with the data bar and the outlines, drawn once for each result and size:
    // thousands of outlines take longer to draw than a region drag may wait between moves.
    const QImage& drawing();
    // The picture alone, fitted to the widget: scaling it smoothly costs as much as the outlines
    // of thousands of particles, and it changes only with the picture and the size.
    const QImage& backdrop(QSize device, qreal ratio);
    QRect regionFrom(QPointF a, QPointF b) const;

    QImage m_picture;
    QSize m_fullSize;
    analysis::FindResult m_result;
    FindPlan::Plan m_plan;
    QImage m_backdrop; // null: to be drawn anew
    QImage m_drawing;  // null: to be drawn anew
    bool m_drawingRegion = false;
    QRect m_region;
    std::optional<QPointF> m_dragFrom; // picture pixels
};
