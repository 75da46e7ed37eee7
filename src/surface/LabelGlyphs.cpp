#include "surface/LabelGlyphs.h"

#include <QFontMetricsF>
#include <QPainter>

namespace surface {

void LabelGlyphs::setFont(const QFont& font)
{
    m_font = QRawFont::fromFont(font);
    m_batchesDigits = false;
    m_digits.clear();
    m_positions.clear();
    if (!m_font.isValid())
        return;
    const QString digits = QStringLiteral("0123456789");
    const QList<quint32> glyphs = m_font.glyphIndexesForString(digits);
    const QList<QPointF> advances = m_font.advancesForGlyphIndexes(glyphs);
    if (glyphs.size() != 10 || advances.size() != 10)
        return;
    const QFontMetricsF metrics(font);
    for (int d = 0; d < 10; ++d) {
        m_glyph[d] = glyphs[d];
        m_advance[d] = advances[d].x();
        if (glyphs[d] == 0 || m_advance[d] != metrics.horizontalAdvance(digits[d]))
            return;
    }
    // Any pair of digits must sit at the sum of its advances, or the font kerns them.
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            if (metrics.horizontalAdvance(QString(digits[a]) + digits[b]) !=
                m_advance[a] + m_advance[b])
                return;
    m_batchesDigits = true;
    m_blitter.setFont(m_font, m_glyph);
}

void LabelGlyphs::draw(QPainter& p, const QString& text, QPointF origin, const QColor& color)
{
    if (m_batchesDigits && !text.isEmpty()) {
        const QRgb rgba = color.rgba();
        if (m_positions.isEmpty() || rgba != m_color.rgba()) {
            finish(p);
            m_color = color;
        }
        if (queueDigits(text, origin))
            return;
    }
    finish(p);
    p.setPen(color);
    p.drawText(origin, text);
}

bool LabelGlyphs::queueDigits(const QString& text, QPointF origin)
{
    const qsizetype queued = m_positions.size();
    for (QChar c : text) {
        const unsigned d = unsigned(c.unicode()) - '0';
        if (d > 9) {
            m_digits.resize(std::size_t(queued));
            m_positions.resize(queued);
            return false;
        }
        m_digits.push_back(quint8(d));
        m_positions.append(origin);
        origin.rx() += m_advance[d];
    }
    return true;
}

void LabelGlyphs::finish(QPainter& p)
{
    if (m_positions.isEmpty())
        return;
    if (m_direct && m_blitter.draw(p, m_digits, m_positions, m_color.rgba()))
        m_directGlyphs += m_positions.size();
    else
        m_blitter.drawByPainter(p, m_digits, m_positions, m_color.rgba());
    m_digits.clear();
    m_positions.clear();
}

} // namespace surface
