#include "stats/Distribution.h"
#include "stats/TextReport.h"

#include <QTest>

class tst_TextReport : public QObject {
    Q_OBJECT
  private slots:
    void workedExampleByteForByte();
    void lineCountAndTrailingTabs_data();
    void lineCountAndTrailingTabs();
};

namespace {

TextReportInput inputFor(const QStringList& sizes, const QString& unit)
{
    const Distribution d = computeDistribution(sizes);
    TextReportInput in;
    in.unit = unit;
    in.countText = d.countText;
    in.maxText = d.maxText;
    in.minText = d.minText;
    in.meanText = d.meanText;
    for (int k = 0; k < sizes.size(); ++k)
        in.particles << QStringList{QString::number(k + 1), sizes[k]};
    for (int i = 1; i <= 10; ++i)
        in.groups << d.tableRow(i);
    return in;
}

} // namespace

void tst_TextReport::workedExampleByteForByte()
{
    const QByteArray expected = "*******************Pellisk 1.2.5*******************\r\n"
                                "********************************************************\r\n"
                                "==================Basic report==================\r\n"
                                "Total\t10\r\n"
                                "Max./nm\t6.20\r\n"
                                "Min./nm\t2.50\r\n"
                                "Mean/nm\t4.21\r\n"
                                "No.\tParticle size/nm\r\n"
                                "1\t2.50\t\r\n"
                                "2\t3.00\t\r\n"
                                "3\t3.20\t\r\n"
                                "4\t3.50\t\r\n"
                                "5\t4.00\t\r\n"
                                "6\t4.40\t\r\n"
                                "7\t4.80\t\r\n"
                                "8\t5.00\t\r\n"
                                "9\t5.50\t\r\n"
                                "10\t6.20\t\r\n"
                                "===============Statistical report===============\r\n"
                                "Distr./nm\tMean/nm\tAmount\tFreq.\r\n"
                                "2-2.5\t2.25\t0\t0.00%\r\n"
                                "2.5-3\t2.75\t1\t10.00%\r\n"
                                "3-3.5\t3.25\t2\t20.00%\r\n"
                                "3.5-4\t3.75\t1\t10.00%\r\n"
                                "4-4.5\t4.25\t2\t20.00%\r\n"
                                "4.5-5\t4.75\t1\t10.00%\r\n"
                                "5-5.5\t5.25\t1\t10.00%\r\n"
                                "5.5-6\t5.75\t1\t10.00%\r\n"
                                "6-6.5\t6.25\t1\t10.00%\r\n"
                                "6.5-7\t6.75\t0\t0.00%\r\n"
                                "********************************************************\r\n" +
                                creditLine().toLatin1() + "\r\n";
    const QString report = buildTextReport(
        inputFor({"2.50", "3.00", "3.20", "3.50", "4.00", "4.40", "4.80", "5.00", "5.50", "6.20"},
                 QStringLiteral("nm")));
    QCOMPARE(report, QString::fromLatin1(expected));
    QCOMPARE(report.count("\r\n"), 32);
}

void tst_TextReport::lineCountAndTrailingTabs_data()
{
    QTest::addColumn<int>("particles");
    QTest::newRow("10") << 10;
    QTest::newRow("57") << 57;
}

void tst_TextReport::lineCountAndTrailingTabs()
{
    QFETCH(int, particles);
    QStringList sizes;
    for (int i = 0; i < particles; ++i)
        sizes << QString::number(1 + i * 0.25, 'f', 2);
    const QByteArray report = buildTextReport(inputFor(sizes, QStringLiteral("mm"))).toUtf8();
    QVERIFY(report.endsWith("\r\n"));
    const QList<QByteArray> lines = report.chopped(1).split('\n');
    QCOMPARE(lines.size(), 22 + particles);
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i].endsWith('\r'), "every line ends with CR LF");
        const bool particleLine = i >= 8 && i < 8 + particles;
        QCOMPARE(lines[i].chopped(1).endsWith('\t'), particleLine);
    }
    QCOMPARE(lines[4], QByteArray("Max./mm\t") + lines[4].mid(8));
    QCOMPARE(lines[9 + particles], QByteArray("Distr./mm\tMean/mm\tAmount\tFreq.\r"));
    QCOMPARE(lines.last().size(), 57); // 56 characters and the CR
    for (const char c : report)
        QVERIFY(uchar(c) < 128);
}

QTEST_APPLESS_MAIN(tst_TextReport)
#include "tst_textreport.moc"
