#include "platform/ListView.h"

#include "platform/PictureSurface.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <stdexcept>

namespace platform {

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setSortingEnabled(false);
    setColumnCount(0);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit columnClick(section + 1); });
}

void ListView::addColumn(int index, const QString& text, float widthTwips)
{
    const int n = columnCount();
    QStringList labels;
    for (int i = 0; i < n; ++i)
        labels << headerItem()->text(i);
    const int at = qBound(0, index - 1, n);
    labels.insert(at, text);
    QList<int> widths;
    for (int i = 0; i < n; ++i)
        widths << columnWidth(i);
    widths.insert(at, int(std::lround(widthTwips / kTwipsPerPixel)));
    m_widthsTwips.insert(at, widthTwips);
    setColumnCount(n + 1);
    setHeaderLabels(labels);
    for (int i = 0; i <= n; ++i)
        setColumnWidth(i, widths[i]);
}

void ListView::clearColumns()
{
    clear();
    setColumnCount(0);
    m_widthsTwips.clear();
}

QString ListView::columnText(int index) const { return headerItem()->text(index - 1); }

void ListView::setColumnText(int index, const QString& text)
{
    headerItem()->setText(index - 1, text);
}

float ListView::columnWidthTwips(int index) const
{
    const int i = index - 1;
    const bool unchanged = i < m_widthsTwips.size() &&
                           std::lround(m_widthsTwips[i] / kTwipsPerPixel) == columnWidth(i);
    return unchanged ? m_widthsTwips[i] : float(columnWidth(i) * kTwipsPerPixel);
}

int ListView::add(int index, const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    const int at = qBound(0, index - 1, count());
    insertTopLevelItem(at, item);
    return at + 1;
}

QTreeWidgetItem* ListView::itemAtRow(int row) const
{
    if (row < 1 || row > count())
        throw std::out_of_range("list row out of range");
    return topLevelItem(row - 1);
}

QString ListView::text(int row) const { return itemAtRow(row)->text(0); }

QString ListView::subItem(int row, int k) const { return itemAtRow(row)->text(k); }

void ListView::setSubItem(int row, int k, const QString& text) { itemAtRow(row)->setText(k, text); }

void ListView::remove(int row) { delete itemAtRow(row); }

void ListView::clearRows() { QTreeWidget::clear(); }

int ListView::findItem(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (topLevelItem(i)->text(0) == text)
            return i + 1;
    return 0;
}

int ListView::hitTest(QPoint viewportPos) const
{
    QTreeWidgetItem* item = itemAt(viewportPos);
    return item ? indexOfTopLevelItem(item) + 1 : 0;
}

void ListView::select(int row)
{
    QTreeWidgetItem* item = itemAtRow(row);
    setCurrentItem(item);
    item->setSelected(true);
}

int ListView::selectedIndex() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? 0 : indexOfTopLevelItem(items.first()) + 1;
}

void ListView::refresh() { viewport()->update(); }

void ListView::setSorted(bool sorted)
{
    if (!sorted)
        return;
    // QTreeWidgetItem compares display texts as strings, which is the order wanted here.
    sortItems(m_sortKey, m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool ListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool handled = QTreeWidget::viewportEvent(event);
        emit mouseDown(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
        return handled;
    }
    return QTreeWidget::viewportEvent(event);
}

} // namespace platform
