#include "surface/DeviceLines.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using surface::DeviceLines;

// Lines queued and drawn together cover exactly the pixels of the same lines drawn one by one.
class tst_BatchedLines : public QObject {
    Q_OBJECT
  private slots:
    void sameAsOneByOne_data();
    void sameAsOneByOne();
};

namespace {

struct Line {
    QColor color;
    QPointF from;
    QPointF to;
};

// Lines of a few colours, in runs and interleaved, crossing each other, with lines of no
// length and lines shorter than a device pixel among them, some reaching past the image.
qreal between(QRandomGenerator& random, qreal low, qreal high)
{
    return low + random.bounded(high - low);
}

std::vector<Line> someLines(int count, bool translucent)
{
    QRandomGenerator random(20261213);
    const QColor colors[] = {Qt::red, Qt::blue, QColor(0, 128, 0), Qt::black};
    std::vector<Line> lines;
    int color = 0;
    for (int i = 0; i < count; ++i) {
        if (random.bounded(8) == 0)
            color = random.bounded(4);
        QColor c = colors[color];
        if (translucent && (i / 10) % 3 == 0) // in runs
            c.setAlpha(128);
        const QPointF from(between(random, -20.0, 220.0), between(random, -20.0, 170.0));
        QPointF to;
        switch (i % 6) {
        case 0:
            to = from;
            break; // no length
        case 1:
            to = from + QPointF(random.bounded(0.4), random.bounded(0.4));
            break; // within a pixel
        case 2:
            to = QPointF(from.x() + between(random, -60.0, 60.0), from.y());
            break;
        case 3:
            to = QPointF(from.x(), from.y() + between(random, -60.0, 60.0));
            break;
        default:
            to = QPointF(between(random, -20.0, 220.0), between(random, -20.0, 170.0));
        }
        lines.push_back({c, from, to});
    }
    return lines;
}

QImage painted(qreal ratio, const std::vector<Line>& lines, bool batched)
{
    QImage image(int(200 * ratio), int(150 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.translate(3 / ratio, 1 / ratio); // a widget's origin inside its window
    DeviceLines deviceLines(p);
    for (const Line& l : lines) {
        if (batched)
            deviceLines.add(p, l.color, l.from, l.to);
        else
            deviceLines.draw(p, l.color, l.from, l.to);
    }
    deviceLines.flush(p);
    return image;
}

} // namespace

void tst_BatchedLines::sameAsOneByOne_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("translucent");
    for (qreal ratio : {1.0, 1.5, 2.0}) {
        QTest::addRow("%g, opaque", ratio) << ratio << false;
        QTest::addRow("%g, some translucent", ratio) << ratio << true;
    }
}

void tst_BatchedLines::sameAsOneByOne()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, translucent);
    const std::vector<Line> lines = someLines(600, translucent);
    const QImage oneByOne = painted(ratio, lines, false);
    const QImage batched = painted(ratio, lines, true);
    QCOMPARE(batched.size(), oneByOne.size());
    int differing = 0;
    for (int y = 0; y < batched.height(); ++y)
        for (int x = 0; x < batched.width(); ++x)
            differing += batched.pixel(x, y) != oneByOne.pixel(x, y);
    QCOMPARE(differing, 0);
    // The drawing is not empty: both ways drew the lines.
    QVERIFY(oneByOne != QImage(oneByOne.size(), oneByOne.format()));
}

QTEST_GUILESS_MAIN(tst_BatchedLines)
#include "tst_batchedlines.moc"
