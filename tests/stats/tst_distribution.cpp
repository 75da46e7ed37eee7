#include "core/NumberText.h"
#include "stats/Distribution.h"

#include <QTest>

using NumberText::general;

class tst_Distribution : public QObject {
    Q_OBJECT
  private slots:
    void workedExample();
    void roundingArtefactsInBounds();
    void tenEqualSizes();
    void wholeMaximumLeavesLastGroupEmpty();
    void everyValueFallsInExactlyOneGroup_data();
    void everyValueFallsInExactlyOneGroup();
};

namespace {
QList<int> counts(const Distribution& d)
{
    QList<int> c;
    for (int i = 1; i <= 10; ++i)
        c << d.intGroupNum[i];
    return c;
}
} // namespace

void tst_Distribution::workedExample()
{
    const Distribution d = computeDistribution(
        {"2.50", "3.00", "3.20", "3.50", "4.00", "4.40", "4.80", "5.00", "5.50", "6.20"});
    QCOMPARE(d.intPartCount, qint16(10));
    QCOMPARE(d.countText, QStringLiteral("10"));
    QCOMPARE(d.meanText, QStringLiteral("4.21"));
    QCOMPARE(d.maxText, QStringLiteral("6.20"));
    QCOMPARE(d.minText, QStringLiteral("2.50"));
    QCOMPARE(d.sngUpper, 7.0f);
    QCOMPARE(d.sngLower, 2.0f);
    QCOMPARE(d.sngStep, 0.5f);
    QCOMPARE(d.stepText, QStringLiteral("0.50"));
    QCOMPARE(counts(d), (QList<int>{0, 1, 2, 1, 2, 1, 1, 1, 1, 0}));
    QCOMPARE(d.intTotal, qint16(10));
    QCOMPARE(d.sngGroupFreq[3], 0.2f);
    QCOMPARE(d.tableRow(1), (QStringList{"2-2.5", "2.25", "0", "0.00%"}));
    QCOMPARE(d.tableRow(2), (QStringList{"2.5-3", "2.75", "1", "10.00%"}));
    QCOMPARE(d.tableRow(3), (QStringList{"3-3.5", "3.25", "2", "20.00%"}));
    QCOMPARE(d.tableRow(10), (QStringList{"6.5-7", "6.75", "0", "0.00%"}));
}

void tst_Distribution::roundingArtefactsInBounds()
{
    const Distribution d = computeDistribution(
        {"0.50", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00", "8.50"});
    QCOMPARE(d.sngLower, 0.0f);
    QCOMPARE(d.sngUpper, 9.0f);
    QCOMPARE(d.sngStep, 0.899999976f);
    QStringList bounds;
    for (int i = 1; i <= 9; ++i)
        bounds << general(d.upper(i));
    QCOMPARE(bounds,
             (QStringList{"0.9", "1.8", "2.7", "3.6", "4.5", "5.4", "6.3", "7.2", "8.099999"}));
    QCOMPARE(d.upper(10), 9.0f);
    // Neighbouring groups share their bound exactly.
    for (int i = 1; i < 10; ++i)
        QCOMPARE(d.upper(i), d.lower(i + 1));
    QCOMPARE(d.tableRow(10).first(), QStringLiteral("8.099999-9"));
}

void tst_Distribution::tenEqualSizes()
{
    const QStringList sizes(10, QStringLiteral("3.00"));
    const Distribution d = computeDistribution(sizes);
    QCOMPARE(d.meanText, QStringLiteral("3.00"));
    QCOMPARE(d.maxText, QStringLiteral("3.00"));
    QCOMPARE(d.minText, QStringLiteral("3.00"));
    QCOMPARE(d.sngLower, 3.0f);
    QCOMPARE(d.sngUpper, 4.0f);
    QCOMPARE(d.stepText, QStringLiteral("0.10"));
    QCOMPARE(counts(d), (QList<int>{10, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(d.sngGroupFreq[1], 1.0f);
    QCOMPARE(d.tableRow(1).last(), QStringLiteral("100.00%"));
}

void tst_Distribution::wholeMaximumLeavesLastGroupEmpty()
{
    const Distribution d = computeDistribution(
        {"2.00", "2.00", "3.00", "3.00", "4.00", "4.00", "5.00", "6.00", "7.00", "7.00"});
    QCOMPARE(d.sngUpper, 8.0f);
    QCOMPARE(d.sngStep, 0.6f);
    QCOMPARE(d.intGroupNum[9], qint16(2)); // 6.8 to 7.4
    QCOMPARE(d.intGroupNum[10], qint16(0));
}

void tst_Distribution::everyValueFallsInExactlyOneGroup_data()
{
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<float>("lower");
    QTest::newRow("zero size") << QStringList{"0.00", "0.10", "0.20", "0.30", "0.40",
                                              "0.50", "0.60", "0.70", "0.80", "0.99"}
                               << 0.0f;
    QStringList wide;
    for (int i = 0; i < 40; ++i)
        wide << NumberText::fixed2(0.37 + i * 123.456);
    QTest::newRow("wide spread") << wide << 0.0f;
    QStringList bounds;
    for (int i = 0; i < 11; ++i)
        bounds << NumberText::fixed2(10 + i * 0.3);
    QTest::newRow("values on bounds") << bounds << 10.0f;
}

void tst_Distribution::everyValueFallsInExactlyOneGroup()
{
    QFETCH(QStringList, sizes);
    QFETCH(float, lower);
    const Distribution d = computeDistribution(sizes);
    QCOMPARE(d.sngLower, lower);
    QCOMPARE(int(d.intTotal), sizes.size());
    double sum = 0;
    for (int i = 1; i <= 10; ++i)
        sum += d.sngGroupFreq[i];
    QVERIFY(qAbs(sum - 1.0) < 1e-5);
}

QTEST_APPLESS_MAIN(tst_Distribution)
#include "tst_distribution.moc"
