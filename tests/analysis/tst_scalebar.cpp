/*
 * Runs label parsing and bar finding from the analysis code against texts and drawn pictures whose
 * right answers are known. Every row of the style table draws a picture, searches it and appends
 * the result to one shared list, without failing on a poor result. A later slot turns that list
 * into hit rates and end errors and checks these against fixed limits, so it needs the table to
 * have run before it in the same process. The last group checks the opposite case: pictures
 * without a labelled bar must give no result.
 */
#include "analysis/LabelReader.h"
#include "analysis/ScaleBar.h"
#include "fixtures/ScaleBarPictures.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using analysis::LabelLength;
using Fixtures::BarPicture;

// Lets a BarPicture be a column of a test table, since addColumn and QFETCH handle values by their
// metatype. The macro belongs at global scope, outside any namespace.
Q_DECLARE_METATYPE(Fixtures::BarPicture)

// Finding the scale bar on pictures made here in every style instruments draw, and reading its
// label. Single pictures may fail; the scores over the whole table must meet the targets.
class tst_ScaleBar : public QObject {
    Q_OBJECT
  private slots:
    void labelTextsParse_data();
    void labelTextsParse();
    void tessdataIsFound();
    void barsOfEveryStyle_data();
    void barsOfEveryStyle();
    // Qt Test runs the slots in the order they are declared, on one object. This one must stay
    // below barsOfEveryStyle, or it finds m_outcomes empty and fails.
    void scoresMeetTheTargets();
    void noBarIsClaimedWithoutOne_data();
    void noBarIsClaimedWithoutOne();

  private:
    // The errors are in pixels and signed, found minus drawn: a leftError of +0.3 means the left
    // end was placed 0.3 px too far right. They stay 0 when no bar was found, so they count only
    // together with found.
    struct Outcome {
        QString name;
        bool found = false;
        double leftError = 0, rightError = 0;
        bool labelRight = false;
        QString read;
    };
    QList<Outcome> m_outcomes;
};

namespace {

struct LabelTruth {
    const char* text;
    double value;
    int exponent;
};

const LabelTruth kLabels[] = {
    {"500 nm", 500, -9},    {"2 \u00B5m", 2, -6},     {"2 \u03BCm", 2, -6}, {"1 um", 1, -6},
    {"100nm", 100, -9},     {"0.5 \u00B5m", 0.5, -6}, {"1 mm", 1, -3},      {"200 nm", 200, -9},
    {"50 \u00B5m", 50, -6}, {"20 nm", 20, -9},        {"500 pm", 500, -12}, {"5 \u00C5", 5, -10},
};

const char* const kFonts[] = {"DejaVu Sans",    "Nimbus Sans",         "DejaVu Serif",
                              "Nimbus Mono PS", "WenQuanYi Micro Hei", "DejaVu Sans Condensed"};

} // namespace

void tst_ScaleBar::labelTextsParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // 0: no length
    QTest::addColumn<int>("exponent");
    QTest::newRow("500 nm") << "500 nm" << 500.0 << -9;
    QTest::newRow("micro sign") << QStringLiteral("2 \u00B5m") << 2.0 << -6;
    QTest::newRow("Greek mu") << QStringLiteral("2 \u03BCm") << 2.0 << -6;
    QTest::newRow("u for mu") << "1 um" << 1.0 << -6;
    QTest::newRow("no blank") << "100nm" << 100.0 << -9;
    QTest::newRow("a point") << QStringLiteral("0.5 \u00B5m") << 0.5 << -6;
    QTest::newRow("a comma") << "0,5 mm" << 0.5 << -3;
    QTest::newRow("mm") << "1 mm" << 1.0 << -3;
    QTest::newRow("pm") << "200 pm" << 200.0 << -12;
    QTest::newRow("Angstrom") << QStringLiteral("5 \u00C5") << 5.0 << -10;
    QTest::newRow("Angstrom sign") << QStringLiteral("10\u212B") << 10.0 << -10;
    QTest::newRow("blanks about") << "  20   nm " << 20.0 << -9;
    QTest::newRow("no unit") << "500" << 0.0 << 0;
    QTest::newRow("no number") << "nm" << 0.0 << 0;
    QTest::newRow("zero") << "0 nm" << 0.0 << 0;
    QTest::newRow("another unit") << "5 kV" << 0.0 << 0;
    QTest::newRow("two numbers") << "50 000 x" << 0.0 << 0;
    QTest::newRow("empty") << "" << 0.0 << 0;
}

// An expected value of 0 stands for a text that must be refused, so "0 nm" must give no length
// rather than a length of zero. The exponent of such rows is not compared.
void tst_ScaleBar::labelTextsParse()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(int, exponent);
    const auto length = analysis::parseLabel(text);
    QCOMPARE(length.has_value(), value > 0);
    if (length) {
        QCOMPARE(length->value, value);
        QCOMPARE(length->exponent, exponent);
    }
}

void tst_ScaleBar::tessdataIsFound()
{
    // An empty folder is ruled out first, because the path below would otherwise become
    // "/eng.traineddata" and be looked up in the root of the file system.
    QVERIFY(!analysis::tessdataFolder().isEmpty());
    QVERIFY(QFileInfo::exists(analysis::tessdataFolder() + QStringLiteral("/eng.traineddata")));
}

void tst_ScaleBar::barsOfEveryStyle_data()
{
    QTest::addColumn<BarPicture>("spec");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<int>("jpegQuality"); // 0: as drawn
    // The three lists have 8, 7 and 6 entries, so stepping through them together repeats a
    // combination only after 168 rows, more than the 72 made here. A changed list size can shorten
    // that cycle.
    const double thicknesses[] = {2, 3, 4.5, 6, 8, 12, 2.6, 5};
    const double lengths[] = {60.4, 120.25, 187.7, 250.5, 333.3, 90.8, 150.0};
    const int sizes[] = {14, 18, 24, 32, 16, 28};
    for (int i = 0; i < 72; ++i) {
        BarPicture s;
        s.seed = unsigned(i + 1);
        // Each label in turn, shifted every round so that it meets every font.
        const int rounds = i / int(std::size(kLabels));
        // Twelve labels and six fonts would pair up the same way every round without the shift.
        // With it, label 1 gets font 1 at i = 1 and font 0 at i = 12, where rounds is 1; six
        // rounds cover all six fonts.
        const LabelTruth& truth = kLabels[(i + rounds) % std::size(kLabels)];
        s.label = QString::fromUtf8(truth.text);
        s.font = QString::fromLatin1(kFonts[i % std::size(kFonts)]);
        s.fontPixels = sizes[i % std::size(sizes)];
        s.thickness = thicknesses[i % std::size(thicknesses)];
        s.length = lengths[i % std::size(lengths)];
        s.bright = i % 3 != 1;
        // Over six rows the backing runs 0, 0, 2, 1, 1, 2, while bright is false at the second and
        // fifth. Backings 0 and 1 are thus drawn both light and dark, backing 2 only light.
        s.backing = BarPicture::Backing(i % 3 == 2 ? 2 : (i / 3) % 2);
        s.labelPlace = BarPicture::LabelPlace((i / 2) % 3);
        if (i % 4 == 3) {
            // The ticks always stand at least 6 px higher than the line is thick: at i = 3 the
            // thickness is 6, giving 6 + 6 + 3 = 15.
            s.tickHeight = s.thickness + 6 + i % 9;
            s.tickWidth = std::max(1.5, s.thickness * (i % 2 ? 1.0 : 0.5));
        }
        // This has to come before left is set, which uses the final length to keep the right end
        // about 40 px inside the picture.
        if (s.labelPlace == BarPicture::LabelPlace::Gap)
            s.length += 80; // room for the label between the halves
        // Ends off the pixel grid.
        s.left = std::min(420 + 0.137 * i + (i % 5) * 7.31, s.width - s.length - 40 + 0.137 * i);
        s.top = s.backing == BarPicture::Backing::DataBar ? 540 + 0.29 * (i % 4)
                                                          : 380 + 0.41 * (i % 6) + 3.7 * (i % 7);
        s.secondEdge = i % 6 == 5;
        s.framedFields = i % 5 == 4;
        // The leading index keeps the names distinct, and the length shown includes the 80 px
        // added for a gap.
        const QString name = QStringLiteral("%1 %2 %3 %4px t%5 L%6 %7%8%9")
                                 .arg(i)
                                 .arg(s.label, s.font)
                                 .arg(s.fontPixels)
                                 .arg(s.thickness)
                                 .arg(s.length)
                                 .arg(s.bright ? "light" : "dark")
                                 .arg(s.tickHeight > 0 ? " ticked" : "")
                                 .arg(s.labelPlace == BarPicture::LabelPlace::Gap     ? " gap"
                                      : s.labelPlace == BarPicture::LabelPlace::Below ? " below"
                                                                                      : " above");
        QTest::newRow(qPrintable(name)) << s << truth.value << truth.exponent << 0;
        // Every even row comes again with the same spec as a JPEG, at qualities from 70 to 94.
        // With the three small pictures below, the table has 72 + 36 + 3 = 111 rows.
        if (i % 2 == 0)
            QTest::newRow(qPrintable(name + QStringLiteral(" jpeg")))
                << s << truth.value << truth.exponent << 70 + i % 25;
    }
    // A picture saved at half the scan's size: a short bar under a label wider than itself.
    BarPicture small;
    small.width = 512;
    small.height = 384;
    small.left = 430.4;
    small.top = 350.3;
    small.length = 17.2;
    small.thickness = 3;
    small.fontPixels = 11;
    small.label = QStringLiteral("200 nm");
    small.otherText = false;
    QTest::newRow("small picture, 17 px bar") << small << 200.0 << -9 << 0;
    QTest::newRow("small picture, 17 px bar, jpeg") << small << 200.0 << -9 << 85;
    // The same struct is changed further, so size, label and thickness carry over; the rows above
    // already hold their own copies.
    small.tickHeight = 9;
    small.tickWidth = 1.5;
    small.bright = false;
    small.length = 34.9;
    small.left = 400.2;
    QTest::newRow("small picture, 35 px ticked bar") << small << 200.0 << -9 << 0;
}

// Holds no check of its own: a miss or a bad reading is only logged and stored, and judged later
// in scoresMeetTheTargets.
void tst_ScaleBar::barsOfEveryStyle()
{
    QFETCH(BarPicture, spec);
    QFETCH(double, value);
    QFETCH(int, exponent);
    QFETCH(int, jpegQuality);
    QImage picture = Fixtures::barPicture(spec);
    if (jpegQuality > 0)
        picture = Fixtures::jpegCopy(picture, jpegQuality);
    const auto bar = analysis::findScaleBar(picture);
    Outcome o;
    o.name = QString::fromLatin1(QTest::currentDataTag());
    o.found = bar.has_value();
    if (bar) {
        o.leftError = bar->left - spec.trueLeft();
        o.rightError = bar->right - spec.trueRight();
        // Value and exponent must both match, so 0.5 with -6 read as 500 with -9 counts as wrong
        // although the length is the same.
        o.labelRight = bar->label && std::abs(bar->label->value - value) < 1e-9 &&
                       bar->label->exponent == exponent;
        o.read = bar->labelText;
    }
    m_outcomes << o;
    if (!o.found || std::abs(o.leftError) > 0.5 || std::abs(o.rightError) > 0.5 || !o.labelRight)
        qInfo("%s: found %d, ends %+.3f %+.3f, read \"%s\"", qPrintable(o.name), o.found,
              o.leftError, o.rightError, qPrintable(o.read));
}

// Both rates are taken over all pictures, so a missed bar also counts as a missed label. For the
// full 111 rows, at least 106 bars and 100 labels are needed. The end errors cover found bars
// only.
void tst_ScaleBar::scoresMeetTheTargets()
{
    QVERIFY(!m_outcomes.isEmpty());
    int found = 0, labels = 0;
    std::vector<double> errors;
    for (const Outcome& o : m_outcomes) {
        found += o.found;
        labels += o.labelRight;
        if (o.found)
            errors.insert(errors.end(), {std::abs(o.leftError), std::abs(o.rightError)});
    }
    std::sort(errors.begin(), errors.end());
    const double n = m_outcomes.size();
    // Each found bar adds two errors, so the count is even and this takes the upper of the two
    // middle values. Infinity stands in when nothing was found, which avoids indexing an empty
    // vector and cannot pass the limits.
    const double median = errors.empty() ? INFINITY : errors[errors.size() / 2];
    const double worst = errors.empty() ? INFINITY : errors.back();
    // Printed before the checks, since the first failing QVERIFY leaves the function and would
    // hide the other figures.
    qInfo("pictures with a bar: %d; found %d (%.1f %%); label right %d (%.1f %%); "
          "end error median %.3f px, worst %.3f px",
          int(n), found, 100 * found / n, labels, 100 * labels / n, median, worst);
    QVERIFY(found >= 0.95 * n);
    QVERIFY(labels >= 0.90 * n);
    QVERIFY(median <= 0.5);
    QVERIFY(worst <= 1.0);
}

void tst_ScaleBar::noBarIsClaimedWithoutOne_data()
{
    QTest::addColumn<QImage>("picture");
    for (unsigned seed : {1u, 2u, 3u, 4u})
        QTest::newRow(qPrintable(QStringLiteral("micrograph %1").arg(seed)))
            << Fixtures::micrograph(800, 600, seed);
    QTest::newRow("micrograph, jpeg") << Fixtures::jpegCopy(Fixtures::micrograph(800, 600, 9), 60);
    // Bar-like stripes with no text beside them.
    BarPicture stripes;
    stripes.label.clear();
    stripes.otherText = false;
    stripes.secondEdge = true;
    QTest::newRow("a data bar's stripe and an edge, no text")
        << Fixtures::barPicture(stripes).copy();
    stripes.backing = BarPicture::Backing::OnPicture;
    QTest::newRow("a stripe on the picture, no text") << Fixtures::barPicture(stripes);
    // A data bar with text but no bar.
    BarPicture text;
    // A hundredth of a pixel each way leaves practically nothing of the bar, while the texts keep
    // their default settings.
    text.length = 0.01;
    text.thickness = 0.01;
    QTest::newRow("a data bar with text, no bar") << Fixtures::barPicture(text);
    QImage flat(640, 480, QImage::Format_Grayscale8);
    flat.fill(128);
    QTest::newRow("flat grey") << flat;
    QTest::newRow("tiny") << QImage(3, 2, QImage::Format_RGB32);
    QTest::newRow("null") << QImage();
}

void tst_ScaleBar::noBarIsClaimedWithoutOne()
{
    QFETCH(QImage, picture);
    // A QImage made from a size alone has uninitialised pixels, so the 3 by 2 picture is filled
    // here to give the same input on every run. The null picture goes on unchanged.
    if (!picture.isNull() && picture.width() < 10)
        picture.fill(Qt::white);
    const auto bar = analysis::findScaleBar(picture);
    // The message reads bar only if there is one, because the macro may evaluate it even when the
    // check passes.
    QVERIFY2(!bar, bar ? qPrintable(QStringLiteral("a bar at %1..%2, y %3, label \"%4\"")
                                        .arg(bar->left)
                                        .arg(bar->right)
                                        .arg(bar->top)
                                        .arg(bar->labelText))
                       : "");
}

// Supplies main with the application object that drawing text needs. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ScaleBar)
#include "tst_scalebar.moc"
