#include "core/Zoom.h"

#include "core/NumberText.h"

namespace Zoom {

bool canEnlarge(float zoom) { return zoom < kMaximum; }
bool canReduce(float zoom) { return zoom > kMinimum; }

QString caption(float zoom)
{
    return QStringLiteral("[  ") + NumberText::fixed2(zoom) + QStringLiteral("  ]");
}

} // namespace Zoom
