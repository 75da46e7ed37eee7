#include "platform/ListView.h"

#include "core/Twips.h"

#include "platform/ListRows.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyleOptionViewItem>
#include <stdexcept>

namespace platform {

ListView::ListView(QWidget* parent) : QTableView(parent), m_rows(new ListRows(this))
{
    setModel(m_rows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    connect(columns, &QHeaderView::sectionClicked, this,
            [this](int section) { emit columnClick(section + 1); });
    fitRowHeight();
}

ListView::~ListView() = default;

// Every row is one line of text: the height a single-line item asks for, as a list of rows has.
void ListView::fitRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    verticalHeader()->setDefaultSectionSize(std::max(1, size.height()));
}

void ListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

void ListView::addColumn(int index, const QString& text, float widthTwips)
{
    const int at = qBound(0, index - 1, columnCount());
    m_rows->insertHeader(at, text);
    m_widthsTwips.insert(at, widthTwips);
    setColumnWidth(at, int(std::lround(widthTwips / core::kTwipsPerPixel)));
}

void ListView::clearColumns()
{
    m_rows->clearAll();
    m_widthsTwips.clear();
}

int ListView::columnCount() const { return m_rows->columnCount(); }

QString ListView::columnText(int index) const { return m_rows->headerText(index - 1); }

void ListView::setColumnText(int index, const QString& text)
{
    m_rows->setHeaderText(index - 1, text);
}

float ListView::columnWidthTwips(int index) const
{
    const int i = index - 1;
    const bool unchanged = i < m_widthsTwips.size() &&
                           std::lround(m_widthsTwips[i] / core::kTwipsPerPixel) == columnWidth(i);
    return unchanged ? m_widthsTwips[i] : float(columnWidth(i) * core::kTwipsPerPixel);
}

// Rows below the view's bottom are reached by scrolling down; the view does not widen for them.
int ListView::rowsRoom() const
{
    return std::max(0, height() - 2 * frameWidth() - horizontalHeader()->sizeHint().height());
}

int ListView::rowsInView() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::min(count(), (rowsRoom() + rowHeight - 1) / rowHeight);
}

void ListView::fitColumnsToTexts()
{
    const int rows = rowsInView();
    for (int c = 0; c < columnCount(); ++c) {
        int needed = horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < rows; ++r)
            needed = std::max(needed, sizeHintForIndex(m_rows->index(r, c)).width());
        if (needed > columnWidth(c))
            setColumnWidth(c, needed);
    }
}

int ListView::widthForColumns() const
{
    int width = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    if (count() * verticalHeader()->defaultSectionSize() > rowsRoom())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width;
}

int ListView::add(int index, const QString& text)
{
    const int at = qBound(0, index - 1, count());
    m_rows->insertRow(at, text);
    return at + 1;
}

int ListView::count() const { return m_rows->rowCount(); }

void ListView::checkRow(int row) const
{
    if (row < 1 || row > count())
        throw std::out_of_range("list row out of range");
}

QString ListView::text(int row) const { return subItem(row, 0); }

QString ListView::subItem(int row, int k) const
{
    checkRow(row);
    return m_rows->cell(row - 1, k);
}

void ListView::setSubItem(int row, int k, const QString& text)
{
    checkRow(row);
    if (k >= 0)
        m_rows->setCell(row - 1, k, text);
}

void ListView::remove(int row)
{
    checkRow(row);
    m_rows->removeRow(row - 1);
}

void ListView::clearRows() { m_rows->clearRows(); }

int ListView::findItem(const QString& text) const { return m_rows->findFirst(text) + 1; }

int ListView::hitTest(QPoint viewportPos) const
{
    const QModelIndex at = indexAt(viewportPos);
    return at.isValid() ? at.row() + 1 : 0;
}

void ListView::select(int row)
{
    checkRow(row);
    const QModelIndex first = m_rows->index(row - 1, 0);
    setCurrentIndex(first);
    selectionModel()->select(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int ListView::selectedIndex() const
{
    const QItemSelection selected = selectionModel()->selection();
    return selected.isEmpty() ? 0 : selected.first().top() + 1;
}

void ListView::refresh() { viewport()->update(); }

QModelIndex ListView::topLevelItem(int index) const { return m_rows->index(index, 0); }

void ListView::setSorted(bool sorted)
{
    if (!sorted)
        return;
    m_rows->sortBy(m_sortKey, m_sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool ListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool handled = QTableView::viewportEvent(event);
        emit mouseDown(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
        return handled;
    }
    return QTableView::viewportEvent(event);
}

} // namespace platform
