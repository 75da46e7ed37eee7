#include "surface/MarkerIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace surface {

namespace {

void eraseOne(std::vector<int>& ids, int id)
{
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end())
        return;
    *at = ids.back();
    ids.pop_back();
}

} // namespace

bool MarkerIndex::cellsOf(const QRectF& area, Cells& cells) const
{
    const double left = std::floor(area.left() / m_cellSize);
    const double top = std::floor(area.top() / m_cellSize);
    const double right = std::floor(area.right() / m_cellSize);
    const double bottom = std::floor(area.bottom() / m_cellSize);
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom) || (right - left + 1) * (bottom - top + 1) > kMaxCells)
        return false;
    cells = Cells{int(left), int(top), int(right), int(bottom), false};
    return true;
}

void MarkerIndex::place(int id, const QRectF& area)
{
    remove(id);
    if (std::size_t(id) >= m_filed.size())
        m_filed.resize(std::size_t(id) + 1);
    Cells& cells = m_filed[std::size_t(id)];
    if (!cellsOf(area.normalized(), cells)) {
        placeApart(id);
        return;
    }
    for (int cx = cells.left; cx <= cells.right; ++cx)
        for (int cy = cells.top; cy <= cells.bottom; ++cy)
            m_cells[key(cx, cy)].push_back(id);
}

void MarkerIndex::placeApart(int id)
{
    remove(id);
    if (std::size_t(id) >= m_filed.size())
        m_filed.resize(std::size_t(id) + 1);
    m_filed[std::size_t(id)] = Cells{0, 0, -1, -1, true};
    m_apart.push_back(id);
}

void MarkerIndex::remove(int id)
{
    if (id < 0 || std::size_t(id) >= m_filed.size())
        return;
    Cells& cells = m_filed[std::size_t(id)];
    if (cells.apart)
        eraseOne(m_apart, id);
    for (int cx = cells.left; cx <= cells.right; ++cx)
        for (int cy = cells.top; cy <= cells.bottom; ++cy) {
            const auto cell = m_cells.find(key(cx, cy));
            if (cell == m_cells.end())
                continue;
            eraseOne(*cell, id);
            if (cell->empty())
                m_cells.erase(cell);
        }
    cells = Cells{};
}

void MarkerIndex::clear()
{
    m_cells.clear();
    m_filed.clear();
    m_apart.clear();
}

void MarkerIndex::visit(const QRectF& area, std::vector<int>& ids) const
{
    ids.assign(m_apart.begin(), m_apart.end());
    const QRectF a = area.normalized();
    const double left = std::floor(a.left() / m_cellSize);
    const double top = std::floor(a.top() / m_cellSize);
    const double right = std::floor(a.right() / m_cellSize);
    const double bottom = std::floor(a.bottom() / m_cellSize);
    if (!(left <= right && top <= bottom)) // empty or not a number
        return;
    const double walk = (right - left + 1) * (bottom - top + 1);
    if (walk > double(m_cells.size()) + 64.0 || walk * 16 > double(m_filed.size())) {
        // Many cells to walk: testing each marker's cells against the area costs less than
        // looking them up.
        for (int id = 0; id < int(m_filed.size()); ++id) {
            const Cells& c = m_filed[std::size_t(id)];
            if (!c.apart && c.right >= c.left && c.right >= left && c.left <= right &&
                c.bottom >= top && c.top <= bottom)
                ids.push_back(id);
        }
        if (!m_apart.empty())
            std::sort(ids.begin(), ids.end());
        return;
    }
    // Each marker once, by a mark per id: a marker may lie in several of the cells.
    m_met.resize(m_filed.size());
    for (int id : ids)
        m_met[std::size_t(id)] = 1;
    for (int cx = int(left); cx <= int(right); ++cx)
        for (int cy = int(top); cy <= int(bottom); ++cy) {
            const auto cell = m_cells.constFind(key(cx, cy));
            if (cell == m_cells.cend())
                continue;
            for (int id : *cell)
                if (!std::exchange(m_met[std::size_t(id)], quint8(1)))
                    ids.push_back(id);
        }
    if (ids.size() * 16 < m_met.size()) {
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            m_met[std::size_t(id)] = 0;
        return;
    }
    // Meeting many: reading the marks in order is cheaper than sorting.
    ids.clear();
    for (std::size_t id = 0; id < m_met.size(); ++id)
        if (std::exchange(m_met[id], quint8(0)))
            ids.push_back(int(id));
}

} // namespace surface
