#include "common/TestSupport.h"
#include "platform/ListView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using platform::ListView;

class tst_ListView : public QObject {
    Q_OBJECT
  private slots:
    void columns();
    void rowsAreOneBased();
    void hitTestBelowLastRowFindsNone();
    void sortsTextsAsText_data();
    void sortsTextsAsText();
    void eventsAndNoEditing();
};

void tst_ListView::columns()
{
    ListView list;
    list.addColumn(1, QStringLiteral("No."), 600);
    list.addColumn(2, QStringLiteral("粒径/"), 1800);
    QCOMPARE(list.columnCount(), 2);
    QCOMPARE(list.columnText(1), QStringLiteral("No."));
    QCOMPARE(list.columnWidthTwips(1), 600.0f);
    QCOMPARE(list.columnWidthTwips(2), 1800.0f);
    list.setColumnText(2, QStringLiteral("Particle size/um"));
    QCOMPARE(list.columnText(2), QStringLiteral("Particle size/um"));
    list.clearColumns();
    QCOMPARE(list.columnCount(), 0);
}

void tst_ListView::rowsAreOneBased()
{
    ListView list;
    list.addColumn(1, QStringLiteral("No."), 600);
    list.addColumn(2, QStringLiteral("size"), 1800);
    for (int i = 1; i <= 3; ++i) {
        const int row = list.add(list.count() + 1, QString::number(i));
        QCOMPARE(row, i);
        list.setSubItem(row, 1, QStringLiteral("%1.00").arg(i));
    }
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.findItem(QStringLiteral("2")), 2);
    QCOMPARE(list.findItem(QStringLiteral("9")), 0);
    list.remove(2);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.text(2), QStringLiteral("3"));
    QCOMPARE(list.subItem(2, 1), QStringLiteral("3.00"));
    list.select(2);
    QCOMPARE(list.selectedIndex(), 2);
    list.clearRows();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.columnCount(), 2);
}

void tst_ListView::hitTestBelowLastRowFindsNone()
{
    ListView list;
    list.resize(200, 300);
    list.addColumn(1, QStringLiteral("No."), 600);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.hitTest(QPoint(10, 5)), 0); // empty list
    list.add(1, QStringLiteral("1"));
    list.add(2, QStringLiteral("2"));
    const QRect second = list.visualItemRect(list.topLevelItem(1));
    QCOMPARE(list.hitTest(second.center()), 2);
    QCOMPARE(list.hitTest(QPoint(10, second.bottom() + 20)), 0);
}

void tst_ListView::sortsTextsAsText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("firstColumn");
    QTest::newRow("ascending by text") << 0 << 0 << QStringList{"10", "2", "9"};
    QTest::newRow("descending by text") << 0 << 1 << QStringList{"9", "2", "10"};
    QTest::newRow("by first sub-item") << 1 << 0 << QStringList{"9", "10", "2"};
}

void tst_ListView::sortsTextsAsText()
{
    QFETCH(int, key);
    QFETCH(int, order);
    QFETCH(QStringList, firstColumn);
    ListView list;
    list.addColumn(1, QStringLiteral("a"), 600);
    list.addColumn(2, QStringLiteral("b"), 600);
    const QStringList texts{"9", "10", "2"};
    const QStringList subs{"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        list.setSubItem(list.add(i + 1, texts[i]), 1, subs[i]);
    list.setSortKey(key);
    list.setSortOrder(order);
    list.setSorted(true);
    QStringList now;
    for (int i = 1; i <= 3; ++i)
        now << list.text(i);
    QCOMPARE(now, firstColumn);
}

void tst_ListView::eventsAndNoEditing()
{
    ListView list;
    list.resize(200, 300);
    list.addColumn(1, QStringLiteral("a"), 600);
    list.addColumn(2, QStringLiteral("b"), 600);
    list.add(1, QStringLiteral("1"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy down(&list, &ListView::mouseDown);
    QSignalSpy column(&list, &ListView::columnClick);
    const QPoint onRow = list.visualItemRect(list.topLevelItem(0)).center();
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, onRow);
    QCOMPARE(down.size(), 1);
    QCOMPARE(down[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(down[0][2].toPoint(), onRow);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QVERIFY(list.findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(list.text(1), QStringLiteral("1"));
    QHeaderView* header = list.header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(column.size(), 1);
    QCOMPARE(column[0][0].toInt(), 2);
}

QTEST_MAIN(tst_ListView)
#include "tst_listview.moc"
