#pragma once

#include <QIcon>
#include <QImage>

// The program's small pictures, drawn in code.
namespace Pictures {

// 182 x 55: three grey discs, each crossed by a blue rising line with a red 1, 2, 3 upper-left
// of, on and lower-right of the line's middle.
QImage markPositionExample();

// The program icon: grey particles on a dark tile, a blue measuring line and a red scale bar;
// the same design as resources/pellisk.svg, which desktops use.
QIcon programIcon();

// 32 x 32 square of a colour value (red in the low byte).
QImage colorSwatch(qint32 value);

// The about window's two pictures: a portrait-format micrograph and a banner with the name.
QImage aboutPortrait();
QImage aboutBanner();

} // namespace Pictures
