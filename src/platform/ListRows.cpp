#include "platform/ListRows.h"

#include <algorithm>

namespace platform {

ListRows::ListRows(QObject* parent) : QAbstractTableModel(parent) {}

ListRows::~ListRows() = default;

int ListRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ListRows::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const QString text = cell(index.row(), index.column());
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant ListRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_headers.value(section);
}

Qt::ItemFlags ListRows::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

void ListRows::insertHeader(int at, const QString& text)
{
    // Only the header moves: the rows keep their texts by column, as a tree of items does.
    beginInsertColumns(QModelIndex(), at, at);
    m_headers.insert(at, text);
    endInsertColumns();
}

void ListRows::setHeaderText(int column, const QString& text)
{
    if (column < 0 || column >= m_headers.size())
        return;
    m_headers[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListRows::clearAll()
{
    beginResetModel();
    m_rows.clear();
    m_byFirstText.clear();
    m_headers.clear();
    endResetModel();
}

void ListRows::insertRow(int at, const QString& text)
{
    auto row = std::make_unique<Row>();
    row->cells << text;
    row->at = std::size_t(at);
    m_byFirstText.insert(text, row.get());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    endInsertRows();
}

void ListRows::setCell(int row, int column, const QString& text)
{
    Row& r = *m_rows[std::size_t(row)];
    if (column == 0) {
        m_byFirstText.remove(r.cells.value(0), &r);
        m_byFirstText.insert(text, &r);
    }
    if (r.cells.size() <= column)
        r.cells.resize(column + 1);
    r.cells[column] = text;
    if (column < columnCount()) {
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

void ListRows::removeRow(int row)
{
    const auto at = m_rows.begin() + row;
    m_byFirstText.remove((*at)->cells.value(0), at->get());
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(at);
    endRemoveRows();
}

void ListRows::clearRows()
{
    beginResetModel();
    m_rows.clear();
    m_byFirstText.clear();
    endResetModel();
}

std::size_t ListRows::rowOf(const Row* row) const
{
    // Rows only move up when one above is removed, so look from where it was, upwards first.
    const std::size_t from = std::min(row->at, m_rows.size() - 1);
    for (std::size_t i = from + 1; i-- > 0;)
        if (m_rows[i].get() == row)
            return row->at = i;
    for (std::size_t i = from + 1; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return row->at = i;
    return m_rows.size();
}

int ListRows::findFirst(const QString& text) const
{
    std::size_t first = m_rows.size();
    for (auto it = m_byFirstText.constFind(text); it != m_byFirstText.cend() && it.key() == text;
         ++it)
        first = std::min(first, rowOf(it.value()));
    return first < m_rows.size() ? int(first) : -1;
}

void ListRows::sortBy(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const Row*> held;
    for (const QModelIndex& i : before)
        held.push_back(m_rows[std::size_t(i.row())].get());
    std::stable_sort(m_rows.begin(), m_rows.end(), [column, order](const auto& a, const auto& b) {
        const QString x = a->cells.value(column), y = b->cells.value(column);
        // A text never set sorts as an empty one, as in a tree of items.
        return order == Qt::AscendingOrder ? x.compare(y) < 0 : y.compare(x) < 0;
    });
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->at = i;
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after << index(int(held[std::size_t(i)]->at), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace platform
