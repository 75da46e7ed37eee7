#include "common/TestSupport.h"
#include "platform/ListView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using platform::ListView;

// Rows as a long record keeps them: found, selected and hit after removals, sorts and scrolling.
class tst_ListRows : public QObject {
    Q_OBJECT
  private slots:
    void findsRowsAfterRemovalsAndSorting();
    void selectionFollowsItsRowThroughASort();
    void unsetSubItemsSortAsEmpty_data();
    void unsetSubItemsSortAsEmpty();
    void hitsTheRowShownAfterScrollingToTheEnd();
};

namespace {

void fill(ListView& list, int rows)
{
    if (list.columnCount() == 0) {
        list.addColumn(1, QStringLiteral("No."), 600);
        list.addColumn(2, QStringLiteral("size"), 1800);
    }
    for (int n = 1; n <= rows; ++n)
        list.setSubItem(list.add(list.count() + 1, QString::number(n)), 1,
                        QStringLiteral("%1.00").arg(n % 7));
}

QStringList firstTexts(const ListView& list)
{
    QStringList texts;
    for (int row = 1; row <= list.count(); ++row)
        texts << list.text(row);
    return texts;
}

} // namespace

void tst_ListRows::findsRowsAfterRemovalsAndSorting()
{
    ListView list;
    fill(list, 50);
    for (int row : {40, 10, 1})
        list.remove(row);
    QCOMPARE(list.count(), 47);
    QCOMPARE(list.findItem(QStringLiteral("1")), 0);
    QCOMPARE(list.findItem(QStringLiteral("2")), 1);
    QCOMPARE(list.findItem(QStringLiteral("50")), 47);
    QCOMPARE(list.findItem(QStringLiteral("40")), 0);
    QCOMPARE(list.findItem(QStringLiteral("41")), 38);

    list.setSubItem(5, 0, QStringLiteral("x"));
    QCOMPARE(list.findItem(QStringLiteral("x")), 5);
    QCOMPARE(list.findItem(QStringLiteral("6")), 0);

    list.setSortKey(0);
    list.setSortOrder(1);
    list.setSorted(true);
    const QStringList texts = firstTexts(list);
    for (int row = 1; row <= list.count(); ++row)
        QCOMPARE(list.findItem(texts[row - 1]), row);
    QCOMPARE(texts.first(), QStringLiteral("x"));

    // The first of equal texts is the one found, as a walk from the top finds it.
    list.add(1, QStringLiteral("9"));
    QCOMPARE(list.findItem(QStringLiteral("9")), 1);
    list.remove(1);
    QCOMPARE(list.findItem(QStringLiteral("9")), texts.indexOf(QStringLiteral("9")) + 1);
}

void tst_ListRows::selectionFollowsItsRowThroughASort()
{
    ListView list;
    fill(list, 12);
    list.select(3); // "3"
    list.setSortKey(0);
    list.setSortOrder(0);
    list.setSorted(true); // 1, 10, 11, 12, 2, 3, ...
    QCOMPARE(list.selectedIndex(), 6);
    QCOMPARE(list.text(list.selectedIndex()), QStringLiteral("3"));
    list.remove(1);
    QCOMPARE(list.text(list.selectedIndex()), QStringLiteral("3"));
}

void tst_ListRows::unsetSubItemsSortAsEmpty_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("firstColumn");
    QTest::newRow("ascending") << 0 << QStringList{"a", "b", "c"};
    QTest::newRow("descending") << 1 << QStringList{"c", "a", "b"};
}

void tst_ListRows::unsetSubItemsSortAsEmpty()
{
    QFETCH(int, order);
    QFETCH(QStringList, firstColumn);
    ListView list;
    list.addColumn(1, QStringLiteral("a"), 600);
    list.addColumn(2, QStringLiteral("b"), 600);
    list.add(1, QStringLiteral("a")); // no sub-item
    list.setSubItem(list.add(2, QStringLiteral("b")), 1, QString(""));
    list.setSubItem(list.add(3, QStringLiteral("c")), 1, QStringLiteral("1"));
    list.setSortKey(1);
    list.setSortOrder(order);
    list.setSorted(true);
    QCOMPARE(firstTexts(list), firstColumn);
    QCOMPARE(list.subItem(list.findItem(QStringLiteral("a")), 1), QString());
}

void tst_ListRows::hitsTheRowShownAfterScrollingToTheEnd()
{
    ListView list;
    list.resize(220, 300);
    fill(list, 3000);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int lastRowTop = list.visualItemRect(list.topLevelItem(2999)).top();
    QVERIFY(lastRowTop > 0 && lastRowTop < list.viewport()->height());
    QCOMPARE(list.hitTest(QPoint(10, lastRowTop + 2)), 3000);
    const QRect row = list.visualItemRect(list.topLevelItem(2999));
    QVERIFY2(row.height() < 2 * list.fontMetrics().height(),
             qPrintable(QStringLiteral("rows %1 px high").arg(row.height())));
    QCOMPARE(list.hitTest(QPoint(list.header()->length() + 5, lastRowTop + 2)), 0);
}

QTEST_MAIN(tst_ListRows)
#include "tst_listrows.moc"
