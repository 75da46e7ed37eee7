#pragma once

#include <QHash>
#include <QRectF>
#include <QtGlobal>
#include <vector>

namespace surface {

// Markers by the square cells their areas cover, in coordinates that do not change with the
// zoom, so that painting and finding the label under the pointer visit only the cells of a
// rectangle. An area spanning very many cells (a line across the whole picture) is kept
// apart and met by every visit.
class MarkerIndex {
  public:
    explicit MarkerIndex(double cellSize) : m_cellSize(cellSize) {}
    // Files marker `id` (0 and up) under `area`, in place of where it was filed before.
    void place(int id, const QRectF& area);
    // Files marker `id` where every visit meets it.
    void placeApart(int id);
    void remove(int id);
    void clear();
    // The markers filed under cells that `area` meets, ascending, each once. A marker may lie
    // in such a cell without meeting `area`: callers test the exact geometry.
    void visit(const QRectF& area, std::vector<int>& ids) const;

  private:
    static constexpr int kMaxCells = 256;
    struct Cells {
        int left = 0, top = 0, right = -1, bottom = -1; // empty when right < left
        bool apart = false;
    };
    static quint64 key(int cx, int cy) { return (quint64(quint32(cx)) << 32) | quint32(cy); }
    // The cells an area covers; false when it covers too many or is not finite.
    bool cellsOf(const QRectF& area, Cells& cells) const;

    double m_cellSize;
    QHash<quint64, std::vector<int>> m_cells;
    std::vector<Cells> m_filed; // by id
    std::vector<int> m_apart;
    mutable std::vector<quint8> m_met; // by id, between the steps of a visit
};

} // namespace surface
