#pragma once

#include <QPointF>

class QSinglePointEvent;
class QWidget;

namespace surface {

// The pointer's position in `receiver` with the fraction of a logical pixel that a scaled
// screen gives (a device pixel is half a logical one at factor 2). Qt hands widgets a
// position rounded to whole logical pixels and keeps the fraction only in the position
// within the window; events made in code carry whatever position they were given.
QPointF exactPosition(const QWidget& receiver, const QSinglePointEvent& event);

} // namespace surface
