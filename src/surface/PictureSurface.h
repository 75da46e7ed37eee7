#pragma once

#include "core/Twips.h"
#include "surface/LabelGlyphs.h"
#include "surface/MarkerIndex.h"
#include "surface/PictureLayer.h"
#include "surface/RasterLayer.h"
#include "surface/SurfaceMapping.h"
#include "surface/TextAdvances.h"
#include "surface/ZoomLog.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QWidget>
#include <optional>
#include <stdexcept>
#include <vector>

namespace surface {

using core::kTwipsPerPixel;

// Converts a colour value with red in the low byte into a QColor.
QColor colorFromValue(qint32 value);

// Addressing an element of a control array that does not exist.
class MissingControl : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

struct LineControl {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    qint32 borderColor = 0;
    bool visible = false;
};

struct LabelControl {
    float left = 0, top = 0;
    QString caption;
    qint32 foreColor = 0;
    bool visible = false;
    QString toolTipText;
};

// A drawing surface with a user scale in which the line and label controls laid on it are
// drawn by the surface itself, so that tens of thousands of them cost what the visible ones
// cost. The picture layer is painted from the picture as loaded, only where it is exposed;
// Line and Print draw into a persistent raster layer created on first use.
class PictureSurface : public QWidget {
    Q_OBJECT
  public:
    explicit PictureSurface(QWidget* parent = nullptr);

    // Size in twips, 15 to a logical pixel.
    float widthTwips() const { return m_map.widthTwips(); }
    float heightTwips() const { return m_map.heightTwips(); }
    void setSizeTwips(float width, float height);

    // User scale: (x1, y1) at the top-left, (x2, y2) at the bottom-right; y1 > y2 makes y grow
    // upwards. Changing it moves no control.
    void setScale(float x1, float y1, float x2, float y2);
    float scaleLeft() const { return m_map.scaleLeft(); }
    float scaleTop() const { return m_map.scaleTop(); }
    float scaleWidth() const { return m_map.scaleWidth(); }
    float scaleHeight() const { return m_map.scaleHeight(); }
    QPointF toPixels(float x, float y) const { return m_map.toPixels(x, y); }
    QPointF toScale(QPointF pixels) const { return m_map.toScale(pixels); }

    // Assigning a picture; with auto-size the surface takes the picture's size.
    void setPicture(const QImage& picture, bool autoSize);
    const QImage& picture() const { return m_picture; }

    // Where a point in scale units lies on the picture last painted, in that picture's pixels
    // ((0, 0) at the top-left corner of its top-left pixel), and back; and how many of its
    // pixels one logical pixel of the surface spans. Whatever the zoom, a point on the screen
    // is found in the picture as loaded.
    const QImage& paintedPicture() const { return m_pictureLayer.picture(); }
    QPointF toPicture(float x, float y) const;
    QPointF fromPicture(QPointF picturePixels) const;
    double picturePixelsPerPixel() const { return m_pictureLayer.picturePixelsPerPixel(); }

    // The whole picture at (x, y) at its own size.
    void paintPicture(const QImage& picture, float x, float y);
    // Part (sx, sy, sw, sh) of the picture stretched over (x, y, w, h); both rectangles in this
    // surface's units.
    void paintPicture(const QImage& picture, float x, float y, float w, float h, float sx, float sy,
                      float sw, float sh);

    qint32 foreColor() const { return m_foreColor; }
    void setForeColor(qint32 color) { m_foreColor = color; }
    void drawLine(float x1, float y1, float x2, float y2);
    float currentX() const { return m_currentX; }
    float currentY() const { return m_currentY; }
    void setCurrentX(float x) { m_currentX = x; }
    void setCurrentY(float y) { m_currentY = y; }
    // Text with its top-left at the current position; the position then moves to the start of
    // the next line.
    void print(const QString& text);
    // A number as its general number text with one blank after it and one before it, where a
    // negative number has its sign.
    void printNumber(float value);
    // Extents in scale units, signed like the scale.
    float textWidth(const QString& text) const;
    float textHeight(const QString& text) const;

    // The persistent image: background, painted picture and raster layer.
    QImage image() const;

    // Control arrays. Element 0 is the template; single controls are arrays with element 0 only.
    int addLineArray(const LineControl& templ);
    int addLabelArray(const LabelControl& templ);
    void createLine(int array, int index); // a hidden copy of the template
    void createLabel(int array, int index);
    void destroyLine(int array, int index);
    void destroyLabel(int array, int index);
    bool hasLine(int array, int index) const;
    bool hasLabel(int array, int index) const;
    int highestLineIndex(int array) const;
    int highestLabelIndex(int array) const;
    int lineCount(int array) const; // elements in use, the template included
    const LineControl& line(int array, int index) const;
    const LabelControl& label(int array, int index) const;
    void setLine(int array, int index, const LineControl& value);
    void setLabel(int array, int index, const LabelControl& value);
    void setLineEnds(int array, int index, float x1, float y1, float x2, float y2);
    void setLabelPosition(int array, int index, float left, float top);
    // Width and height of a label's auto-sized area, in scale units.
    QSizeF labelSize(int array, int index) const;

    // Markers: line n of `lineArray` and label n of `labelArray`, n from 1 up, follow the zoom
    // together. They are filed by where they lie on the picture, so painting and the label
    // hit test visit only the markers near the exposed area or the pointer.
    void setMarkerArrays(int lineArray, int labelArray);
    // A zoom command: the ends of every marker line become value × to / from, and every label
    // whose line exists is placed again by the label rule for `markPos`, its number text
    // measured in the scale now in force. Markers catch up when next read, drawn or hit, so
    // the command does not grow with their number.
    void zoomMarkers(float to, float from, int markPos);
    // What draws the number labels; its ways of drawing give the same pixels.
    LabelGlyphs& labelGlyphs() { return m_labelGlyphs; }

  signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, float x, float y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void labelMouseDown(int array, int index, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                        float x, float y);
    void labelMouseMove(int array, int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                        float x, float y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct LabelSlot {
        LabelControl control;
        QSize pixelSize;
    };
    struct LineArray {
        LineControl templ;
        std::vector<std::optional<LineControl>> items;
    };
    struct LabelArray {
        LabelControl templ;
        std::vector<std::optional<LabelSlot>> items;
    };
    struct Target {
        int array = -1; // -1: the surface itself
        int index = 0;
    };

    LineArray& lineArray(int array);
    const LineArray& lineArray(int array) const;
    LabelArray& labelArray(int array);
    const LabelArray& labelArray(int array) const;
    QRect lineRect(const LineControl& l) const;
    QRect labelRect(const LabelSlot& s) const;
    void markDirty(const QRect& r);
    void flushDirty();
    std::optional<Target> labelAt(QPointF pixels) const;
    bool isMarker(int index) const { return index > 0; }
    // Brings marker n up to the last zoom command.
    void catchUpMarker(int n) const;
    void catchUpAllMarkers() const;
    void fileMarker(int n);
    void refileAllMarkers();
    // The markers that may meet an area in pixels, caught up, ascending.
    const std::vector<int>& markersNear(const QRectF& pixels) const;
    void paintControls(QPainter& p, const QRect& exposed) const;

    SurfaceMapping m_map;
    QImage m_picture; // assigned picture
    PictureLayer m_pictureLayer;
    RasterLayer m_raster; // persistent Line and Print drawing, transparent where untouched
    qint32 m_foreColor = 0;
    float m_currentX = 0, m_currentY = 0;

    // Reading a marker brings it up to date, so even const readers may move it.
    mutable std::vector<LineArray> m_lines;
    mutable std::vector<LabelArray> m_labels;

    int m_markerLines = -1, m_markerLabels = -1;
    ZoomLog m_zoomLog;
    mutable std::vector<quint32> m_markerSince; // by marker: the log position it has reached
    MarkerIndex m_markerIndex;
    QSize m_largestLabel; // in pixels, of any marker label
    mutable std::vector<int> m_nearby;
    TextAdvances m_advances;
    mutable LabelGlyphs m_labelGlyphs;

    std::optional<Target> m_capture;
    QRegion m_dirty;
    bool m_flushQueued = false;
};

} // namespace surface
