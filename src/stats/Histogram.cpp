#include "stats/Histogram.h"

#include "Version.h"
#include "core/NumberText.h"
#include "stats/Distribution.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr qint32 kRed = 0x0000FF;
constexpr qint32 kBlack = 0x000000;
} // namespace

QString histogramCaption()
{
    return QStringLiteral("Pellisk %1.%2.%3")
        .arg(Version::kMajor)
        .arg(Version::kMinor)
        .arg(Version::kRevision);
}

void drawHistogram(HistogramCanvas& c, const Distribution& d, const QString& unit)
{
    const float L = d.sngLower;
    const float U = d.sngUpper;
    const float S = d.sngStep;

    const float left = L - 3.0f * S;
    const float right = U + 2.0f * S;
    c.setScale(left, 110, right, -20);

    c.setForeColor(kRed);
    for (int i = 1; i <= Distribution::kGroups; ++i) {
        const float lo = d.lower(i);
        const float up = d.upper(i);
        const float height = float(100.0 * double(d.sngGroupFreq[i]));
        c.line(lo, height, up, height);
        c.line(lo, 0, lo, height);
        c.line(up, 0, up, height);
    }

    c.setForeColor(kBlack);
    const float frameLeft = L - S;
    const float frameRight = U + S;
    c.line(frameLeft, 0, frameLeft, 100);
    c.line(frameLeft, 0, frameRight, 0);
    c.line(frameRight, 0, frameRight, 100);
    c.line(frameLeft, 100, frameRight, 100);

    const float tickEnd = float(double(L) - 1.25 * double(S));
    const float halfX = c.textHeight(QStringLiteral("X")) / 2.0f;
    for (int v = 0; v <= 100; v += 10) {
        c.line(frameLeft, float(v), tickEnd, float(v));
        const QString label = QString::number(v) + QStringLiteral("% ");
        c.setCurrentPosition(frameLeft - c.textWidth(label), float(v) - halfX);
        c.print(label);
    }

    c.line(L, 0, L, -2.5f);
    c.line(U, 0, U, -2.5f);

    for (const float end : {L, U}) {
        c.setCurrentPosition(end - c.textWidth(NumberText::general(end)), -3);
        c.printNumber(end);
    }

    const float middle = (U + L) / 2.0f;
    c.setCurrentPosition(middle - c.textWidth(QStringLiteral("/Xm")) / 2.0f, -3);
    c.print(QLatin1Char('/') + unit);

    c.setCurrentPosition(middle - c.textWidth(QStringLiteral("Pellisk X.X.X")) / 2.0f, -12);
    c.print(histogramCaption());
}

namespace {

// Lays the histogram out as a drawing surface of `size` pixels would, keeping only where each
// text goes (in pixels of that surface).
class TextPlaces : public HistogramCanvas {
  public:
    struct Place {
        double left, top, width, height;
    };

    TextPlaces(QSizeF size, const TextAdvance& advance, int lineHeight)
        : m_size(size), m_advance(advance), m_lineHeight(lineHeight)
    {
    }
    std::vector<Place> places;

    void setScale(float x1, float y1, float x2, float y2) override
    {
        m_left = x1;
        m_top = y1;
        m_width = x2 - x1;
        m_height = y2 - y1;
    }
    void setForeColor(qint32) override {}
    void line(float, float, float, float) override {}
    void setCurrentPosition(float x, float y) override
    {
        m_x = (double(x) - m_left) * m_size.width() / m_width;
        m_y = (double(y) - m_top) * m_size.height() / m_height;
    }
    void print(const QString& text) override
    {
        places.push_back({m_x, m_y, double(m_advance(text)), double(m_lineHeight)});
    }
    void printNumber(float value) override
    {
        const QString text = NumberText::general(value);
        print((text.startsWith(QLatin1Char('-')) ? text : QLatin1Char(' ') + text) +
              QLatin1Char(' '));
    }
    // Signed like the scale, single precision as the surface gives them.
    float textWidth(const QString& text) const override
    {
        return float(m_advance(text) * double(m_width) / m_size.width());
    }
    float textHeight(const QString&) const override
    {
        return float(m_lineHeight * double(m_height) / m_size.height());
    }

  private:
    QSizeF m_size;
    const TextAdvance& m_advance;
    int m_lineHeight;
    float m_left = 0, m_top = 0, m_width = 1, m_height = 1;
    double m_x = 0, m_y = 0;
};

std::vector<TextPlaces::Place> placesOn(QSizeF size, const Distribution& d, const QString& unit,
                                        const TextAdvance& advance, int lineHeight)
{
    TextPlaces places(size, advance, lineHeight);
    drawHistogram(places, d, unit);
    return places.places;
}

// A text's edge at a surface `side` pixels long moves as a + b × side: its anchor keeps its
// share of the surface while the text keeps its pixels. The least side that keeps the text's
// start at or after 0 and its end at or before the side, from the edges at two sides.
double leastSide(double side, double start1, double start2, double length)
{
    const double b = (start2 - start1) / side; // share of the side
    const double a = start1 - b * side;
    double least = 0;
    if (a < 0 && b > 0)
        least = std::max(least, -a / b);
    if (a + length > 0 && b < 1)
        least = std::max(least, (a + length) / (1 - b));
    return least;
}

} // namespace

QSize histogramSizeToFit(QSize designed, const Distribution& d, const QString& unit,
                         const TextAdvance& advance, int lineHeight)
{
    const QSizeF one(designed);
    const auto first = placesOn(one, d, unit, advance, lineHeight);
    const auto second = placesOn(one * 2, d, unit, advance, lineHeight);
    double width = designed.width(), height = designed.height();
    for (std::size_t i = 0; i < first.size(); ++i) {
        width =
            std::max(width, leastSide(one.width(), first[i].left, second[i].left, first[i].width));
        height =
            std::max(height, leastSide(one.height(), first[i].top, second[i].top, first[i].height));
    }
    // Single-precision scales leave a thousandth of a pixel here and there; no text is cut by it.
    return {int(std::ceil(width - 1e-3)), int(std::ceil(height - 1e-3))};
}
