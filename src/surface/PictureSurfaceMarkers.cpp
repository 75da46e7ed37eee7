#include "surface/PictureSurface.h"

#include <algorithm>
#include <cmath>

// The markers of a picture surface: filed by where they lie on the picture, and brought up to
// the zoom commands they missed when they are next read, drawn or hit.

namespace surface {

namespace {

// Zoom commands a marker may lag behind before all are brought up to date; it also bounds how
// far rounding can carry a marker from where it is filed.
constexpr qsizetype kMaxPendingZooms = 64;
// Pixels a marker's drawing may reach beyond its line and label: the pen and the rounding.
constexpr int kReach = 4;

} // namespace

// ---- markers ----

void PictureSurface::setMarkerArrays(int lineArray, int labelArray)
{
    this->lineArray(lineArray);
    this->labelArray(labelArray);
    m_markerLines = lineArray;
    m_markerLabels = labelArray;
    const std::size_t count = std::max(m_lines[std::size_t(lineArray)].items.size(),
                                       m_labels[std::size_t(labelArray)].items.size());
    m_markerSince.assign(count, m_zoomLog.end());
    refileAllMarkers();
}

void PictureSurface::zoomMarkers(float to, float from, int markPos)
{
    m_zoomLog.append(
        ZoomStep{to, from, markPos, scaleWidth(), scaleHeight(), widthTwips(), heightTwips()});
    const double factor = m_zoomLog.factor();
    if (m_zoomLog.pending() >= kMaxPendingZooms || !(factor > 0) || !std::isfinite(factor)) {
        catchUpAllMarkers();
        m_zoomLog.forgetAll();
        refileAllMarkers();
    }
    update();
}

void PictureSurface::catchUpMarker(int n) const
{
    if (n < 1 || std::size_t(n) >= m_markerSince.size())
        return;
    quint32& since = m_markerSince[std::size_t(n)];
    if (since == m_zoomLog.end())
        return;
    const quint32 from = since;
    since = m_zoomLog.end();
    auto& lines = m_lines[std::size_t(m_markerLines)].items;
    // A label without its line stays where it is, as a zoom skips what does not exist.
    if (std::size_t(n) >= lines.size() || !lines[std::size_t(n)])
        return;
    LineControl& l = *lines[std::size_t(n)];
    m_zoomLog.replayEnds(l.x1, l.y1, l.x2, l.y2, from);
    auto& labels = m_labels[std::size_t(m_markerLabels)].items;
    if (std::size_t(n) >= labels.size() || !labels[std::size_t(n)])
        return;
    // Each step places the label afresh from its line, so only the last step counts.
    const auto at = m_zoomLog.labelPosition(l.x1, l.y1, l.x2, l.y2, n, m_advances);
    labels[std::size_t(n)]->control.left = at.left;
    labels[std::size_t(n)]->control.top = at.top;
}

void PictureSurface::catchUpAllMarkers() const
{
    for (int n = 1; n < int(m_markerSince.size()); ++n)
        catchUpMarker(n);
}

// Files marker n under the picture area its line and label cover, in scale units divided by
// the zoom factor. A zoom moves a label by at most its own size against its line's middle;
// markersNear() allows for that.
void PictureSurface::fileMarker(int n)
{
    if (std::size_t(n) >= m_markerSince.size())
        m_markerSince.resize(std::size_t(n) + 1, m_zoomLog.end());
    const auto& lines = m_lines[std::size_t(m_markerLines)].items;
    const auto& labels = m_labels[std::size_t(m_markerLabels)].items;
    const LineControl* line =
        std::size_t(n) < lines.size() && lines[std::size_t(n)] ? &*lines[std::size_t(n)] : nullptr;
    const LabelSlot* label = std::size_t(n) < labels.size() && labels[std::size_t(n)]
                                 ? &*labels[std::size_t(n)]
                                 : nullptr;
    if (!line && !label) {
        m_markerIndex.remove(n);
        return;
    }
    if (!line) {
        // Its label does not follow the zoom: keep it where every visit meets it.
        m_markerIndex.placeApart(n);
        return;
    }
    QRectF area = QRectF(QPointF(line->x1, line->y1), QPointF(line->x2, line->y2)).normalized();
    if (label) {
        m_largestLabel = m_largestLabel.expandedTo(label->pixelSize);
        const QSizeF size = m_map.pixelsToUnits(QSizeF(label->pixelSize));
        area |= QRectF(QPointF(label->control.left, label->control.top), size).normalized();
    }
    const double factor = m_zoomLog.factor();
    m_markerIndex.place(n, QRectF(area.left() / factor, area.top() / factor, area.width() / factor,
                                  area.height() / factor));
}

void PictureSurface::refileAllMarkers()
{
    m_markerIndex.clear();
    if (m_markerLines < 0)
        return;
    for (int n = 1; n < int(m_markerSince.size()); ++n)
        fileMarker(n);
}

const std::vector<int>& PictureSurface::markersNear(const QRectF& pixels) const
{
    m_nearby.clear();
    if (m_markerLines < 0)
        return m_nearby;
    const QRectF reach =
        pixels.adjusted(-(m_largestLabel.width() + kReach), -(m_largestLabel.height() + kReach),
                        m_largestLabel.width() + kReach, m_largestLabel.height() + kReach);
    const QRectF units =
        QRectF(toScale(reach.topLeft()), toScale(reach.bottomRight())).normalized();
    const double factor = m_zoomLog.factor();
    m_markerIndex.visit(QRectF(units.left() / factor, units.top() / factor, units.width() / factor,
                               units.height() / factor),
                        m_nearby);
    for (int n : m_nearby)
        catchUpMarker(n);
    return m_nearby;
}

std::optional<PictureSurface::Target> PictureSurface::labelAt(QPointF pixels) const
{
    const std::vector<int>& markers = markersNear(QRectF(pixels, QSizeF(0, 0)));
    auto hit = [&](int array, int index) {
        const auto& items = m_labels[std::size_t(array)].items;
        const auto& item = items[std::size_t(index)];
        return item && item->control.visible && QRectF(labelRect(*item)).contains(pixels);
    };
    // The label drawn last is on top: the highest array, then the highest index.
    for (int a = int(m_labels.size()) - 1; a >= 0; --a) {
        const int highest = int(m_labels[std::size_t(a)].items.size()) - 1;
        if (a == m_markerLabels) {
            for (auto n = markers.rbegin(); n != markers.rend(); ++n)
                if (*n <= highest && hit(a, *n))
                    return Target{a, *n};
            if (hit(a, 0))
                return Target{a, 0};
            continue;
        }
        for (int i = highest; i >= 0; --i)
            if (hit(a, i))
                return Target{a, i};
    }
    return std::nullopt;
}

} // namespace surface
