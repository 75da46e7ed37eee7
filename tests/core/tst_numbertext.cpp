/*
 * Pins how numbers turn into text and back. general() gives up to seven significant digits, while
 * fixed2(), percent2() and twoDigits() round to a fixed form, and numericPrefixValue() reads a
 * number from the start of a text. The rows sit mainly where rounding, signs and magnitudes could
 * go either way, so a change of formatting routine shows up here first.
 */
#include "core/NumberText.h"

#include <QTest>

class tst_NumberText : public QObject {
    Q_OBJECT
  private slots:
    void general_data();
    void general();
    void fixed2_data();
    void fixed2();
    void percent2_data();
    void percent2();
    void twoDigits_data();
    void twoDigits();
    void numericPrefixValue_data();
    void numericPrefixValue();
};

void tst_NumberText::general_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    // Seven significant digits decide both rows: 8.09999943 keeps its artefact as 8.099999, while
    // 0.899999976 rounds to 0.9000000 and loses the trailing zeros.
    QTest::newRow("artefact of 8.1") << 8.09999943f << "8.099999";
    QTest::newRow("artefact of 0.9") << 0.899999976f << "0.9";
    QTest::newRow("half") << 2.5f << "2.5";
    QTest::newRow("whole") << 3.0f << "3";
    QTest::newRow("leading zero") << 0.25f << "0.25";
    QTest::newRow("sum 42.1") << 42.10000229f << "42.1";
    QTest::newRow("seven digits") << 33.333332f << "33.33333";
    QTest::newRow("zero") << 0.0f << "0";
    // Negative zero compares equal to zero but carries a sign bit, which must not reach the text.
    QTest::newRow("negative zero") << -0.0f << "0";
    QTest::newRow("negative") << -2.5f << "-2.5";
    // Always decimal, never an exponent form, whatever the magnitude.
    QTest::newRow("eight digits rounded to seven") << 12345678.0f << "12345680";
    QTest::newRow("9999 mm on a one-pixel ruler") << 99990000.0f << "99990000";
    QTest::newRow("one millionth") << 0.000001f << "0.000001";
    QTest::newRow("tiny with digits") << 0.00001234567f << "0.00001234567";
    QTest::newRow("ten millions") << 1.0e7f << "10000000";
    QTest::newRow("largest typed length") << 9999.999f << "9999.999";
    QTest::newRow("negative large") << -99990000.0f << "-99990000";
    QTest::newRow("largest single") << 3.4028235e38f << "340282300000000000000000000000000000000";
}

void tst_NumberText::general()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::general(value), text);
}

void tst_NumberText::fixed2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("single third") << double(33.333332f) << "33.33";
    QTest::newRow("rounds up") << double(166.66667f) << "166.67";
    // 0.125 is exact in binary, a true tie, and goes up to 0.13. The 2.675 of the next row is
    // stored slightly below that value, so it is no tie and goes down to 2.67.
    QTest::newRow("exact half away from zero") << 0.125 << "0.13";
    QTest::newRow("binary below half") << 2.675 << "2.67";
    QTest::newRow("zero") << 0.0 << "0.00";
    // As a single this is about 99.995003, just over the half, so the carry runs through all the
    // nines.
    QTest::newRow("carry into integer") << double(99.995f) << "100.00";
    QTest::newRow("no grouping") << 12345.678 << "12345.68";
    // The value rounds to zero, and the minus must go with it rather than leave "-0.00".
    QTest::newRow("tiny negative is zero") << -0.001 << "0.00";
    QTest::newRow("negative") << -1.5 << "-1.50";
    QTest::newRow("length 50") << double(50.0f) << "50.00";
}

void tst_NumberText::fixed2()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::fixed2(value), text);
}

void tst_NumberText::percent2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("eighth") << 0.125 << "12.50%";
    QTest::newRow("single tenth") << double(0.1f) << "10.00%";
    QTest::newRow("zero") << 0.0 << "0.00%";
    QTest::newRow("one") << 1.0 << "100.00%";
    QTest::newRow("third") << double(1.0f / 3.0f) << "33.33%";
}

void tst_NumberText::percent2()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::percent2(value), text);
}

void tst_NumberText::twoDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("pads") << 5.0 << "05";
    QTest::newRow("zero") << 0.0 << "00";
    QTest::newRow("two digits") << 12.0 << "12";
    // Two digits are a minimum width, so a longer number is not cut.
    QTest::newRow("three digits") << 123.0 << "123";
    // A tie goes away from zero here too; rounding to even would give "04".
    QTest::newRow("rounds") << 4.5 << "05";
}

void tst_NumberText::twoDigits()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::twoDigits(value), text);
}

void tst_NumberText::numericPrefixValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    // Blanks are skipped even between digits, so 1 and 2 join to 12.
    QTest::newRow("blanks ignored") << " 1 2 " << 12.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("leading point") << ".125" << 0.125;
    QTest::newRow("stops at letter") << "12abc" << 12.0;
    QTest::newRow("sign") << "-3.5" << -3.5;
    QTest::newRow("size text") << "33.33" << 33.33;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // An "e" belongs to the number only when digits follow it, as in the row above; otherwise the
    // number ends before it.
    QTest::newRow("dangling exponent") << "2e" << 2.0;
}

void tst_NumberText::numericPrefixValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumberText::numericPrefixValue(text), value);
}

QTEST_APPLESS_MAIN(tst_NumberText)
#include "tst_numbertext.moc"
