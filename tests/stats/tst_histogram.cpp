#include "stats/Distribution.h"
#include "stats/Histogram.h"

#include <QLineF>
#include <QTest>

namespace {

// Records the drawing as text; text is 0.1 units a character wide and 4 units high (negative,
// as on an upward scale).
class RecordingCanvas : public HistogramCanvas {
  public:
    QStringList ops;
    QList<QLineF> redLines, blackLines;
    qint32 color = -1;
    QPointF current;

    void setScale(float x1, float y1, float x2, float y2) override
    {
        ops << QStringLiteral("scale %1 %2 %3 %4").arg(x1).arg(y1).arg(x2).arg(y2);
    }
    void setForeColor(qint32 c) override { color = c; }
    void line(float x1, float y1, float x2, float y2) override
    {
        (color == 0x0000FF ? redLines : blackLines) << QLineF(x1, y1, x2, y2);
    }
    void setCurrentPosition(float x, float y) override { current = QPointF(x, y); }
    void print(const QString& text) override
    {
        ops << QStringLiteral("print '%1' at %2 %3").arg(text).arg(current.x()).arg(current.y());
    }
    void printNumber(float v) override
    {
        ops << QStringLiteral("number %1 at %2 %3").arg(v).arg(current.x()).arg(current.y());
    }
    float textWidth(const QString& text) const override { return 0.1f * float(text.size()); }
    float textHeight(const QString&) const override { return -4.0f; }
};

} // namespace

class tst_Histogram : public QObject {
    Q_OBJECT
  private slots:
    void workedExample();
    void surfaceGrowsUntilNoTextIsCut_data();
    void surfaceGrowsUntilNoTextIsCut();
};

void tst_Histogram::workedExample()
{
    const Distribution d = computeDistribution(
        {"2.50", "3.00", "3.20", "3.50", "4.00", "4.40", "4.80", "5.00", "5.50", "6.20"});
    RecordingCanvas c;
    drawHistogram(c, d, QStringLiteral("um"));

    QCOMPARE(c.ops.first(), QStringLiteral("scale 0.5 110 8 -20"));

    // Bars: three red lines a group; groups 3 and 5 stand 20 high, from x = 2 to x = 7.
    QCOMPARE(c.redLines.size(), 30);
    QCOMPARE(c.redLines[6], QLineF(3, 20, 3.5, 20));
    QCOMPARE(c.redLines[12], QLineF(4, 20, 4.5, 20));
    QCOMPARE(c.redLines[13], QLineF(4, 0, 4, 20));
    QCOMPARE(c.redLines.first().x1(), 2.0);
    QCOMPARE(c.redLines.last().x1(), 7.0);

    // Frame from 1.5 to 7.5, then eleven ticks to 1.375, then the axis-end ticks.
    QCOMPARE(c.blackLines.mid(0, 4),
             (QList<QLineF>{QLineF(1.5, 0, 1.5, 100), QLineF(1.5, 0, 7.5, 0),
                            QLineF(7.5, 0, 7.5, 100), QLineF(1.5, 100, 7.5, 100)}));
    QCOMPARE(c.blackLines[4], QLineF(1.5, 0, 1.375, 0));
    QCOMPARE(c.blackLines[14], QLineF(1.5, 100, 1.375, 100));
    QCOMPARE(c.blackLines[15], QLineF(2, 0, 2, -2.5));
    QCOMPARE(c.blackLines[16], QLineF(7, 0, 7, -2.5));

    // Percent labels end at the frame and are centred on their tick; values hang from y = -3;
    // unit label and caption are centred on 4.5.
    QVERIFY(c.ops.contains(QStringLiteral("print '0% ' at 1.2 2")));
    QVERIFY(c.ops.contains(QStringLiteral("print '100% ' at 1 102")));
    QVERIFY(c.ops.contains(QStringLiteral("number 2 at 1.9 -3")));
    QVERIFY(c.ops.contains(QStringLiteral("number 7 at 6.9 -3")));
    QVERIFY(c.ops.contains(QStringLiteral("print '/um' at 4.35 -3")));
    QVERIFY(c.ops.contains(QStringLiteral("print 'Pellisk 1.2.5' at 3.85 -12")));
}

void tst_Histogram::surfaceGrowsUntilNoTextIsCut_data()
{
    // A font whose characters are all `advance` pixels wide. The widest need is the percent
    // label "100% ", which ends at the frame two of fifteen group widths from the left edge
    // (7.5 label widths); the tallest is the caption, which hangs from -12 on a scale that
    // ends at -20 of 130 units (16.25 line heights).
    QTest::addColumn<int>("advance");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<QSize>("size");
    QTest::newRow("the design fits") << 7 << 14 << QSize(265, 249);
    QTest::newRow("wider percent labels") << 8 << 14 << QSize(300, 249);
    QTest::newRow("taller lines") << 7 << 16 << QSize(265, 260);
    QTest::newRow("both") << 10 << 20 << QSize(375, 325);
}

void tst_Histogram::surfaceGrowsUntilNoTextIsCut()
{
    QFETCH(int, advance);
    QFETCH(int, lineHeight);
    QFETCH(QSize, size);
    const Distribution d = computeDistribution(
        {"2.50", "3.00", "3.20", "3.50", "4.00", "4.40", "4.80", "5.00", "5.50", "6.20"});
    const TextAdvance width = [advance](const QString& text) { return advance * int(text.size()); };
    QCOMPARE(histogramSizeToFit(QSize(265, 249), d, QStringLiteral("um"), width, lineHeight), size);
}

QTEST_APPLESS_MAIN(tst_Histogram)
#include "tst_histogram.moc"
