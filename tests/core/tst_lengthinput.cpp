/*
 * Each row replays one change of a length box: the text before it, the text the line edit made of
 * it, where the cursor stood and the character limit. admit() must then return the text to keep
 * and the matching cursor. Together the rows fix the order of work: characters are converted or
 * dropped first, the limit is applied to what is left, and the cursor moves back by what went
 * missing in front of it.
 */
#include "core/LengthInput.h"

#include <QTest>

class tst_LengthInput : public QObject {
    Q_OBJECT
  private slots:
    void admit_data();
    void admit();
};

void tst_LengthInput::admit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // as the line edit has it after the change
    QTest::addColumn<int>("cursor");    // where the line edit put the cursor
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");

    QTest::newRow("digit typed") << "12"
                                 << "123" << 3 << 4 << "123" << 3;
    QTest::newRow("letter typed") << "12"
                                  << "12a" << 3 << 4 << "12" << 2;
    QTest::newRow("fifth character") << "1234"
                                     << "12345" << 5 << 4 << "1234" << 4;
    // Cutting to 4 characters first would leave "a1b2" and so only "12".
    QTest::newRow("paste filtered before the cut") << ""
                                                   << "a1b2c3d4e5" << 10 << 4 << "1234" << 4;
    // The excess comes off the inserted part, not the end of the text: "-2.3-" went in between 1
    // and 9, "2." of it fits, and the old 9 survives.
    QTest::newRow("paste in the middle") << "19"
                                         << "1-2.3-9" << 6 << 4 << "12.9" << 3;
    // The texts alone cannot tell which 1 is new; the cursor at 1 says it was the first.
    QTest::newRow("insert before equal digits") << "11"
                                                << "111" << 1 << 4 << "111" << 1;
    QTest::newRow("selection replaced") << "1234"
                                        << "154" << 2 << 4 << "154" << 2;
    // The selected 23 stays deleted although its replacement is refused, so the cursor drops from
    // 2 to 1.
    QTest::newRow("selection replaced by a letter") << "1234"
                                                    << "1x4" << 2 << 4 << "14" << 1;
    QTest::newRow("backspace") << "123"
                               << "13" << 1 << 4 << "13" << 1;
    QTest::newRow("cleared") << "12"
                             << "" << 0 << 4 << "" << 0;
    QTest::newRow("full-width digits and stop") << ""
                                                << "１２．５" << 4 << 4 << "12.5" << 4;
    QTest::newRow("ideographic stop") << "3"
                                      << "3。" << 2 << 4 << "3." << 2;
    QTest::newRow("other scripts' digits dropped") << ""
                                                   << "٣4" << 2 << 4 << "4" << 1;
    QTest::newRow("minus and exponent dropped") << ""
                                                << "-9e99" << 5 << 4 << "999" << 3;
    QTest::newRow("shown length, wider limit") << ""
                                               << "0.125" << 5 << 5 << "0.125" << 5;
    QTest::newRow("shown length, typed limit") << ""
                                               << "0.125" << 5 << 4 << "0.12" << 4;
}

void tst_LengthInput::admit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    QFETCH(int, limit);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);
    const LengthInput::Edit edit = LengthInput::admit(before, after, cursor, limit);
    QCOMPARE(edit.text, text);
    QCOMPARE(edit.cursor, cursorAfter);
}

QTEST_APPLESS_MAIN(tst_LengthInput)
#include "tst_lengthinput.moc"
