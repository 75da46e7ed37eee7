#pragma once

#include <QAbstractTableModel>
#include <QMultiHash>
#include <QStringList>
#include <memory>
#include <vector>

namespace platform {

// The rows of a ListView as a flat table model. Rows are 0-based here, as Qt counts. A row's
// texts are kept by column; a text never set reads as no data and sorts as an empty text. Rows
// are found by their first text through a hash, so finding one does not walk the list.
class ListRows : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit ListRows(QObject* parent = nullptr);
    ~ListRows() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void insertHeader(int at, const QString& text);
    QString headerText(int column) const { return m_headers.value(column); }
    void setHeaderText(int column, const QString& text);
    void clearAll();

    void insertRow(int at, const QString& text);
    QString cell(int row, int column) const
    {
        return m_rows[std::size_t(row)]->cells.value(column);
    }
    void setCell(int row, int column, const QString& text);
    void removeRow(int row);
    void clearRows();
    int findFirst(const QString& text) const; // -1 when none
    void sortBy(int column, Qt::SortOrder order);

  private:
    struct Row {
        QStringList cells;
        mutable std::size_t at = 0; // where it last stood; rows move up when one above goes
    };
    std::size_t rowOf(const Row* row) const;

    QStringList m_headers;
    std::vector<std::unique_ptr<Row>> m_rows;
    QMultiHash<QString, const Row*> m_byFirstText;
};

} // namespace platform
