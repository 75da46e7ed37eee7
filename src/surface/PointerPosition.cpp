#include "surface/PointerPosition.h"

#include <QSinglePointEvent>
#include <QWidget>
#include <cmath>

namespace surface {

QPointF exactPosition(const QWidget& receiver, const QSinglePointEvent& event)
{
    const QPointF given = event.position();
    const bool whole = given.x() == std::round(given.x()) && given.y() == std::round(given.y());
    if (!whole)
        return given;
    // The window's position of the event, brought into the receiver, agrees with the given
    // one up to the rounding when both describe the same pointer; an event sent straight to
    // the widget has its own position there instead, and that one stands.
    const QPointF inWindow = receiver.mapFrom(receiver.window(), event.scenePosition());
    if (std::abs(inWindow.x() - given.x()) <= 0.5 && std::abs(inWindow.y() - given.y()) <= 0.5)
        return inWindow;
    return given;
}

} // namespace surface
