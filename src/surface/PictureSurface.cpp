#include "surface/PictureSurface.h"

#include "core/NumberText.h"
#include "surface/DeviceLines.h"
#include "surface/PointerPosition.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <tuple>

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
    m_widthTwips = width;
    m_heightTwips = height;
    const QSize pixels(qMax(0, int(std::lround(width / kTwipsPerPixel))),
                       qMax(0, int(std::lround(height / kTwipsPerPixel))));
    resize(pixels);
    if (!m_raster.isNull() && m_raster.deviceIndependentSize() != QSizeF(pixels)) {
        QImage grown = rasterFor(pixels, m_raster.devicePixelRatio());
        QPainter(&grown).drawImage(0, 0, m_raster);
        m_raster = grown;
    }
    update();
}

void PictureSurface::setScale(float x1, float y1, float x2, float y2)
{
    m_scaleLeft = x1;
    m_scaleTop = y1;
    m_scaleWidth = x2 - x1;
    m_scaleHeight = y2 - y1;
    update();
}

QPointF PictureSurface::toPixels(float x, float y) const
{
    const double pxWidth = m_widthTwips / kTwipsPerPixel;
    const double pxHeight = m_heightTwips / kTwipsPerPixel;
    return {(double(x) - m_scaleLeft) * pxWidth / m_scaleWidth,
            (double(y) - m_scaleTop) * pxHeight / m_scaleHeight};
}

QPointF PictureSurface::toScale(QPointF pixels) const
{
    const double pxWidth = m_widthTwips / kTwipsPerPixel;
    const double pxHeight = m_heightTwips / kTwipsPerPixel;
    if (pxWidth <= 0 || pxHeight <= 0)
        return {m_scaleLeft, m_scaleTop};
    return {m_scaleLeft + pixels.x() * m_scaleWidth / pxWidth,
            m_scaleTop + pixels.y() * m_scaleHeight / pxHeight};
}

void PictureSurface::setPicture(const QImage& picture, bool autoSize)
{
    m_picture = picture;
    if (autoSize)
        setSizeTwips(float(picture.width() * kTwipsPerPixel),
                     float(picture.height() * kTwipsPerPixel));
    m_painted = picture;
    m_paintedDest = QRectF(QPointF(0, 0), QSizeF(picture.size()));
    m_paintedSource = QRectF(QPointF(0, 0), QSizeF(picture.size()));
    update();
}

void PictureSurface::paintPicture(const QImage& picture, float x, float y)
{
    m_painted = picture;
    m_paintedDest = QRectF(toPixels(x, y), QSizeF(picture.size()));
    m_paintedSource = QRectF(QPointF(0, 0), QSizeF(picture.size()));
    update();
}

void PictureSurface::paintPicture(const QImage& picture, float x, float y, float w, float h,
                                  float sx, float sy, float sw, float sh)
{
    // The source rectangle is in this surface's units; turn it into twips, then into pixels
    // of the picture.
    const double twipsPerUnitX = m_widthTwips / m_scaleWidth;
    const double twipsPerUnitY = m_heightTwips / m_scaleHeight;
    auto sourcePixels = [](double units, double twipsPerUnit) {
        return units * twipsPerUnit / kTwipsPerPixel;
    };
    m_painted = picture;
    m_paintedDest = QRectF(toPixels(x, y), toPixels(x + w, y + h)).normalized();
    m_paintedSource =
        QRectF(QPointF(sourcePixels(sx, twipsPerUnitX), sourcePixels(sy, twipsPerUnitY)),
               QSizeF(sourcePixels(sw, twipsPerUnitX), sourcePixels(sh, twipsPerUnitY)))
            .normalized();
    update();
}

// The persistent drawing is kept at the screen's resolution, so that its lines and texts
// show as sharp as those painted directly and every line is equally thick.
QImage PictureSurface::rasterFor(QSize logical, qreal ratio)
{
    logical = logical.expandedTo(QSize(1, 1));
    QImage raster(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)),
                  QImage::Format_ARGB32_Premultiplied);
    raster.setDevicePixelRatio(ratio);
    raster.fill(Qt::transparent);
    return raster;
}

void PictureSurface::ensureRaster()
{
    if (m_raster.isNull())
        m_raster = rasterFor(size(), devicePixelRatio());
}

void PictureSurface::drawLine(float x1, float y1, float x2, float y2)
{
    ensureRaster();
    QPainter p(&m_raster);
    DeviceLines(p).draw(p, colorFromValue(m_foreColor), toPixels(x1, y1), toPixels(x2, y2));
    update();
}

void PictureSurface::print(const QString& text)
{
    ensureRaster();
    {
        QPainter p(&m_raster);
        p.setFont(font());
        p.setPen(colorFromValue(m_foreColor));
        const QPointF topLeft = toPixels(m_currentX, m_currentY);
        p.drawText(QPointF(topLeft.x(), topLeft.y() + fontMetrics().ascent()), text);
    }
    m_currentY += textHeight(text);
    m_currentX = m_scaleLeft;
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
    return extentInScale(m_advances.advance(text), m_scaleWidth, m_widthTwips);
}

float PictureSurface::textHeight(const QString& text) const
{
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return extentInScale(lines * m_advances.lineHeight(), m_scaleHeight, m_heightTwips);
}

QImage PictureSurface::image() const
{
    // At the raster's resolution: the image is what the screen shows, pixel for pixel.
    QImage out = rasterFor(size(), m_raster.isNull() ? 1.0 : m_raster.devicePixelRatio())
                     .convertToFormat(QImage::Format_RGB32);
    out.fill(palette().color(backgroundRole()));
    {
        QPainter p(&out);
        paintPicture(p, QRect(QPoint(0, 0), size().expandedTo(QSize(1, 1))));
        if (!m_raster.isNull())
            p.drawImage(0, 0, m_raster);
    }
    out.setDevicePixelRatio(1);
    return out;
}

// ---- control arrays ----

int PictureSurface::addLineArray(const LineControl& templ)
{
    m_lines.push_back(LineArray{templ, {templ}});
    markDirty(lineRect(templ));
    return int(m_lines.size()) - 1;
}

int PictureSurface::addLabelArray(const LabelControl& templ)
{
    LabelSlot slot{templ, fontMetrics().size(0, templ.caption)};
    m_labels.push_back(LabelArray{templ, {slot}});
    return int(m_labels.size()) - 1;
}

PictureSurface::LineArray& PictureSurface::lineArray(int array)
{
    return m_lines.at(std::size_t(array));
}
const PictureSurface::LineArray& PictureSurface::lineArray(int array) const
{
    return m_lines.at(std::size_t(array));
}
PictureSurface::LabelArray& PictureSurface::labelArray(int array)
{
    return m_labels.at(std::size_t(array));
}
const PictureSurface::LabelArray& PictureSurface::labelArray(int array) const
{
    return m_labels.at(std::size_t(array));
}

void PictureSurface::createLine(int array, int index)
{
    auto& a = lineArray(array);
    if (index < 0)
        throw MissingControl("negative control index");
    if (std::size_t(index) >= a.items.size())
        a.items.resize(std::size_t(index) + 1);
    const bool marker = array == m_markerLines && isMarker(index);
    if (marker)
        catchUpMarker(index);
    LineControl copy = a.templ;
    copy.visible = false;
    a.items[std::size_t(index)] = copy;
    if (marker)
        fileMarker(index);
}

void PictureSurface::createLabel(int array, int index)
{
    auto& a = labelArray(array);
    if (index < 0)
        throw MissingControl("negative control index");
    if (std::size_t(index) >= a.items.size())
        a.items.resize(std::size_t(index) + 1);
    const bool marker = array == m_markerLabels && isMarker(index);
    if (marker)
        catchUpMarker(index);
    LabelControl copy = a.templ;
    copy.visible = false;
    a.items[std::size_t(index)] = LabelSlot{copy, fontMetrics().size(0, copy.caption)};
    if (marker)
        fileMarker(index);
}

template <typename Items> static void trimTrailingGaps(Items& items)
{
    while (items.size() > 1 && !items.back())
        items.pop_back();
}

void PictureSurface::destroyLine(int array, int index)
{
    const LineControl old = line(array, index);
    auto& items = lineArray(array).items;
    items[std::size_t(index)].reset();
    trimTrailingGaps(items);
    if (array == m_markerLines && isMarker(index))
        fileMarker(index);
    if (old.visible)
        markDirty(lineRect(old));
}

void PictureSurface::destroyLabel(int array, int index)
{
    label(array, index);
    auto& items = labelArray(array).items;
    const LabelSlot old = *items[std::size_t(index)];
    items[std::size_t(index)].reset();
    trimTrailingGaps(items);
    if (array == m_markerLabels && isMarker(index))
        fileMarker(index);
    if (old.control.visible)
        markDirty(labelRect(old));
}

bool PictureSurface::hasLine(int array, int index) const
{
    const auto& items = lineArray(array).items;
    return index >= 0 && std::size_t(index) < items.size() && items[std::size_t(index)];
}

bool PictureSurface::hasLabel(int array, int index) const
{
    const auto& items = labelArray(array).items;
    return index >= 0 && std::size_t(index) < items.size() && items[std::size_t(index)];
}

int PictureSurface::highestLineIndex(int array) const
{
    return int(lineArray(array).items.size()) - 1;
}

int PictureSurface::highestLabelIndex(int array) const
{
    return int(labelArray(array).items.size()) - 1;
}

int PictureSurface::lineCount(int array) const
{
    int n = 0;
    for (const auto& item : lineArray(array).items)
        n += item ? 1 : 0;
    return n;
}

const LineControl& PictureSurface::line(int array, int index) const
{
    if (!hasLine(array, index))
        throw MissingControl("no such line element");
    if (array == m_markerLines)
        catchUpMarker(index);
    return *lineArray(array).items[std::size_t(index)];
}

const LabelControl& PictureSurface::label(int array, int index) const
{
    if (!hasLabel(array, index))
        throw MissingControl("no such label element");
    if (array == m_markerLabels)
        catchUpMarker(index);
    return labelArray(array).items[std::size_t(index)]->control;
}

void PictureSurface::setLine(int array, int index, const LineControl& value)
{
    const LineControl old = line(array, index);
    *lineArray(array).items[std::size_t(index)] = value;
    if (array == m_markerLines && isMarker(index))
        fileMarker(index);
    if (old.visible)
        markDirty(lineRect(old));
    if (value.visible)
        markDirty(lineRect(value));
}

void PictureSurface::setLabel(int array, int index, const LabelControl& value)
{
    label(array, index);
    LabelSlot& slot = *labelArray(array).items[std::size_t(index)];
    const LabelSlot old = slot;
    if (value.caption != slot.control.caption)
        slot.pixelSize = fontMetrics().size(0, value.caption);
    slot.control = value;
    if (array == m_markerLabels && isMarker(index))
        fileMarker(index);
    if (old.control.visible)
        markDirty(labelRect(old));
    if (value.visible)
        markDirty(labelRect(slot));
}

void PictureSurface::setLineEnds(int array, int index, float x1, float y1, float x2, float y2)
{
    LineControl l = line(array, index);
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    setLine(array, index, l);
}

void PictureSurface::setLabelPosition(int array, int index, float left, float top)
{
    LabelControl l = label(array, index);
    l.left = left;
    l.top = top;
    setLabel(array, index, l);
}

QSizeF PictureSurface::labelSize(int array, int index) const
{
    label(array, index);
    const QSize px = labelArray(array).items[std::size_t(index)]->pixelSize;
    const double pxWidth = m_widthTwips / kTwipsPerPixel;
    const double pxHeight = m_heightTwips / kTwipsPerPixel;
    return {px.width() * double(m_scaleWidth) / pxWidth,
            px.height() * double(m_scaleHeight) / pxHeight};
}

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

void PictureSurface::paintPicture(QPainter& p, const QRect& exposed) const
{
    if (m_painted.isNull() || m_paintedDest.isEmpty() || m_paintedSource.isEmpty())
        return;
    const QRectF visible = m_paintedDest & QRectF(exposed);
    if (visible.isEmpty())
        return;
    const double sx = m_paintedSource.width() / m_paintedDest.width();
    const double sy = m_paintedSource.height() / m_paintedDest.height();
    const QRectF source(m_paintedSource.x() + (visible.x() - m_paintedDest.x()) * sx,
                        m_paintedSource.y() + (visible.y() - m_paintedDest.y()) * sy,
                        visible.width() * sx, visible.height() * sy);
    p.setRenderHint(QPainter::SmoothPixmapTransform, sx > 1.0 || sy > 1.0);
    p.drawImage(visible, m_painted, source);
}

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
    paintPicture(p, exposed);
    if (!m_raster.isNull()) {
        // Whole, so that its pixels meet the screen's one to one; the clip keeps it cheap.
        p.save();
        p.setClipRect(exposed);
        p.drawImage(0, 0, m_raster);
        p.restore();
    }
    paintControls(p, exposed);
}

// ---- mouse ----

void PictureSurface::mousePressEvent(QMouseEvent* event)
{
    // A press with no other button held starts a new capture; the release of an earlier one
    // may have gone to a pop-up menu.
    if (!m_capture || event->buttons() == event->button())
        m_capture = labelAt(exactPosition(*this, *event)).value_or(Target{});
    const QPointF at = toScale(exactPosition(*this, *event));
    const Target target = *m_capture;
    if (target.array < 0)
        emit mouseDown(event->button(), event->modifiers(), float(at.x()), float(at.y()));
    else if (hasLabel(target.array, target.index))
        emit labelMouseDown(target.array, target.index, event->button(), event->modifiers(),
                            float(at.x()), float(at.y()));
}

void PictureSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = toScale(exactPosition(*this, *event));
    std::optional<Target> target = m_capture;
    if (event->buttons() == Qt::NoButton || !target)
        target = labelAt(exactPosition(*this, *event)).value_or(Target{});
    if (target->array < 0)
        emit mouseMove(event->buttons(), event->modifiers(), float(at.x()), float(at.y()));
    else if (hasLabel(target->array, target->index))
        emit labelMouseMove(target->array, target->index, event->buttons(), event->modifiers(),
                            float(at.x()), float(at.y()));
}

void PictureSurface::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = toScale(exactPosition(*this, *event));
    const Target target = m_capture.value_or(Target{});
    if (event->buttons() == Qt::NoButton)
        m_capture.reset();
    if (target.array < 0)
        emit mouseUp(event->button(), event->modifiers(), float(at.x()), float(at.y()));
}

bool PictureSurface::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Markers still to catch up were zoomed in the old font.
        catchUpAllMarkers();
        m_advances.setFont(font());
        m_labelGlyphs.setFont(font());
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto hit = labelAt(help->pos());
        if (hit && !label(hit->array, hit->index).toolTipText.isEmpty()) {
            const auto& slot = *labelArray(hit->array).items[std::size_t(hit->index)];
            QToolTip::showText(help->globalPos(), slot.control.toolTipText, this, labelRect(slot));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace surface
