#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>
#include <functional>

struct Distribution;

// What the histogram needs of a drawing surface: a user scale, a pen colour, lines, text at a
// current position and signed text extents in scale units.
class HistogramCanvas {
  public:
    virtual ~HistogramCanvas() = default;
    virtual void setScale(float x1, float y1, float x2, float y2) = 0;
    virtual void setForeColor(qint32 color) = 0;
    virtual void line(float x1, float y1, float x2, float y2) = 0;
    virtual void setCurrentPosition(float x, float y) = 0;
    virtual void print(const QString& text) = 0;
    virtual void printNumber(float value) = 0;
    virtual float textWidth(const QString& text) const = 0;
    virtual float textHeight(const QString& text) const = 0;
};

// Draws the histogram of `d` with y growing upwards: bars in red, frame, percent scale,
// axis-end values, the unit label and the program caption in black.
void drawHistogram(HistogramCanvas& canvas, const Distribution& d, const QString& unit);

// "Pellisk 1.2.5"
QString histogramCaption();

// How wide a text is drawn, in pixels, in the surface's font.
using TextAdvance = std::function<int(const QString&)>;

// The least size in pixels, not below `designed`, of a surface on which every text of the
// histogram lies whole. Texts keep their size in pixels while the drawing keeps its proportions
// to the surface, so a larger surface leaves more room beside the frame and under the axis.
QSize histogramSizeToFit(QSize designed, const Distribution& d, const QString& unit,
                         const TextAdvance& advance, int lineHeight);
