#include "analysis/ScaleBar.h"

#include "analysis/GreyImage.h"

#include <QRegularExpression>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace analysis {

namespace {

constexpr int kEdgeStep = 20;         // grey levels between neighbouring rows that make an edge
constexpr int kShortestBar = 12;      // pixels: shorter straight edges are not looked at
constexpr int kThickestBar = 14;      // rows between a bar's two edges: 12 pixels, anti-aliased
constexpr double kLeastContrast = 40; // between the bar and what lies above and below it
constexpr double kThinnest = 1.5, kThickest = 13.5;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// A row-to-row brightness step along a straight stretch: between rows `row` and `row + 1`,
// columns [x0, x1); sign +1 where it gets brighter downwards.
struct EdgeRun {
    int row, x0, x1, sign;
};

std::vector<EdgeRun> horizontalEdges(const cv::Mat& g)
{
    std::vector<EdgeRun> runs;
    for (int y = 0; y + 1 < g.rows; ++y) {
        const uchar* a = g.ptr<uchar>(y);
        const uchar* b = g.ptr<uchar>(y + 1);
        int start = 0, sign = 0;
        for (int x = 0; x <= g.cols; ++x) {
            int s = 0;
            if (x < g.cols) {
                const int d = int(b[x]) - int(a[x]);
                s = d >= kEdgeStep ? 1 : d <= -kEdgeStep ? -1 : 0;
            }
            if (s == sign)
                continue;
            if (sign != 0 && x - start >= kShortestBar)
                runs.push_back({y, start, x, sign});
            start = x;
            sign = s;
        }
    }
    return runs;
}

// Two long edges of opposite sign a bar's thickness apart: the place of a possible bar, as
// columns [x0, x1) and the rows of its upper and lower edge steps.
struct Place {
    int x0, x1, topEdge, bottomEdge, sign; // sign +1: light bar on dark
};

std::vector<Place> barPlaces(const std::vector<EdgeRun>& runs, int rows)
{
    std::vector<std::vector<int>> byRow(size_t(std::max(rows, 1)));
    for (size_t i = 0; i < runs.size(); ++i)
        byRow[size_t(runs[i].row)].push_back(int(i));
    std::vector<Place> places;
    for (const EdgeRun& upper : runs)
        for (int dy = 1; dy <= kThickestBar && upper.row + dy < rows; ++dy)
            for (int j : byRow[size_t(upper.row + dy)]) {
                const EdgeRun& lower = runs[size_t(j)];
                if (lower.sign != -upper.sign)
                    continue;
                const int overlap = std::min(upper.x1, lower.x1) - std::max(upper.x0, lower.x0);
                const int longer = std::max(upper.x1 - upper.x0, lower.x1 - lower.x0);
                if (overlap >= 0.7 * longer)
                    places.push_back({std::min(upper.x0, lower.x0), std::max(upper.x1, lower.x1),
                                      upper.row, lower.row, upper.sign});
            }
    // An anti-aliased edge steps over two rows: the pairs of one bar become one place.
    std::vector<Place> merged;
    for (const Place& p : places) {
        auto same = std::find_if(merged.begin(), merged.end(), [&p](const Place& m) {
            return m.sign == p.sign && p.topEdge <= m.bottomEdge && m.topEdge <= p.bottomEdge &&
                   std::min(m.x1, p.x1) > std::max(m.x0, p.x0);
        });
        if (same == merged.end()) {
            merged.push_back(p);
            continue;
        }
        same->x0 = std::min(same->x0, p.x0);
        same->x1 = std::max(same->x1, p.x1);
        same->topEdge = std::min(same->topEdge, p.topEdge);
        same->bottomEdge = std::max(same->bottomEdge, p.bottomEdge);
    }
    return merged;
}

// Mean brightness of rows [y0, y1) over columns [x0, x1), one value a row or a column.
std::vector<double> rowMeans(const cv::Mat& g, int x0, int x1, int y0, int y1)
{
    std::vector<double> v;
    for (int y = y0; y < y1; ++y) {
        const uchar* r = g.ptr<uchar>(y);
        double s = 0;
        for (int x = x0; x < x1; ++x)
            s += r[x];
        v.push_back(s / std::max(1, x1 - x0));
    }
    return v;
}

std::vector<double> columnMeans(const cv::Mat& g, int x0, int x1, int y0, int y1)
{
    std::vector<double> v(size_t(std::max(0, x1 - x0)), 0.0);
    for (int y = y0; y < y1; ++y) {
        const uchar* r = g.ptr<uchar>(y);
        for (int x = x0; x < x1; ++x)
            v[size_t(x - x0)] += r[x];
    }
    for (double& s : v)
        s /= std::max(1, y1 - y0);
    return v;
}

// A bar measured on the picture: its edges to a fraction of a pixel, its colour and that of
// its surroundings.
struct Bar {
    double left = 0, right = 0, top = 0, bottom = 0;
    double level = 0, ground = 0; // the bar's brightness and that around it
    int sign = 1;
    int innerTop = 0, innerBottom = 0; // rows wholly inside the bar: [innerTop, innerBottom)
    double tickLeft = NAN, tickRight = NAN;
    double length() const { return right - left; }
    double thickness() const { return bottom - top; }
    double cover(double grey) const { return (grey - ground) / (level - ground); }
    QRect box() const
    {
        return QRect(QPoint(int(std::floor(left)), int(std::floor(top))),
                     QPoint(int(std::ceil(right)) - 1, int(std::ceil(bottom)) - 1));
    }
};

// Where a bar's end lies along a row profile of coverage: the coverage of the pixels about the
// last half-covered one adds up to the covered part of them, as an anti-aliased edge is drawn.
double leftEnd(const std::vector<double>& c, int first, int offset)
{
    double sum = 0;
    for (int i = first - 2; i <= first + 1; ++i)
        sum += clamp01(i >= 0 && i < int(c.size()) ? c[size_t(i)] : 0);
    return offset + first + 2 - sum;
}

double rightEnd(const std::vector<double>& c, int last, int offset)
{
    double sum = 0;
    for (int i = last - 1; i <= last + 2; ++i)
        sum += clamp01(i >= 0 && i < int(c.size()) ? c[size_t(i)] : 0);
    return offset + last - 1 + sum;
}

// The bar's upper and lower edges from the brightness down its middle, and its colours.
bool measureAcross(const cv::Mat& g, const Place& p, Bar& bar)
{
    if (p.topEdge < 1 || p.bottomEdge + 3 > g.rows)
        return false;
    const int span = p.x1 - p.x0;
    const int cx0 = p.x0 + span / 5, cx1 = p.x1 - span / 5;
    const int y0 = p.topEdge - 1, y1 = p.bottomEdge + 3;
    const std::vector<double> v = rowMeans(g, cx0, cx1, y0, y1);
    auto at = [&](int y) { return v[size_t(y - y0)]; };
    const double above = at(p.topEdge - 1), below = at(p.bottomEdge + 2);
    double level = at(p.topEdge + 1);
    for (int y = p.topEdge; y <= p.bottomEdge + 1; ++y)
        level = p.sign > 0 ? std::max(level, at(y)) : std::min(level, at(y));
    if ((level - above) * p.sign < kLeastContrast || (level - below) * p.sign < kLeastContrast)
        return false;
    // The row of full colour nearest the middle splits the profile into its two edges.
    int middle = -1;
    for (int y = p.topEdge; y <= p.bottomEdge + 1; ++y)
        if ((at(y) - above) / (level - above) >= 0.85 && (at(y) - below) / (level - below) >= 0.85)
            if (middle < 0 || std::abs(2 * y - p.topEdge - p.bottomEdge) <
                                  std::abs(2 * middle - p.topEdge - p.bottomEdge))
                middle = y;
    if (middle < 0)
        return false;
    double top = middle, bottom = middle + 1;
    for (int y = y0; y < middle; ++y)
        top -= clamp01((at(y) - above) / (level - above));
    for (int y = middle + 1; y < y1; ++y)
        bottom += clamp01((at(y) - below) / (level - below));
    bar.top = top;
    bar.bottom = bottom;
    bar.level = level;
    bar.ground = (above + below) / 2;
    bar.sign = p.sign;
    bar.innerTop = int(std::ceil(top - 0.1));
    bar.innerBottom = int(std::floor(bottom + 0.1));
    if (bar.innerBottom <= bar.innerTop)
        bar.innerBottom = bar.innerTop + 1;
    return bar.thickness() >= kThinnest && bar.thickness() <= kThickest;
}

// One colour all along, and nothing of it just above or below: a drawn bar, not a texture.
bool straightAndEven(const cv::Mat& g, const Place& p, const Bar& bar)
{
    // The end columns may be partly covered: only those between them count.
    const int x0 = p.x0 + 1, x1 = p.x1 - 1;
    const std::vector<double> inside = columnMeans(g, x0, x1, bar.innerTop, bar.innerBottom);
    const int rowAbove = int(std::floor(bar.top)) - 1, rowBelow = int(std::ceil(bar.bottom));
    if (rowAbove < 0 || rowBelow >= g.rows)
        return false;
    const std::vector<double> above = columnMeans(g, x0, x1, rowAbove, rowAbove + 1);
    const std::vector<double> below = columnMeans(g, x0, x1, rowBelow, rowBelow + 1);
    int full = 0, clear = 0;
    for (size_t i = 0; i < inside.size(); ++i) {
        full += bar.cover(inside[i]) >= 0.75;
        clear += bar.cover(above[i]) < 0.5 && bar.cover(below[i]) < 0.5;
    }
    const double n = double(inside.size());
    return full >= 0.9 * n && clear >= 0.8 * n;
}

// The bar's ends along its inner rows, walked outwards from the middle of the place.
bool measureAlong(const cv::Mat& g, const Place& p, Bar& bar)
{
    const int reach = int(4 * bar.thickness()) + 12;
    const int x0 = std::max(0, p.x0 - reach), x1 = std::min(g.cols, p.x1 + reach);
    const std::vector<double> profile = columnMeans(g, x0, x1, bar.innerTop, bar.innerBottom);
    std::vector<double> c(profile.size());
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = bar.cover(profile[i]);
    int first = (p.x0 + p.x1) / 2 - x0, last = first;
    if (c[size_t(first)] < 0.5)
        return false;
    while (first > 0 && c[size_t(first - 1)] >= 0.5)
        --first;
    while (last + 1 < int(c.size()) && c[size_t(last + 1)] >= 0.5)
        ++last;
    // A bar that runs into the picture's edge or out of the window looked at is something else.
    if (first < 2 || last + 3 > int(c.size()))
        return false;
    bar.left = leftEnd(c, first, x0);
    bar.right = rightEnd(c, last, x0);
    return bar.length() >= kShortestBar / 2;
}

// The centre of an end tick: a short upright stroke at the end, above or below the bar or
// both, rising from the bar. Each row's stroke is measured between its two anti-aliased edges,
// each against the ground just beside it, so that a particle on one side does not pull the
// centre over. NaN when there is no tick.
double tickCentre(const cv::Mat& g, const Bar& bar, bool leftSide)
{
    const int widest = std::max(6, int(2 * bar.thickness()) + 1);
    const int end = leftSide ? int(std::floor(bar.left)) : int(std::ceil(bar.right)) - 1;
    const int x0 = std::max(2, leftSide ? end - 2 : end - widest - 1);
    const int x1 = std::min(g.cols - 2, leftSide ? end + widest + 2 : end + 3);
    const int tallest = std::max(20, int(3 * bar.thickness()));
    // Coverage of a pixel of grey `v` between the bar's colour and the ground `ground`.
    const auto cover = [&bar](double v, double ground) {
        return std::abs(bar.level - ground) < 20 ? 0.0
                                                 : clamp01((v - ground) / (bar.level - ground));
    };
    std::vector<double> centres;
    for (int direction : {-1, 1}) {
        int y = direction < 0 ? int(std::floor(bar.top)) - 1 : int(std::ceil(bar.bottom));
        for (int k = 0; k < tallest && y >= 0 && y < g.rows; ++k, y += direction) {
            const uchar* r = g.ptr<uchar>(y);
            int first = -1, last = -1, count = 0;
            for (int x = x0; x < x1; ++x)
                if (bar.cover(r[x]) >= 0.75) {
                    first = first < 0 ? x : first;
                    last = x;
                    ++count;
                }
            if (count == 0 || last - first + 1 != count || count > widest ||
                std::abs((leftSide ? first : last) - end) > 1)
                break;
            const double left =
                first + 1 - cover(r[first], r[first - 2]) - cover(r[first - 1], r[first - 2]);
            const double right =
                last + cover(r[last], r[last + 2]) + cover(r[last + 1], r[last + 2]);
            centres.push_back((left + right) / 2);
        }
    }
    if (centres.size() < 2)
        return NAN;
    std::nth_element(centres.begin(), centres.begin() + centres.size() / 2, centres.end());
    return centres[centres.size() / 2];
}

std::optional<Bar> measureBar(const cv::Mat& g, const Place& p)
{
    Bar bar;
    if (!measureAcross(g, p, bar) || !straightAndEven(g, p, bar) || !measureAlong(g, p, bar))
        return std::nullopt;
    bar.tickLeft = tickCentre(g, bar, true);
    bar.tickRight = tickCentre(g, bar, false);
    return bar;
}

// ---- the label ----

struct TextLine {
    QRect box;
    std::vector<QRect> glyphs;
    std::vector<double> fills; // each glyph's share of its box: strokes, not blobs
};

// Marks of the bar's colour near it, grouped into lines of characters of one height.
std::vector<TextLine> textLines(const cv::Mat& g, const Bar& bar, const QRect& zone,
                                const std::vector<QRect>& barBoxes)
{
    const cv::Mat part = g(cv::Rect(zone.x(), zone.y(), zone.width(), zone.height()));
    const double middle = (bar.level + bar.ground) / 2;
    cv::Mat ink;
    cv::threshold(part, ink, middle, 255, bar.sign > 0 ? cv::THRESH_BINARY : cv::THRESH_BINARY_INV);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    std::vector<std::pair<QRect, double>> glyphs;
    for (int i = 1; i < n; ++i) {
        const QRect box(stats.at<int>(i, cv::CC_STAT_LEFT) + zone.x(),
                        stats.at<int>(i, cv::CC_STAT_TOP) + zone.y(),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        const bool touchesEdge = box.left() <= zone.left() || box.top() <= zone.top() ||
                                 box.right() >= zone.right() || box.bottom() >= zone.bottom();
        const bool partOfBar = std::any_of(barBoxes.begin(), barBoxes.end(),
                                           [&box](const QRect& b) { return b.intersects(box); });
        if (touchesEdge || partOfBar || box.height() < 5 || box.height() > 150 ||
            box.width() > 3 * box.height() || area < 8)
            continue;
        glyphs.push_back({box, double(area) / (box.width() * box.height())});
    }
    std::sort(glyphs.begin(), glyphs.end(),
              [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
    std::vector<TextLine> lines;
    for (const auto& [glyph, fill] : glyphs) {
        TextLine* best = nullptr;
        for (TextLine& line : lines) {
            const int h = line.box.height();
            const int overlap = std::min(line.box.bottom(), glyph.bottom()) -
                                std::max(line.box.top(), glyph.top()) + 1;
            const int gap = glyph.left() - line.box.right() - 1;
            if (overlap >= 0.5 * std::min(h, glyph.height()) && gap <= 2 * h && gap >= -2 &&
                glyph.height() <= 2 * h && 2 * glyph.height() >= h)
                best = &line;
        }
        if (!best) {
            lines.push_back({glyph, {}, {}});
            best = &lines.back();
        }
        best->box |= glyph;
        best->glyphs.push_back(glyph);
        best->fills.push_back(fill);
    }
    // Characters are strokes: a line of filled blobs is particles, not a label.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](TextLine& l) {
                                   if (l.glyphs.size() < 2)
                                       return true;
                                   std::nth_element(l.fills.begin(),
                                                    l.fills.begin() + l.fills.size() / 2,
                                                    l.fills.end());
                                   return l.fills[l.fills.size() / 2] > 0.65;
                               }),
                lines.end());
    return lines;
}

// The lines that can be the bar's label, nearest first: above or below the bar and over part
// of it, or (`gap` not empty) between its two halves.
std::vector<TextLine> labelCandidates(const cv::Mat& g, const Bar& bar, const QRect& gap,
                                      const std::vector<QRect>& barBoxes)
{
    const double length = bar.length();
    const int reachX = int(std::max(length, 60.0));
    const int reachY = int(std::clamp(length, 40.0, 160.0));
    const QRect zone = QRect(QPoint(int(bar.left) - reachX, int(bar.top) - reachY),
                             QPoint(int(bar.right) + reachX, int(bar.bottom) + reachY))
                           .intersected(QRect(0, 0, g.cols, g.rows));
    std::vector<std::pair<double, TextLine>> found;
    for (const TextLine& line : textLines(g, bar, zone, barBoxes)) {
        const QRect& b = line.box;
        const double h = b.height();
        double distance = INFINITY;
        if (!gap.isEmpty()) {
            if (b.left() >= gap.left() - 1 && b.right() <= gap.right() + 1 &&
                b.top() <= bar.bottom && b.bottom() + 1 >= bar.top)
                distance = 0;
        } else if (b.right() + 1 > bar.left && b.left() < bar.right) {
            const double over = bar.top - (b.bottom() + 1), under = b.top() - bar.bottom;
            const double away = std::max(over, under);
            if (away >= -0.5 && away <= 1.5 * h + 3)
                distance = away;
        }
        if (std::isfinite(distance))
            found.push_back({distance, line});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TextLine> lines;
    for (const auto& f : found)
        lines.push_back(f.second);
    return lines;
}

// The label's pixels as dark characters on white, about 40 pixels high, for the reader.
QImage labelPicture(const cv::Mat& g, const Bar& bar, const QRect& box, double height)
{
    const int margin = std::max(2, box.height() / 4);
    const QRect r =
        box.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, g.cols, g.rows));
    cv::Mat crop(r.height(), r.width(), CV_8UC1);
    for (int y = 0; y < r.height(); ++y) {
        const uchar* from = g.ptr<uchar>(r.y() + y) + r.x();
        uchar* to = crop.ptr<uchar>(y);
        for (int x = 0; x < r.width(); ++x)
            to[x] = uchar(std::lround(255 * (1 - clamp01(bar.cover(from[x])))));
    }
    const double scale = std::clamp(height / box.height(), 0.5, 8.0);
    cv::Mat big;
    cv::resize(crop, big, cv::Size(), scale, scale, scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    const int pad = 16;
    cv::Mat framed;
    cv::copyMakeBorder(big, framed, pad, pad, pad, pad, cv::BORDER_CONSTANT, cv::Scalar(255));
    QImage out(framed.cols, framed.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < framed.rows; ++y)
        std::copy_n(framed.ptr<uchar>(y), framed.cols, out.scanLine(y));
    return out;
}

// Whether a mark reaches below the line the digits stand on, as µ and p do and the other
// letters of a unit do not. The line's first mark is a digit.
bool descends(const TextLine& line, const QRect& mark)
{
    const QRect& first = line.glyphs.front();
    const int below = std::max(2, first.height() / 6);
    return mark.bottom() >= first.bottom() + below && mark.top() < first.bottom();
}

bool hasDescender(const TextLine& line)
{
    return std::any_of(line.glyphs.begin() + 1, line.glyphs.end(),
                       [&](const QRect& g) { return descends(line, g); });
}

// Whether a mark of the bar's colour encloses some background, as the bowl of a p does; a µ
// is open at the top.
bool enclosesBackground(const cv::Mat& g, const Bar& bar, const QRect& mark)
{
    // Faint ink counts: at small sizes the bowl joins the stem in a half-covered pixel, where
    // a µ's open top is a whole counter wide.
    constexpr double kFaintInk = 0.3;
    cv::Mat open(mark.height() + 2, mark.width() + 2, CV_8UC1, cv::Scalar(255));
    for (int y = 0; y < mark.height(); ++y) {
        const uchar* from = g.ptr<uchar>(mark.y() + y) + mark.x();
        uchar* to = open.ptr<uchar>(y + 1) + 1;
        for (int x = 0; x < mark.width(); ++x)
            to[x] = bar.cover(from[x]) > kFaintInk ? 0 : 255;
    }
    cv::floodFill(open, cv::Point(0, 0), cv::Scalar(0), nullptr, cv::Scalar(), cv::Scalar(), 4);
    return cv::countNonZero(open) >= 2;
}

// The reader takes µ and p for each other, and drops a µ now and then. Where the reading ends
// in a metre, the mark before the final m decides: a p descends and closes a bowl, a µ
// descends and stays open, a u does neither.
std::optional<LabelLength> lengthOf(const QString& text, const TextLine& line, const cv::Mat& g,
                                    const Bar& bar)
{
    static const QRegularExpression metres(QStringLiteral("^([0-9.,]+)\\s*([pu\u00B5\u03BC]?)m$"));
    const QRegularExpressionMatch m = metres.match(text.simplified());
    if (!m.hasMatch())
        return parseLabel(text);
    const QString number = m.captured(1), prefix = m.captured(2);
    const int marks = int(line.glyphs.size());
    const QRect beforeM = marks >= 3 ? line.glyphs[size_t(marks - 2)] : QRect();
    if (!beforeM.isEmpty() && descends(line, beforeM) && enclosesBackground(g, bar, beforeM))
        return parseLabel(number + QStringLiteral(" pm"));
    // A p without its bowl, or a µ dropped: only a descender tells that a prefix was there.
    if ((prefix.isEmpty() || prefix == QLatin1String("p")) && !hasDescender(line))
        return std::nullopt;
    return parseLabel(number + QStringLiteral(" \u00B5m"));
}

// Reads the nearest lines until one gives a length, each at two sizes; a bar whose label
// lines say nothing readable keeps the nearest one's place.
void readLabel(const cv::Mat& g, const Bar& bar, const std::vector<TextLine>& lines, ScaleBar& out)
{
    out.labelBox = lines.front().box;
    for (size_t i = 0; i < lines.size() && i < 3; ++i)
        for (double height : {20.0, 32.0}) {
            const QString text = readLine(labelPicture(g, bar, lines[i].box, height));
            if (const auto length = lengthOf(text, lines[i], g, bar)) {
                out.labelBox = lines[i].box;
                out.labelText = text;
                out.label = length;
                return;
            }
            if (i == 0 && out.labelText.isEmpty())
                out.labelText = text;
        }
}

ScaleBar describe(const Bar& bar, bool split)
{
    ScaleBar s;
    s.top = bar.top;
    s.bottom = bar.bottom;
    s.bright = bar.sign > 0;
    s.split = split;
    s.ticked = std::isfinite(bar.tickLeft) && std::isfinite(bar.tickRight);
    s.left = s.ticked ? bar.tickLeft : bar.left;
    s.right = s.ticked ? bar.tickRight : bar.right;
    return s;
}

// Two halves of one bar with the label between them: same rows, same colour.
bool halvesOfOneBar(const Bar& a, const Bar& b)
{
    const double contrast = std::abs(a.level - a.ground);
    const double gap = b.left - a.right;
    return a.sign == b.sign && std::abs(a.top - b.top) <= 1 && std::abs(a.bottom - b.bottom) <= 1 &&
           std::abs(a.level - b.level) <= 0.25 * contrast && gap >= 3 &&
           gap <= 4 * std::max(a.length(), b.length()) + 120 &&
           std::min(a.length(), b.length()) >= 0.3 * std::max(a.length(), b.length());
}

} // namespace

std::optional<ScaleBar> findScaleBar(const QImage& picture)
{
    const cv::Mat g = greyView(picture);
    if (g.empty())
        return std::nullopt;
    std::vector<Bar> bars;
    for (const Place& p : barPlaces(horizontalEdges(g), g.rows))
        if (auto bar = measureBar(g, p))
            bars.push_back(*bar);
    std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.left < b.left; });

    std::vector<ScaleBar> found;
    std::vector<bool> usedInPair(bars.size(), false);
    for (size_t i = 0; i < bars.size(); ++i)
        for (size_t j = i + 1; j < bars.size(); ++j) {
            if (!halvesOfOneBar(bars[i], bars[j]))
                continue;
            Bar whole = bars[i];
            whole.right = bars[j].right;
            whole.tickRight = bars[j].tickRight;
            const QRect gap(QPoint(int(std::ceil(bars[i].right)), int(whole.top) - 200),
                            QPoint(int(std::floor(bars[j].left)) - 1, int(whole.bottom) + 200));
            const auto lines = labelCandidates(g, whole, gap, {bars[i].box(), bars[j].box()});
            if (lines.empty())
                continue;
            ScaleBar s = describe(whole, true);
            readLabel(g, whole, lines, s);
            found.push_back(s);
            usedInPair[i] = usedInPair[j] = true;
        }
    for (size_t i = 0; i < bars.size(); ++i) {
        if (usedInPair[i])
            continue;
        const auto lines = labelCandidates(g, bars[i], {}, {bars[i].box()});
        if (lines.empty())
            continue;
        ScaleBar s = describe(bars[i], false);
        readLabel(g, bars[i], lines, s);
        found.push_back(s);
    }
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const ScaleBar& s) {
                                   return s.length() < kShortestBar ||
                                          s.length() < 4 * s.thickness();
                               }),
                found.end());
    if (found.empty())
        return std::nullopt;
    // A label that reads as a length makes the surest bar; then the longest.
    return *std::max_element(found.begin(), found.end(), [](const ScaleBar& a, const ScaleBar& b) {
        if (a.label.has_value() != b.label.has_value())
            return !a.label.has_value();
        return a.length() < b.length();
    });
}

} // namespace analysis
