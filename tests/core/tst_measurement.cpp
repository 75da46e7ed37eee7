/*
 * Checks the arithmetic behind measuring a picture: the length of a drawn line, its true size from
 * a ruler of known length, the place of its label, the number of the next particle, and the zoom
 * steps. The values pass between these helpers as they would in use: a pixel length becomes
 * two-decimal text, and trueSize() works from that text together with the extent of the ruler. The
 * state in Module1 is global, so the startup test changes it before asking for the reset.
 */
#include "core/Measurement.h"
#include "core/Module1.h"
#include "core/NumberText.h"
#include "core/Zoom.h"

#include <QTest>

using namespace Measurement;

class tst_Measurement : public QObject {
    Q_OBJECT
  private slots:
    void startupState();
    void gestureLengthIgnoresDirection_data();
    void gestureLengthIgnoresDirection();
    void trueSizeFromTwoDecimalLength_data();
    void trueSizeFromTwoDecimalLength();
    void rulerLengthText_data();
    void rulerLengthText();
    void labelPlacement_data();
    void labelPlacement();
    void numbering_data();
    void numbering();
    void zoomCaptionsAndLimits();
    void zoomRoundTripRestoresCoordinates();
};

void tst_Measurement::startupState()
{
    // These four get values that differ from the ones expected below, so the test fails if the
    // reset leaves them alone instead of writing them.
    Module1::strMode = "x";
    Module1::intMarkPos = 2;
    Module1::strLang = "Eng";
    Module1::sngRulerLen = 5;
    Module1::resetToProgramStart();
    QVERIFY(Module1::strMode.isEmpty());
    QCOMPARE(Module1::intSelPart, qint16(0));
    QCOMPARE(Module1::intMarkPos, qint16(1));
    QCOMPARE(Module1::lngMarkColor, 0x0000FF);
    QCOMPARE(Module1::lngLineColor, 0xFF0000);
    QCOMPARE(Module1::sngZoom, 0.0f);
    QCOMPARE(Module1::strLang, QStringLiteral("Chi"));
    QCOMPARE(Module1::sngRulerLen, 0.0f);
    QCOMPARE(Module1::strRulerUnit, QStringLiteral("nm"));
}

void tst_Measurement::gestureLengthIgnoresDirection_data()
{
    QTest::addColumn<float>("x1");
    QTest::addColumn<float>("y1");
    QTest::addColumn<float>("x2");
    QTest::addColumn<float>("y2");
    QTest::addColumn<float>("length");
    // The sides are 30 and 40, so the length is 50; the next row swaps the ends and must give the
    // same, never a negative length.
    QTest::newRow("3-4-5") << 300.f << 300.f << 330.f << 340.f << 50.f;
    QTest::newRow("backwards") << 330.f << 340.f << 300.f << 300.f << 50.f;
    QTest::newRow("bottom to top") << 0.f << 90.f << 0.f << 15.f << 75.f;
    QTest::newRow("click") << 7.f << 7.f << 7.f << 7.f << 0.f;
}

void tst_Measurement::gestureLengthIgnoresDirection()
{
    QFETCH(float, x1);
    QFETCH(float, y1);
    QFETCH(float, x2);
    QFETCH(float, y2);
    QFETCH(float, length);
    QCOMPARE(gestureLength(x1, y1, x2, y2), length);
}

void tst_Measurement::trueSizeFromTwoDecimalLength_data()
{
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("rulerX1");
    QTest::addColumn<float>("rulerX2");
    QTest::addColumn<float>("rulerLen");
    QTest::addColumn<QString>("pixelText");
    QTest::addColumn<QString>("sizeText");
    // The ruler covers 150 pixels for 100 nm, so 50 pixels are 50 * 100 / 150 = 33.33 nm. In the
    // next row the ruler's ends are swapped, which must not turn the size negative.
    QTest::newRow("ruler 100-250, 100 nm") << 50.f << 100.f << 250.f << 100.f << "50.00"
                                           << "33.33";
    QTest::newRow("ruler drawn leftwards") << 50.f << 250.f << 100.f << 100.f << "50.00"
                                           << "33.33";
    // The size comes from the rounded length: 50.004 would give 166.68 unrounded.
    QTest::newRow("rounded length") << 50.004f << 0.f << 150.f << 500.f << "50.00"
                                    << "166.67";
}

void tst_Measurement::trueSizeFromTwoDecimalLength()
{
    QFETCH(float, length);
    QFETCH(float, rulerX1);
    QFETCH(float, rulerX2);
    QFETCH(float, rulerLen);
    QFETCH(QString, pixelText);
    QFETCH(QString, sizeText);
    // The text is passed on to trueSize() rather than the float, so the size always agrees with
    // the length as shown.
    const QString pixel = NumberText::fixed2(length);
    QCOMPARE(pixel, pixelText);
    const float size = trueSize(pixel, rulerLen, rulerExtent(rulerX1, rulerX2));
    QCOMPARE(NumberText::fixed2(size), sizeText);
}

void tst_Measurement::rulerLengthText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("length");
    QTest::addColumn<bool>("zero");
    QTest::newRow("empty") << "" << 0.f << true;
    QTest::newRow("zero") << "0" << 0.f << true;
    QTest::newRow("0.0") << "0.0" << 0.f << true;
    QTest::newRow("lone point") << "." << 0.f << true;
    QTest::newRow("100") << "100" << 100.f << false;
    QTest::newRow(".125") << ".125" << 0.125f << false;
    // Reading stops at the second point, so the text counts as 1.2 and is not refused.
    QTest::newRow("two points") << "1.2." << 1.2f << false;
    QTest::newRow("largest typed") << "9999" << 9999.f << false;
    QTest::newRow("smallest typed") << ".001" << 0.001f << false;
    // Texts no length box lets through any more still never give an unusable length.
    QTest::newRow("negative") << "-5" << 0.f << true;
    // A single ends near 3.4e38, so this would become infinity; it has to come back as 0, and
    // isZeroLengthText() has to agree, as it does in each row here.
    QTest::newRow("beyond single") << "9e99" << 0.f << true;
    QTest::newRow("below single") << "1e-50" << 0.f << true;
    QTest::newRow("huge but finite") << "1e30" << 1e30f << false;
}

void tst_Measurement::rulerLengthText()
{
    QFETCH(QString, text);
    QFETCH(float, length);
    QFETCH(bool, zero);
    QCOMPARE(rulerLengthFromText(text), length);
    QCOMPARE(isZeroLengthText(text), zero);
}

void tst_Measurement::labelPlacement_data()
{
    QTest::addColumn<int>("markPos");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    // The line from (100, 100) to (200, 140) has its middle at (150, 120) and the label is 18 by
    // 18. Position 0 subtracts the whole label size (132, 102), 1 half of it (141, 111), and 2
    // nothing (150, 120).
    QTest::newRow("upper-left") << 0 << 132.f << 102.f;
    QTest::newRow("middle") << 1 << 141.f << 111.f;
    QTest::newRow("lower-right") << 2 << 150.f << 120.f;
}

void tst_Measurement::labelPlacement()
{
    QFETCH(int, markPos);
    QFETCH(float, left);
    QFETCH(float, top);
    const LabelPosition forwards = placeLabel(100, 100, 200, 140, 18, 18, markPos);
    QCOMPARE(forwards.left, left);
    QCOMPARE(forwards.top, top);
    // Only the middle of the line counts, not its direction.
    const LabelPosition backwards = placeLabel(200, 140, 100, 100, 18, 18, markPos);
    QCOMPARE(backwards.left, left);
    QCOMPARE(backwards.top, top);
}

void tst_Measurement::numbering_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("lastNumber");
    QTest::addColumn<int>("next"); // 0: refused
    QTest::newRow("empty record") << 0 << "" << 1;
    QTest::newRow("after 1") << 1 << "1" << 2;
    // The next number follows the last one, not the count: with 1 and 3 left, count + 1 would give
    // 3 a second time.
    QTest::newRow("gap after deleting 2 of 1,2,3") << 2 << "3" << 4;
    QTest::newRow("reuse after deleting 3 of 1,2,3") << 2 << "2" << 3;
    QTest::newRow("count is not the number") << 10 << "12" << 13;
    // 32767 is the largest value a 16-bit signed integer holds; one more is refused instead of
    // wrapping to a negative number.
    QTest::newRow("last possible") << 5 << "32766" << 32767;
    QTest::newRow("beyond the limit") << 5 << "32767" << 0;
}

void tst_Measurement::numbering()
{
    QFETCH(int, count);
    QFETCH(QString, lastNumber);
    QFETCH(int, next);
    const auto number = nextParticleNumber(count, lastNumber);
    // A refusal is an empty result, so it has to be tested before the value is read.
    if (next == 0)
        QVERIFY(!number);
    else
        QCOMPARE(int(*number), next);
}

void tst_Measurement::zoomCaptionsAndLimits()
{
    QCOMPARE(Zoom::caption(1.0f), QStringLiteral("[  1.00  ]"));
    QCOMPARE(Zoom::caption(2.75f), QStringLiteral("[  2.75  ]"));
    float zoom = 1.0f;
    QStringList captions;
    // The loop ends only when canEnlarge() turns false. Eight captions from 1.00 to 3.00 mean
    // steps of 0.25, a value binary floats hold exactly, so repeated adding does not drift past
    // the limit.
    while (Zoom::canEnlarge(zoom)) {
        zoom += Zoom::kStep;
        captions << Zoom::caption(zoom);
    }
    QCOMPARE(captions.size(), 8);
    QCOMPARE(captions.last(), QStringLiteral("[  3.00  ]"));
    QVERIFY(Zoom::canReduce(zoom));
    zoom = 1.0f;
    for (int i = 0; i < 3; ++i)
        zoom -= Zoom::kStep;
    QCOMPARE(zoom, 0.25f);
    QVERIFY(!Zoom::canReduce(zoom));
    QVERIFY(Zoom::canEnlarge(zoom));
}

void tst_Measurement::zoomRoundTripRestoresCoordinates()
{
    const float values[] = {0.f, 15.f, 1234.5f, 4499.99f, 98765.f};
    for (const float v : values) {
        float z = 1.0f;
        float at = v;
        // Each step rescales the result of the one before, from zoom z to zoom to, so rounding
        // errors could pile up over 8 steps up, 11 down and the return to 1. QCOMPARE allows
        // floats a small relative difference, and the sum of the errors must stay within it.
        for (float to = 1.25f; to <= 3.0f; to += 0.25f) {
            at = Zoom::rescale(at, to, z);
            z = to;
        }
        QCOMPARE(at, float(double(v) * 3.0));
        for (float to = 2.75f; to >= 0.25f; to -= 0.25f) {
            at = Zoom::rescale(at, to, z);
            z = to;
        }
        at = Zoom::rescale(at, 1.0f, z);
        QCOMPARE(at, v);
    }
}

QTEST_APPLESS_MAIN(tst_Measurement)
#include "tst_measurement.moc"
