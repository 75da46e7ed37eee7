#include "surface/PictureSurface.h"

#include "surface/PointerPosition.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

// The mouse on a picture surface: a press goes to the label under it or to the surface, and
// the moves and the release of that drag follow it there; tool tips of the labels.

namespace surface {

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
