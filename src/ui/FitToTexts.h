#pragma once

#include <QSize>

class QWidget;

// The designed sizes were chosen for another system's fonts; in ours a caption may run wider
// than its control. These grow such controls, never shrink them, and keep the design's
// arrangement: what stood right of (or below) a grown control moves along by the same amount,
// and a frame grows with what it holds.
namespace FitToTexts {

// The size a control needs to show its own text whole in its current font: at least its
// present size and any size set with setNeededSize(). Labels, buttons, group boxes, line edits,
// combo boxes (every item) and list views (every column's header and cells) have texts of their
// own.
QSize neededSize(const QWidget* control);

// A control whose texts the functions above cannot see (a drawing) says what it needs here.
void setNeededSize(QWidget* control, QSize size);

// Grows the controls inside `window`, at any depth, to their needed sizes. Running it again
// after texts or rows have changed grows what no longer fits.
void growControls(QWidget* window);

} // namespace FitToTexts
