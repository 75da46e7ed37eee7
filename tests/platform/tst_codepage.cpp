#include "platform/CodePage.h"
#include "stats/Distribution.h"
#include "stats/TextReport.h"

#include <QTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

// The text export is written in the system's code page: the ANSI code page on Windows (936 on
// the Chinese systems the program is made for), the locale's UTF-8 elsewhere.
class tst_CodePage : public QObject {
    Q_OBJECT
  private slots:
    void reportKeepsItsAsciiBytes_data();
    void reportKeepsItsAsciiBytes();
    void chineseInTheSystemCodePage();
};

void tst_CodePage::reportKeepsItsAsciiBytes_data()
{
    QTest::addColumn<QString>("unit");
    QTest::newRow("nm") << "nm";
    QTest::newRow("um") << "um";
    QTest::newRow("mm") << "mm";
}

void tst_CodePage::reportKeepsItsAsciiBytes()
{
    QFETCH(QString, unit);
    const QStringList sizes{"2.50", "3.00", "3.20", "3.50", "4.00",
                            "4.40", "4.80", "5.00", "5.50", "6.20"};
    const Distribution d = computeDistribution(sizes);
    TextReportInput in{unit, d.countText, d.maxText, d.minText, d.meanText, {}, {}};
    for (int k = 0; k < sizes.size(); ++k)
        in.particles << QStringList{QString::number(k + 1), sizes[k]};
    for (int i = 1; i <= Distribution::kGroups; ++i)
        in.groups << d.tableRow(i);
    const QString text = buildTextReport(in);

    const QByteArray bytes = platform::toSystemCodePage(text);
    QCOMPARE(bytes, text.toLatin1()); // one byte a character, the same in every code page
    for (const char c : bytes)
        QVERIFY(uchar(c) < 128);
    QCOMPARE(bytes.count("\r\n"), 32);
}

void tst_CodePage::chineseInTheSystemCodePage()
{
    const QString text = QStringLiteral("粒径 1.2");
#ifdef Q_OS_WIN
    switch (GetACP()) {
    case 936: // GBK, a Chinese system
        QCOMPARE(platform::toSystemCodePage(text), QByteArray("\xc1\xa3\xbe\xb6 1.2"));
        break;
    case 1252: // a Western system has no Chinese characters
        QCOMPARE(platform::toSystemCodePage(text), QByteArray("?? 1.2"));
        break;
    default:
        QFAIL(qPrintable(QStringLiteral("no case for code page %1").arg(GetACP())));
    }
#else
    QCOMPARE(platform::toSystemCodePage(text), text.toUtf8());
#endif
}

QTEST_APPLESS_MAIN(tst_CodePage)
#include "tst_codepage.moc"
