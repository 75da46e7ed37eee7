#pragma once

#include <QTableView>

namespace platform {

class ListRows;

// A table of rows under column headers, addressed the way the windows speak of it: columns and
// rows are 1-based, a row's first column is its text and the others its sub-items. Rows are
// never edited in place, and sorting compares the texts as text (10 before 9).
//
// Built on a table view over rows of our own: appending, removing or finding a row costs the
// same with 30,000 rows as with ten, where a tree view lays out every row again on each append.
class ListView : public QTableView {
    Q_OBJECT
  public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    // Columns
    void addColumn(int index, const QString& text, float widthTwips);
    void clearColumns();
    int columnCount() const;
    QString columnText(int index) const;
    void setColumnText(int index, const QString& text);
    float columnWidthTwips(int index) const;
    // Widens every column whose header or cells in view would be cut in the current font; a
    // column never narrows below the width it was given.
    void fitColumnsToTexts();
    // The width that shows every column whole, frame and vertical scroll bar included.
    int widthForColumns() const;

    // Rows
    int add(int index, const QString& text); // Count + 1 appends; returns the row's index
    int count() const;
    QString text(int row) const;
    QString subItem(int row, int k) const;
    void setSubItem(int row, int k, const QString& text);
    void remove(int row);
    void clearRows();
    int findItem(const QString& text) const; // 0 when none
    int hitTest(QPoint viewportPos) const;   // 0 when no row is under the point
    void select(int row);
    int selectedIndex() const; // 0 when none
    void refresh();

    // Sorting
    void setSortKey(int key) { m_sortKey = key; }
    int sortKey() const { return m_sortKey; }
    void setSortOrder(int order) { m_sortOrder = order; }
    int sortOrder() const { return m_sortOrder; }
    void setSorted(bool sorted);

    // The names a tree of rows gives these, for code that finds a row on the screen.
    QHeaderView* header() const { return horizontalHeader(); }
    QModelIndex topLevelItem(int index) const; // 0-based, as Qt counts
    QRect visualItemRect(const QModelIndex& item) const { return visualRect(item); }

  signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void columnClick(int index);

  protected:
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void checkRow(int row) const;
    int rowsRoom() const; // pixels under the header
    int rowsInView() const;
    void fitRowHeight();
    ListRows* m_rows;
    QList<float> m_widthsTwips; // as set: pixels would round 800 twips to 795
    int m_sortKey = 0;
    int m_sortOrder = 0;
};

} // namespace platform
