#include "surface/PictureSurface.h"

#include "core/NumberText.h"
#include "surface/DeviceLines.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

// The surface itself: its geometry, the picture and the persistent drawing, and painting. The
// control arrays, the markers and the mouse have files of their own beside this one.

namespace surface {

QColor colorFromValue(qint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

PictureSurface::PictureSurface(QWidget* parent)
    : QWidget(parent), m_markerIndex(64 * kTwipsPerPixel), m_advances(font()), m_labelGlyphs(font())
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureSurface::setSizeTwips(float width, float height)
{
    m_map.setSizeTwips(width, height);
    const QSize pixels = m_map.pixelSize();
    resize(pixels);
    m_raster.resize(pixels);
    update();
}

void PictureSurface::setScale(float x1, float y1, float x2, float y2)
{
    m_map.setScale(x1, y1, x2, y2);
    update();
}

void PictureSurface::setPicture(const QImage& picture, bool autoSize)
{
    m_picture = picture;
    if (autoSize)
        setSizeTwips(float(picture.width() * kTwipsPerPixel),
                     float(picture.height() * kTwipsPerPixel));
    m_pictureLayer.setWhole(picture, QPointF(0, 0));
    update();
}

void PictureSurface::paintPicture(const QImage& picture, float x, float y)
{
    m_pictureLayer.setWhole(picture, toPixels(x, y));
    update();
}

void PictureSurface::paintPicture(const QImage& picture, float x, float y, float w, float h,
                                  float sx, float sy, float sw, float sh)
{
    // The source rectangle is in this surface's units: its pixels are those of the picture.
    const QRectF dest = QRectF(toPixels(x, y), toPixels(x + w, y + h)).normalized();
    const QRectF source = QRectF(QPointF(m_map.unitsToPixelsX(sx), m_map.unitsToPixelsY(sy)),
                                 QSizeF(m_map.unitsToPixelsX(sw), m_map.unitsToPixelsY(sh)))
                              .normalized();
    m_pictureLayer.setStretched(picture, dest, source);
    update();
}

QPointF PictureSurface::toPicture(float x, float y) const
{
    return m_pictureLayer.toPicture(toPixels(x, y));
}

QPointF PictureSurface::fromPicture(QPointF picturePixels) const
{
    return toScale(m_pictureLayer.fromPicture(picturePixels));
}

void PictureSurface::drawLine(float x1, float y1, float x2, float y2)
{
    m_raster.drawLine(size(), devicePixelRatio(), colorFromValue(m_foreColor), toPixels(x1, y1),
                      toPixels(x2, y2));
    update();
}

void PictureSurface::print(const QString& text)
{
    const QPointF topLeft = toPixels(m_currentX, m_currentY);
    m_raster.drawText(size(), devicePixelRatio(), font(), colorFromValue(m_foreColor),
                      QPointF(topLeft.x(), topLeft.y() + fontMetrics().ascent()), text);
    m_currentY += textHeight(text);
    m_currentX = scaleLeft();
    update();
}

void PictureSurface::printNumber(float value)
{
    // The leading blank is the place of the sign.
    const QString text = NumberText::general(value);
    print((text.startsWith(QLatin1Char('-')) ? text : QLatin1Char(' ') + text) + QLatin1Char(' '));
}

float PictureSurface::textWidth(const QString& text) const
{
    return extentInScale(m_advances.advance(text), scaleWidth(), widthTwips());
}

float PictureSurface::textHeight(const QString& text) const
{
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return extentInScale(lines * m_advances.lineHeight(), scaleHeight(), heightTwips());
}

QImage PictureSurface::image() const
{
    // At the raster's resolution: the image is what the screen shows, pixel for pixel.
    QImage out = RasterLayer::blank(size(), m_raster.devicePixelRatio())
                     .convertToFormat(QImage::Format_RGB32);
    out.fill(palette().color(backgroundRole()));
    {
        QPainter p(&out);
        m_pictureLayer.paint(p, QRect(QPoint(0, 0), size().expandedTo(QSize(1, 1))));
        m_raster.paint(p);
    }
    out.setDevicePixelRatio(1);
    return out;
}

// ---- where controls lie ----

namespace {

// Whether a line may touch `exposed`: a quick test that passes at least every line whose
// lineRect() meets it; the painter's clip takes care of the rest.
bool mayReach(QPointF from, QPointF to, const QRect& exposed)
{
    return std::min(from.x(), to.x()) - 3 <= exposed.right() &&
           std::max(from.x(), to.x()) + 3 >= exposed.left() &&
           std::min(from.y(), to.y()) - 3 <= exposed.bottom() &&
           std::max(from.y(), to.y()) + 3 >= exposed.top();
}

} // namespace

QRect PictureSurface::lineRect(const LineControl& l) const
{
    return QRectF(toPixels(l.x1, l.y1), toPixels(l.x2, l.y2))
        .normalized()
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

QRect PictureSurface::labelRect(const LabelSlot& s) const
{
    const QPointF topLeft = toPixels(s.control.left, s.control.top);
    return QRectF(topLeft, QSizeF(s.pixelSize)).toAlignedRect();
}

void PictureSurface::markDirty(const QRect& r)
{
    // A region, not one bounding rectangle: a new marker far from the gesture line must not
    // repaint everything between them.
    m_dirty += r.adjusted(-1, -1, 1, 1);
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // One repaint request for all changes made in one handler: thousands of single updates
    // would each grow the window's dirty region.
    QMetaObject::invokeMethod(this, &PictureSurface::flushDirty, Qt::QueuedConnection);
}

void PictureSurface::flushDirty()
{
    m_flushQueued = false;
    update(m_dirty);
    m_dirty = QRegion();
}

// ---- painting ----

namespace {

// The elements to consider of an array: all of them; of the marker array, its template and
// the markers listed.
template <typename T>
std::vector<const T*> candidates(const std::vector<std::optional<T>>& items, bool markers,
                                 const std::vector<int>& listed)
{
    std::vector<const T*> out;
    auto take = [&](std::size_t i) {
        if (i < items.size() && items[i])
            out.push_back(&*items[i]);
    };
    if (!markers) {
        for (std::size_t i = 0; i < items.size(); ++i)
            take(i);
        return out;
    }
    take(0);
    for (int n : listed)
        take(std::size_t(n));
    return out;
}

} // namespace

void PictureSurface::paintControls(QPainter& p, const QRect& exposed) const
{
    const std::vector<int>& markers = markersNear(QRectF(exposed));
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Lines of one colour go to the painter together: one call each costs several times its line.
    DeviceLines lines(p);
    for (const LineArray& a : m_lines)
        for (const auto* item :
             candidates(a.items, &a - m_lines.data() == m_markerLines, markers)) {
            if (!item || !item->visible)
                continue;
            const QPointF from = toPixels(item->x1, item->y1);
            const QPointF to = toPixels(item->x2, item->y2);
            if (!mayReach(from, to, exposed))
                continue;
            lines.add(p, colorFromValue(item->borderColor), from, to);
        }
    lines.flush(p);
    const int ascent = fontMetrics().ascent();
    p.setFont(font());
    for (const LabelArray& a : m_labels)
        for (const auto* item :
             candidates(a.items, &a - m_labels.data() == m_markerLabels, markers)) {
            if (!item || !item->control.visible)
                continue;
            const QRect r = labelRect(*item);
            if (!r.intersects(exposed))
                continue;
            m_labelGlyphs.draw(p, item->control.caption, QPointF(r.left(), r.top() + ascent),
                               colorFromValue(item->control.foreColor));
        }
    m_labelGlyphs.finish(p);
}

void PictureSurface::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect exposed = event->rect();
    p.fillRect(exposed, palette().color(backgroundRole()));
    m_pictureLayer.paint(p, exposed);
    m_raster.paint(p, exposed);
    paintControls(p, exposed);
}

} // namespace surface
