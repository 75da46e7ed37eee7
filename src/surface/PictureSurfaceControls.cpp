#include "surface/PictureSurface.h"

// The control arrays of a picture surface: lines and labels, element 0 the template. Every
// change marks the old and the new place dirty; marker elements are filed again.

namespace surface {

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
    return m_map.pixelsToUnits(QSizeF(labelArray(array).items[std::size_t(index)]->pixelSize));
}

} // namespace surface
