#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QTransform>
#include <map>
#include <utility>
#include <vector>

class QPainter;

namespace surface {

// Digits drawn straight into the picture a painter paints on, with the pixels the painter
// itself would give them. Qt blends a glyph's coverage into the picture one pixel at a time;
// here several pixels are blended at once with the very same arithmetic, which makes the
// thousands of labels of a picture seen whole several times cheaper.
//
// Each digit's coverage is taken from the painter's own drawing of it, white on black, at
// every sub-pixel offset met. Before a kind of picture is drawn into this way (its pixel
// format and scale), a sample of digits in several colours over a noisy background is drawn
// both ways; only if every pixel agrees is the direct way used. Anything else (a painter
// that is not drawing on an image, a rotation, a fractional scale, a clip of the painter's
// own, translucency) leaves the drawing to the painter.
class DigitBlitter {
  public:
    // Forgets all coverage; `glyphs` are the glyph indexes of the digits 0 to 9 in `font`.
    void setFont(const QRawFont& font, const quint32 (&glyphs)[10]);
    // Draws digit `digits[i]` with its glyph origin at `positions[i]` (painter coordinates), in
    // that order, in opaque `color`. Returns false, having drawn nothing, when the painter
    // must draw them itself.
    bool draw(QPainter& p, const std::vector<quint8>& digits, const QList<QPointF>& positions,
              QRgb color);
    // The same digits drawn by the painter, as one glyph run.
    void drawByPainter(QPainter& p, const std::vector<quint8>& digits,
                       const QList<QPointF>& positions, QRgb color) const;

    // Pixels blended at once at most: 8 where the processor allows, 4, or 1. All give the
    // same pixels; tests try each.
    static void setVectorWidth(int pixels);

  private:
    struct Coverage {
        bool taken = false;
        int left = 0, top = 0; // of the coverage against the glyph origin, in device pixels
        int width = 0, height = 0, stride = 0;
        std::vector<quint8> alpha; // rows of `stride` bytes, padded with zero coverage
    };
    // One device scale: coverage by digit and by sixty-fourth of a device pixel.
    struct Scale {
        std::vector<Coverage> coverage = std::vector<Coverage>(10 * 64);
        std::map<QImage::Format, bool> agrees;
    };
    struct Target {
        uchar* bits = nullptr;
        qsizetype bytesPerLine = 0;
        int scale = 1;
        QPoint offset; // device position of the painter's origin
        std::vector<QRect> clip;
    };

    static bool fractionOf(qreal device, int& whole, int& sixtyFourths);
    const Coverage& coverage(Scale& scale, int factor, int digit, int sixtyFourths);
    bool agrees(Scale& scale, int factor, QImage::Format format);
    bool blit(Scale& scale, const Target& target, const std::vector<quint8>& digits,
              const QList<QPointF>& positions, QRgb color);

    QRawFont m_font;
    quint32 m_glyphs[10] = {};
    std::map<int, Scale> m_scales;
};

} // namespace surface
