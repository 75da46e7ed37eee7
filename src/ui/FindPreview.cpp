#include "ui/FindPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using analysis::LeftOut;
using FindPlan::Fate;

FindPreview::FindPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picPreview"));
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FindPreview::setPicture(const QImage& picture, QSize fullSize)
{
    m_picture = picture;
    m_fullSize = fullSize;
    m_backdrop = {};
    m_drawing = {};
    update();
}

void FindPreview::showResult(const analysis::FindResult& result, const FindPlan::Plan& plan)
{
    m_result = result;
    m_plan = plan;
    m_drawing = {};
    update();
}

void FindPreview::setDrawingRegion(bool on)
{
    m_drawingRegion = on;
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

QColor FindPreview::colorFor(Fate fate, LeftOut why)
{
    switch (fate) {
    case Fate::Record:
        return {0, 220, 0};
    case Fate::AlreadyRecorded:
        return {0, 170, 255};
    case Fate::LeftOut:
        break;
    }
    switch (why) {
    case LeftOut::CutByEdge:
        return {255, 150, 0};
    case LeftOut::TooSmall:
        return {255, 0, 255};
    case LeftOut::TooLarge:
        return {255, 40, 40};
    case LeftOut::InDataBar:
        return {255, 255, 0};
    default:
        return {150, 150, 150};
    }
}

QRectF FindPreview::shownRect() const
{
    if (m_fullSize.isEmpty())
        return {};
    const QSizeF fit = QSizeF(m_fullSize).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return {QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit};
}

QPointF FindPreview::toWidget(QPointF p) const
{
    const QRectF r = shownRect();
    if (r.isEmpty())
        return {};
    return {r.left() + p.x() * r.width() / m_fullSize.width(),
            r.top() + p.y() * r.height() / m_fullSize.height()};
}

QPointF FindPreview::toPicture(QPointF w) const
{
    const QRectF r = shownRect();
    if (r.isEmpty())
        return {};
    return {(w.x() - r.left()) * m_fullSize.width() / r.width(),
            (w.y() - r.top()) * m_fullSize.height() / r.height()};
}

QTransform FindPreview::pictureToWidget() const
{
    const QRectF shown = shownRect();
    return QTransform::fromTranslate(shown.left(), shown.top())
        .scale(shown.width() / m_fullSize.width(), shown.height() / m_fullSize.height());
}

const QImage& FindPreview::backdrop(QSize device, qreal ratio)
{
    if (!m_backdrop.isNull() && m_backdrop.size() == device)
        return m_backdrop;
    m_backdrop = QImage(device, QImage::Format_RGB32);
    m_backdrop.setDevicePixelRatio(ratio);
    QPainter p(&m_backdrop);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF shown = shownRect();
    if (!m_picture.isNull() && !shown.isEmpty()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(shown, m_picture);
    }
    return m_backdrop;
}

const QImage& FindPreview::drawing()
{
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (!m_drawing.isNull() && m_drawing.size() == device)
        return m_drawing;
    m_drawing = backdrop(device, ratio).copy();
    const QRectF shown = shownRect();
    if (m_picture.isNull() || shown.isEmpty())
        return m_drawing;
    QPainter p(&m_drawing);
    p.setRenderHint(QPainter::Antialiasing);
    const QTransform toShown = pictureToWidget();
    if (!m_result.dataBar.isEmpty()) {
        const QColor bar = colorFor(Fate::LeftOut, LeftOut::InDataBar);
        p.setPen(QPen(bar, 1, Qt::DashLine));
        p.setBrush(QBrush(bar, Qt::BDiagPattern));
        p.drawRect(toShown.mapRect(QRectF(m_result.dataBar)));
    }
    p.setBrush(Qt::NoBrush);
    // A cosmetic pen of one device pixel takes the painter's fast way for lines, antialiased
    // too; a wider pen is stroked as a shape, many times slower.
    QPen pen(Qt::green, 1);
    pen.setCosmetic(true);
    for (std::size_t i = 0; i < m_result.particles.size() && i < m_plan.fates.size(); ++i) {
        const analysis::FoundParticle& particle = m_result.particles[i];
        if (particle.leftOut == LeftOut::OutsideRegion)
            continue; // not looked at: nothing to say about it
        pen.setColor(colorFor(m_plan.fates[i], particle.leftOut));
        p.setPen(pen);
        p.drawPolygon(toShown.map(particle.outline));
    }
    return m_drawing;
}

void FindPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPointF(0, 0), drawing());
    if (m_drawingRegion && !m_region.isEmpty() && !m_fullSize.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        p.drawRect(pictureToWidget().mapRect(QRectF(m_region)));
    }
}

QRect FindPreview::regionFrom(QPointF a, QPointF b) const
{
    const QRect whole(QPoint(0, 0), m_fullSize);
    return QRectF(a, b).normalized().toAlignedRect().intersected(whole);
}

void FindPreview::mousePressEvent(QMouseEvent* event)
{
    if (!m_drawingRegion || event->button() != Qt::LeftButton || m_fullSize.isEmpty())
        return;
    m_dragFrom = toPicture(event->position());
    m_region = regionFrom(*m_dragFrom, *m_dragFrom);
    update();
}

void FindPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom)
        return;
    m_region = regionFrom(*m_dragFrom, toPicture(event->position()));
    update();
}

void FindPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragFrom || event->button() != Qt::LeftButton)
        return;
    m_region = regionFrom(*m_dragFrom, toPicture(event->position()));
    m_dragFrom.reset();
    update();
    if (!m_region.isEmpty())
        emit regionChanged(m_region);
}
