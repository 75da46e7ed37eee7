#pragma once

#include "surface/DigitBlitter.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <vector>

class QPainter;

namespace surface {

// Number labels drawn many at a time. The digits' glyphs and advances are taken once from the
// font, and the labels of one colour are blended straight into the picture being painted
// (DigitBlitter) or, where that would not give the painter's own pixels, reach the painter as
// one glyph run; either costs a fraction of shaping every text again. Where the font's digits
// would not stand as their separate advances put them (kerning), and for any text other than
// plain digits, the text is drawn as text.
class LabelGlyphs {
  public:
    explicit LabelGlyphs(const QFont& font) { setFont(font); }
    void setFont(const QFont& font);
    // Draws `text` in `color` with its baseline starting at `origin`, now or at finish().
    void draw(QPainter& p, const QString& text, QPointF origin, const QColor& color);
    // Draws whatever is still queued.
    void finish(QPainter& p);
    // Whether plain digits go through glyph runs in this font.
    bool batchesDigits() const { return m_batchesDigits; }
    // Whether digits may go straight into the image painted on, where that gives the same
    // pixels (on by default); and how many glyphs went that way so far.
    void setDirectDrawing(bool on) { m_direct = on; }
    qint64 directGlyphs() const { return m_directGlyphs; }

  private:
    // Queues `text` as digits' glyphs; false, with nothing queued, when it is not all digits.
    bool queueDigits(const QString& text, QPointF origin);

    QRawFont m_font;
    bool m_batchesDigits = false;
    quint32 m_glyph[10] = {};
    qreal m_advance[10] = {};
    QColor m_color;
    std::vector<quint8> m_digits;
    QList<QPointF> m_positions;
    DigitBlitter m_blitter;
    bool m_direct = true;
    qint64 m_directGlyphs = 0;
};

} // namespace surface
