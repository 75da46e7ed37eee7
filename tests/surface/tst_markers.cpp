#include "core/Measurement.h"
#include "core/Zoom.h"
#include "surface/LabelGlyphs.h"
#include "surface/MarkerIndex.h"
#include "surface/PictureSurface.h"
#include "surface/TextAdvances.h"
#include "surface/ZoomLog.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <limits>

using surface::LabelControl;
using surface::LineControl;
using surface::MarkerIndex;
using surface::PictureSurface;
using surface::TextAdvances;
using surface::ZoomLog;
using surface::ZoomStep;

using Steps = QList<QPair<float, float>>; // (to, from)
Q_DECLARE_METATYPE(Steps)

class tst_Markers : public QObject {
    Q_OBJECT
  private slots:
    void indexVisitsTheCellsOfARectangle_data();
    void indexVisitsTheCellsOfARectangle();
    void logReplaysEveryMissedStep_data();
    void logReplaysEveryMissedStep();
    void advancesAreTheFontsAdvances_data();
    void advancesAreTheFontsAdvances();
    void labelsLookAsTheirTextDrawn_data();
    void labelsLookAsTheirTextDrawn();
    void surfaceLabelsLookAsThePainterDrawsThem_data();
    void surfaceLabelsLookAsThePainterDrawsThem();
    void windowShowsTheLabelsThePainterDraws();
    void aPendingZoomKeepsTheFontItWasMadeIn();
    void markersDrawnAndHitWhereTheyStand_data();
    void markersDrawnAndHitWhereTheyStand();
};

// ---- index ----

void tst_Markers::indexVisitsTheCellsOfARectangle_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QList<int>>("ids");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Filed below: 1 in cell (0, 0); 2 across cells (1, 0) and (2, 0); 3 at negative cells;
    // 4 across the whole world, apart; 5 moved from (9, 9) to (0, 0); 6 filed and removed.
    QTest::newRow("first cell") << QRectF(0, 0, 50, 50) << QList<int>{1, 4, 5};
    QTest::newRow("one cell of a wide marker") << QRectF(199, 0, 2, 2) << QList<int>{2, 4};
    QTest::newRow("negative cells") << QRectF(-150, -50, 10, 10) << QList<int>{3, 4};
    QTest::newRow("where 5 was") << QRectF(850, 850, 100, 100) << QList<int>{4};
    QTest::newRow("where 6 was") << QRectF(510, 510, 1, 1) << QList<int>{4};
    QTest::newRow("everything") << QRectF(-1e7, -1e7, 2e7, 2e7) << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("many empty cells") << QRectF(1000, 1000, 5000, 5000) << QList<int>{4};
    QTest::newRow("not a number") << QRectF(nan, 0, 10, 10) << QList<int>{4};
}

void tst_Markers::indexVisitsTheCellsOfARectangle()
{
    QFETCH(QRectF, area);
    QFETCH(QList<int>, ids);
    MarkerIndex index(100);
    index.place(1, QRectF(10, 10, 10, 10));
    index.place(2, QRectF(250, 60, -100, -10)); // ends given either way round
    index.place(3, QRectF(-120, -30, 10, 10));
    index.place(4, QRectF(0, 0, 1e9, 1e9));
    index.place(5, QRectF(900, 900, 5, 5));
    index.place(5, QRectF(30, 30, 5, 5));
    index.place(6, QRectF(500, 500, 20, 20));
    index.remove(6);
    std::vector<int> found;
    index.visit(area, found);
    QCOMPARE(QList<int>(found.begin(), found.end()), ids);
}

// ---- zoom log ----

void tst_Markers::logReplaysEveryMissedStep_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("since");
    QTest::addColumn<int>("markPos");
    const Steps wander{{1.25f, 1}, {1.5f, 1.25f},  {2.75f, 1.5f}, {3, 2.75f}, {1, 3},
                       {0.75f, 1}, {0.25f, 0.75f}, {1, 0.25f},    {1, 1},     {2.25f, 1}};
    QTest::newRow("all steps, middle") << wander << 0 << 1;
    QTest::newRow("the last three, upper-left") << wander << 7 << 0;
    QTest::newRow("the last, lower-right") << wander << 9 << 2;
    QTest::newRow("original at zoom 1") << Steps{{1, 1}} << 0 << 0;
    QTest::newRow("down to the least and back")
        << Steps{{0.75f, 1}, {0.5f, 0.75f}, {0.25f, 0.5f}, {3, 0.25f}} << 1 << 1;
}

void tst_Markers::logReplaysEveryMissedStep()
{
    QFETCH(Steps, steps);
    QFETCH(int, since);
    QFETCH(int, markPos);
    const QFont font;
    TextAdvances advances(font);
    ZoomLog log;
    float eager[4] = {1234.5f, 777.25f, 1301.f, 699.75f};
    float lazy[4] = {};
    float w = 0, h = 0;
    for (int i = 0; i < int(steps.size()); ++i) {
        if (i == since)
            std::copy(eager, eager + 4, lazy);
        const auto [to, from] = steps[i];
        const float widthTwips = 3000 * to, heightTwips = 2000 * to;
        log.append(ZoomStep{to, from, markPos, widthTwips, heightTwips, widthTwips, heightTwips});
        for (float& v : eager)
            v = Zoom::rescale(v, to, from);
        const QFontMetrics metrics(font);
        w = float(metrics.horizontalAdvance(QStringLiteral("318")) * double(widthTwips) /
                  (widthTwips / 15.0));
        h = float(metrics.height() * double(heightTwips) / (heightTwips / 15.0));
    }
    log.replayEnds(lazy[0], lazy[1], lazy[2], lazy[3], quint32(since));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(lazy[i], eager[i]);
    const auto at = log.labelPosition(lazy[0], lazy[1], lazy[2], lazy[3], 318, advances);
    const auto rule =
        Measurement::placeLabel(eager[0], eager[1], eager[2], eager[3], w, h, markPos);
    QCOMPARE(at.left, rule.left);
    QCOMPARE(at.top, rule.top);
    QCOMPARE(log.end(), quint32(steps.size()));
    log.forgetAll();
    QCOMPARE(log.end(), quint32(steps.size()));
    QCOMPARE(log.pending(), 0);
}

// ---- advances ----

void tst_Markers::advancesAreTheFontsAdvances_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("scaleWidth");
    QTest::addColumn<float>("widthTwips");
    QTest::newRow("one digit, twips") << QStringLiteral("7") << 6000.f << 6000.f;
    QTest::newRow("largest number at zoom 2.75") << QStringLiteral("32767") << 8250.f << 8250.f;
    QTest::newRow("upward scale") << QStringLiteral("100% ") << -130.f << 3975.f;
    QTest::newRow("Chinese") << QStringLiteral("样本数量:") << 1.f << 45.f;
    QTest::newRow("empty") << QString() << 3000.f << 3000.f;
}

void tst_Markers::advancesAreTheFontsAdvances()
{
    QFETCH(QString, text);
    QFETCH(float, scaleWidth);
    QFETCH(float, widthTwips);
    PictureSurface s;
    s.setSizeTwips(widthTwips, 3000);
    s.setScale(0, 0, scaleWidth, 3000);
    const QFontMetrics metrics(s.font());
    const float measured =
        float(metrics.horizontalAdvance(text) * double(scaleWidth) / (widthTwips / 15.0));
    QCOMPARE(s.textWidth(text), measured);
    QCOMPARE(s.textWidth(text), measured); // the second time from the cache
    // A larger font is measured afresh.
    QFont larger = s.font();
    larger.setPointSize(larger.pointSize() * 3);
    s.setFont(larger);
    QCOMPARE(s.textWidth(text), float(QFontMetrics(larger).horizontalAdvance(text) *
                                      double(scaleWidth) / (widthTwips / 15.0)));
}

// ---- label glyphs ----

namespace {

// Windows' font engine blends text its own way (its smoothing gamma, ClearType's coloured
// edges), which the fast copy of grey coverage does not reproduce: there the blitter's own
// check hands every label to the painter, and only the pictures can be compared.
bool fastLabelsExpected() { return QGuiApplication::platformName() != QLatin1String("windows"); }

// A background of every colour, opaque, so that each coverage meets many pixel values.
QImage noise(QSize size, QImage::Format format, qreal ratio)
{
    QImage image(size * ratio, format);
    image.setDevicePixelRatio(ratio);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, (state >> 8) | 0xff000000u);
        }
    return image;
}

// A surface inside a window, 13 px in from its corner, crowded with markers whose labels
// overlap each other and reach over its edges.
PictureSurface* crowdedSurface(QWidget& window)
{
    window.resize(340, 280);
    auto* s = new PictureSurface(&window);
    s->move(13, 7);
    s->setSizeTwips(300 * 15, 250 * 15);
    s->setScale(0, 0, 300 * 15, 250 * 15);
    const int lines = s->addLineArray(LineControl{});
    const int labels = s->addLabelArray(LabelControl{});
    s->setMarkerArrays(lines, labels);
    const qint32 colours[] = {0x0000FF, 0x00FF00, 0xFFFFFF, 0xC84080};
    quint32 state = 7;
    for (int n = 1; n <= 600; ++n) {
        state = state * 1664525u + 1013904223u;
        const float x = float(state % 4700), y = float((state >> 12) % 3900);
        s->createLine(lines, n);
        s->setLine(lines, n, LineControl{x, y, x + 135, y + 180, 0x0000FF, true});
        s->createLabel(labels, n);
        s->setLabel(
            labels, n,
            LabelControl{x - 60, y - 40, QString::number(n * 53), colours[n % 4], true, {}});
    }
    return s;
}

} // namespace

void tst_Markers::labelsLookAsTheirTextDrawn_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("clipped"); // by the painter's own clip
    QTest::addColumn<bool>("direct");  // digits go straight into the image
    QTest::addColumn<int>("vector");   // pixels blended at once
    const QStringList numbers{"1", "12", "307", "4096", "32767", "88", "18", "81", "11111"};
    const auto rgb = QImage::Format_RGB32, argb = QImage::Format_ARGB32_Premultiplied;
    for (int vector : {8, 4, 1}) {
        const QByteArray by = " (" + QByteArray::number(vector) + " at once)";
        QTest::newRow("numbers over each other" + by)
            << numbers << "" << rgb << 1.0 << false << true << vector;
        QTest::newRow("premultiplied picture" + by)
            << numbers << "" << argb << 1.0 << false << true << vector;
        QTest::newRow("twice the pixels" + by)
            << numbers << "" << rgb << 2.0 << false << true << vector;
    }
    QTest::newRow("not only digits") << QStringList{"12", "1a2", "007", "-3", "", "颗粒 5"} << ""
                                     << rgb << 1.0 << false << true << 8;
    QTest::newRow("another font") << QStringList{"1", "23", "32767"} << "WenQuanYi Micro Hei" << rgb
                                  << 1.0 << false << true << 8;
    QTest::newRow("one and a half") << numbers << "" << rgb << 1.5 << false << false << 8;
    QTest::newRow("the painter's own clip") << numbers << "" << rgb << 1.0 << true << false << 8;
}

// Drawn in batches, straight into the picture or not, the labels carry the pixels the painter
// gives their texts one by one.
void tst_Markers::labelsLookAsTheirTextDrawn()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, font);
    QFETCH(QImage::Format, format);
    QFETCH(qreal, ratio);
    QFETCH(bool, clipped);
    QFETCH(bool, direct);
    QFETCH(int, vector);
    surface::DigitBlitter::setVectorWidth(vector);
    const auto widest = qScopeGuard([] { surface::DigitBlitter::setVectorWidth(8); });
    QFont f;
    if (!font.isEmpty())
        f.setFamily(font);
    f.setPointSize(11);
    surface::LabelGlyphs glyphs(f);
    QVERIFY(glyphs.batchesDigits());
    const QColor colours[] = {Qt::red, Qt::red, Qt::blue, QColor(0x00FFFF), QColor(128, 64, 200)};
    QImage batched = noise(QSize(240, 60), format, ratio), alone = batched;
    {
        QPainter p(&batched), q(&alone);
        p.setFont(f);
        q.setFont(f);
        if (clipped) {
            p.setClipRect(20, 10, 150, 30);
            q.setClipRect(20, 10, 150, 30);
        }
        // Some labels reach over the picture's edges.
        for (int i = 0; i < int(texts.size()); ++i) {
            const QPointF origin(26.0 * i - 8, 12.0 + 13 * (i % 5) - 4);
            const QColor colour = colours[i % 5];
            glyphs.draw(p, texts[i], origin, colour);
            q.setPen(colour);
            q.drawText(origin, texts[i]);
        }
        glyphs.finish(p);
    }
    QCOMPARE(batched, alone);
    if (fastLabelsExpected())
        QCOMPARE(glyphs.directGlyphs() > 0, direct);
}

// The surface's labels, drawn straight into the window's picture, look as the painter draws
// them, inside a window, through a clip of several parts, at whole and fractional scales.
void tst_Markers::surfaceLabelsLookAsThePainterDrawsThem_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("direct");
    QTest::newRow("factor 1") << 1.0 << true;
    QTest::newRow("factor 2") << 2.0 << true;
    QTest::newRow("factor 1.5") << 1.5 << false;
}

void tst_Markers::surfaceLabelsLookAsThePainterDrawsThem()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, direct);
    QWidget window;
    PictureSurface* s = crowdedSurface(window);
    const QRegion parts = QRegion(0, 0, 200, 280) + QRegion(150, 30, 190, 90);
    const auto render = [&](bool directly) {
        s->labelGlyphs().setDirectDrawing(directly);
        QImage image(window.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        window.render(&image, QPoint(), parts);
        return image;
    };
    const qint64 before = s->labelGlyphs().directGlyphs();
    const QImage drawnDirectly = render(true);
    if (fastLabelsExpected())
        QCOMPARE(s->labelGlyphs().directGlyphs() > before, direct);
    QCOMPARE(drawnDirectly, render(false));
}

// What the window system shows of a window painted on its screen: the labels drawn straight
// into the window's picture look as those the painter draws. Run offscreen, and on a real X
// server at twice the pixels.
void tst_Markers::windowShowsTheLabelsThePainterDraws()
{
    QWidget window;
    PictureSurface* s = crowdedSurface(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&](QWidget* painted, bool directly) {
        s->labelGlyphs().setDirectDrawing(directly);
        painted->repaint();
        QCoreApplication::processEvents();
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The whole window by the painter first, so that nothing drawn outside the surface by the
    // other way stays behind unseen.
    const QImage byThePainter = shown(&window, false);
    const qint64 before = s->labelGlyphs().directGlyphs();
    const QImage drawnDirectly = shown(s, true);
    const qreal ratio = window.devicePixelRatio();
    if (fastLabelsExpected())
        QCOMPARE(s->labelGlyphs().directGlyphs() > before, ratio == 1 || ratio == 2);
    QCOMPARE(drawnDirectly, byThePainter);
}

// ---- the surface ----

// A label placed by a zoom step that nobody has read yet stands where the font of that moment
// put it, even when the font changes before it is read.
void tst_Markers::aPendingZoomKeepsTheFontItWasMadeIn()
{
    PictureSurface s;
    s.setSizeTwips(3000, 3000);
    s.setScale(0, 0, 3000, 3000);
    const int lines = s.addLineArray(LineControl{});
    const int labels = s.addLabelArray(LabelControl{});
    s.setMarkerArrays(lines, labels);
    s.createLine(lines, 12345);
    s.setLine(lines, 12345, LineControl{300, 450, 900, 1200, 0xFF0000, true});
    s.createLabel(labels, 12345);
    s.setLabel(labels, 12345, LabelControl{0, 0, QStringLiteral("12345"), 0x0000FF, true, {}});
    s.setSizeTwips(6000, 6000);
    s.setScale(0, 0, 6000, 6000);
    s.zoomMarkers(2, 1, 0);
    const float w = s.textWidth(QStringLiteral("12345"));
    const float h = s.textHeight(QStringLiteral("12345"));
    QFont larger = s.font();
    larger.setPointSize(larger.pointSize() * 2);
    s.setFont(larger);
    QVERIFY(s.textWidth(QStringLiteral("12345")) > w);
    const auto at = Measurement::placeLabel(600, 900, 1800, 2400, w, h, 0);
    QCOMPARE(s.label(labels, 12345).left, at.left);
    QCOMPARE(s.label(labels, 12345).top, at.top);
}

void tst_Markers::markersDrawnAndHitWhereTheyStand_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("markPos");
    QTest::newRow("none") << Steps{} << 1;
    QTest::newRow("to 3") << Steps{{2, 1}, {3, 2}} << 0;
    QTest::newRow("to 0.25") << Steps{{0.5f, 1}, {0.25f, 0.5f}} << 2;
    QTest::newRow("round trip") << Steps{{0.25f, 1}, {2.75f, 0.25f}, {1.25f, 2.75f}} << 1;
}

// Markers moved by zoom steps nobody has read since: the painting and the label under the
// pointer find them where the steps put them.
void tst_Markers::markersDrawnAndHitWhereTheyStand()
{
    QFETCH(Steps, steps);
    QFETCH(int, markPos);
    PictureSurface s;
    const float width = 3000, height = 2250; // 200 x 150 pixels at zoom 1
    s.setSizeTwips(width, height);
    s.setScale(0, 0, width, height);
    const int lines = s.addLineArray(LineControl{});
    const int labels = s.addLabelArray(LabelControl{});
    s.setMarkerArrays(lines, labels);
    struct Expected {
        LineControl line;
        float left, top;
    };
    QList<Expected> markers;
    const QList<QLineF> ends{
        {150, 150, 600, 450}, {2700, 1950, 2400, 2100}, {1500, 300, 1500, 1200}};
    for (int n = 1; n <= int(ends.size()); ++n) {
        const QLineF e = ends[n - 1];
        s.createLine(lines, n);
        s.setLine(lines, n,
                  LineControl{float(e.x1()), float(e.y1()), float(e.x2()), float(e.y2()), 0xFF0000,
                              true});
        s.createLabel(labels, n);
        const QString text = QString::number(n);
        const auto at =
            Measurement::placeLabel(float(e.x1()), float(e.y1()), float(e.x2()), float(e.y2()),
                                    s.textWidth(text), s.textHeight(text), 1);
        s.setLabel(labels, n, LabelControl{at.left, at.top, text, 0x0000FF, true, {}});
        markers << Expected{s.line(lines, n), at.left, at.top};
    }
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    for (const auto& [to, from] : steps) {
        s.setSizeTwips(width * to, height * to);
        s.setScale(0, 0, width * to, height * to);
        s.zoomMarkers(to, from, markPos);
        for (int n = 1; n <= int(markers.size()); ++n) {
            LineControl& l = markers[n - 1].line;
            for (float* v : {&l.x1, &l.y1, &l.x2, &l.y2})
                *v = Zoom::rescale(*v, to, from);
            const QString text = QString::number(n);
            const auto at = Measurement::placeLabel(l.x1, l.y1, l.x2, l.y2, s.textWidth(text),
                                                    s.textHeight(text), markPos);
            markers[n - 1].left = at.left;
            markers[n - 1].top = at.top;
        }
    }
    QCoreApplication::processEvents();

    QSignalSpy down(&s, &PictureSurface::labelMouseDown);
    for (int n = int(markers.size()); n >= 1; --n) {
        const Expected& m = markers[n - 1];
        const QPoint inside = s.toPixels(m.left, m.top).toPoint() + QPoint(3, 4);
        QTest::mousePress(&s, Qt::RightButton, Qt::NoModifier, inside);
        QTest::mouseRelease(&s, Qt::RightButton, Qt::NoModifier, inside);
        QCOMPARE(down.size(), int(markers.size()) - n + 1);
        QCOMPARE(down.last()[1].toInt(), n);
    }
    const QImage shown = s.grab().toImage();
    for (int n = 1; n <= int(markers.size()); ++n) {
        const LineControl& l = markers[n - 1].line;
        // A point of the line clear of its label: a quarter of the way along.
        const QPointF a = s.toPixels(l.x1, l.y1), b = s.toPixels(l.x2, l.y2);
        const QPoint quarter = (a + (b - a) / 4).toPoint();
        bool drawn = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                drawn |= shown.pixelColor(quarter + QPoint(dx, dy)) == QColor(0, 0, 0xFF);
        QVERIFY2(drawn, qPrintable(QStringLiteral("line %1 not drawn").arg(n)));
        QCOMPARE(s.line(lines, n).x2, l.x2);
        QCOMPARE(s.label(labels, n).left, markers[n - 1].left);
    }
}

QTEST_MAIN(tst_Markers)
#include "tst_markers.moc"
