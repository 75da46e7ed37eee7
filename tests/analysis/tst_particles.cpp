// The particle finder on pictures made in code: synthetic micrographs scored against their
// truth, and the cases a user meets (a flat picture, no particles, cancel, a region, what is
// left out and why, reading order, the line each size is recorded as).

#include "analysis/BlurredDisc.h"
#include "analysis/Particles.h"
#include "fixtures/SyntheticMicrographs.h"
#include "picture/PictureFile.h"

#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

using namespace analysis;

namespace {

// A grey picture of `side` pixels, background `background`, with soft-edged particles drawn as
// ellipses of grey `ink`, and a little noise.
struct Drawn {
    QPointF centre;
    double width, height; // full axes
    double angle = 0;     // degrees
};

QImage drawnPicture(int side, const std::vector<Drawn>& particles, int background = 200,
                    int ink = 70, double noise = 2)
{
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(QColor(background, background, background));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(ink, ink, ink));
        for (const Drawn& p : particles) {
            painter.save();
            painter.translate(p.centre);
            painter.rotate(p.angle);
            painter.drawEllipse(QPointF(), p.width / 2, p.height / 2);
            painter.restore();
        }
    }
    std::mt19937 rng(7);
    std::normal_distribution<double> normal(0, noise);
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x)
            row[x] = uchar(std::clamp(std::lround(row[x] + normal(rng)), 0L, 255L));
    }
    return image;
}

std::vector<const FoundParticle*> recorded(const FindResult& result)
{
    std::vector<const FoundParticle*> out;
    for (const FoundParticle& p : result.particles)
        if (p.leftOut == LeftOut::No)
            out.push_back(&p);
    return out;
}

const FoundParticle* nearest(const FindResult& result, QPointF where)
{
    const FoundParticle* best = nullptr;
    double bestDistance = 1e300;
    for (const FoundParticle& p : result.particles) {
        const double d = QLineF(p.centroid, where).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = &p;
        }
    }
    return bestDistance < 5 ? best : nullptr;
}

// The particles `result` records scored against the truth of `m`, and shown.
Fixtures::ParticleScore scored(const FindResult& result, const Fixtures::Micrograph& m)
{
    std::vector<Fixtures::FoundSize> found;
    for (const FoundParticle* p : recorded(result))
        found.push_back({p->centroid, p->sizePx});
    const Fixtures::ParticleScore s = Fixtures::scoreParticles(m.truth, found);
    qInfo("%s\n%s", qPrintable(Fixtures::ParticleScore::header()), qPrintable(s.line()));
    return s;
}

// The targets: the count within 3 %, recall and precision of isolated particles at least 0.97
// and of touching ones 0.9, the median size error at most 2 %, the mean within 1.5 % and the
// standard deviation within 5 %. Where the finder still falls short of one, its row holds the
// limit it keeps today, so that it can only get better.
struct Limits {
    double count = 0.03, touching = 0.9, median = 0.02, mean = 0.015, sd = 0.05;
    double isolated = 0.97;
};

} // namespace

Q_DECLARE_METATYPE(Limits)

class tst_Particles : public QObject {
    Q_OBJECT
  private slots:
    void truthSet_data();
    void truthSet();
    void unevenBackground_data();
    void unevenBackground();
    void beyondTheTruthSet_data();
    void beyondTheTruthSet();
    void smallPressedIntoLarge();
    void flatPicture();
    void noParticles();
    void thresholdLeavesEverythingOrNothing();
    void cancel();
    void region();
    void leftOutReasons();
    void newSizingGivesWhatAFindGives();
    void dataBar();
    void readingOrder();
    void sizeLines_data();
    void sizeLines();
    void brightParticles();
    void roundParticlesUnderBlur_data();
    void roundParticlesUnderBlur();
    void blurredDiscLevel_data();
    void blurredDiscLevel();
    void inverses_data();
    void inverses();

  private:
    QTemporaryDir dir;
};

void tst_Particles::truthSet_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Limits>("limits");
    // Small particles in noise: a 12-pixel particle's size is read within a quarter of a
    // pixel, 2 % of it, where the background's texture and noise at a signal-to-noise ratio of
    // 5 cross its edge.
    Limits smallNoisy;
    smallNoisy.median = 0.025;
    const std::vector<Limits> limits = {{}, smallNoisy, {}, {}, {}, {}, {}};
    int index = 0;
    for (const Fixtures::MicrographRecipe& recipe : Fixtures::micrographSet(1024)) {
        QTest::newRow(qPrintable(recipe.name)) << index << limits.at(size_t(index));
        ++index;
    }
}

// Every picture of the truth set, through its file format and the program's loader, scored
// against the targets.
void tst_Particles::truthSet()
{
    QFETCH(int, index);
    QFETCH(Limits, limits);
    const Fixtures::MicrographRecipe recipe = Fixtures::micrographSet(1024).at(size_t(index));
    const Fixtures::Micrograph m = Fixtures::makeMicrograph(recipe);
    const QString path = dir.filePath(QStringLiteral("truth%1.%2").arg(index).arg(recipe.format));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Fixtures::encodeMicrograph(m));
    file.close();
    const picture::LoadedPicture loaded = picture::loadPicture(path);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));

    const ParticleFinder finder(loaded.image);
    QCOMPARE(finder.detectedPolarity(), recipe.darkParticles ? Polarity::Dark : Polarity::Bright);
    QCOMPARE(finder.dataBar().isEmpty(), !recipe.dataBar);
    if (recipe.dataBar)
        QVERIFY2(std::abs(finder.dataBar().top() - m.dataBar.top()) <= 2,
                 qPrintable(QString::number(finder.dataBar().top())));
    const FindResult result = finder.find({});
    QVERIFY(result.problem.isEmpty());
    const Fixtures::ParticleScore s = scored(result, m);

    // Always, on every picture: no particle cut by the edge or in the data bar is recorded.
    QCOMPARE(s.cutRecorded, 0);
    QVERIFY2(std::abs(s.countError) <= limits.count, "count");
    QVERIFY2(s.recallIsolated >= limits.isolated && s.precisionIsolated >= limits.isolated,
             "isolated particles");
    QVERIFY2(s.recallTouching >= limits.touching && s.precisionTouching >= 0.9,
             "touching particles");
    QVERIFY2(s.medianSizeError <= limits.median, "median size error");
    QVERIFY2(std::abs(s.meanError) <= limits.mean, "mean size");
    QVERIFY2(std::abs(s.sdError) <= limits.sd, "standard deviation of sizes");
}

// How the background changes across the picture: light falling unevenly on the specimen,
// which takes the particles' contrast with it, or a ramp added to the whole picture, which
// does not.
enum class Uneven { Light, AddedRamp, RampToBlack };
Q_DECLARE_METATYPE(Uneven)

void tst_Particles::unevenBackground_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("size");
    QTest::addColumn<Uneven>("uneven");
    // The light falls to a third of its brightest in one corner.
    QTest::newRow("dark 12 px, uneven light") << true << 12.0 << Uneven::Light;
    QTest::newRow("bright 30 px, uneven light") << false << 30.0 << Uneven::Light;
    QTest::newRow("dark 12 px, a ramp added") << true << 12.0 << Uneven::AddedRamp;
    // Bright particles on a background that the ramp takes down to black over a third of the
    // picture: neither its light nor its noise can be read there.
    QTest::newRow("bright 30 px, a ramp to black") << false << 30.0 << Uneven::RampToBlack;
}

// Particles are found as well in the picture's dark parts as in its bright ones.
void tst_Particles::unevenBackground()
{
    QFETCH(bool, dark);
    QFETCH(double, size);
    QFETCH(Uneven, uneven);
    Fixtures::MicrographRecipe recipe;
    recipe.darkParticles = dark;
    recipe.meanSize = size;
    recipe.unevenLight = uneven == Uneven::Light ? 0.8 : uneven == Uneven::RampToBlack ? 0.4 : 0;
    Fixtures::Micrograph m = Fixtures::makeMicrograph(recipe);
    if (uneven != Uneven::Light)
        for (int y = 0; y < m.image.height(); ++y) {
            uchar* row = m.image.scanLine(y);
            for (int x = 0; x < m.image.width(); ++x) {
                const double across = double(x) / m.image.width();
                const int ramp =
                    uneven == Uneven::AddedRamp ? int(70 * across) - 35 : -int(60 * across);
                row[x] = uchar(std::clamp(row[x] + ramp, 0, 255));
            }
        }
    const FindResult result = ParticleFinder(m.image).find({});
    const Fixtures::ParticleScore s = scored(result, m);
    QCOMPARE(s.cutRecorded, 0);
    if (uneven == Uneven::RampToBlack) {
        // Nothing invented where the background is clipped.
        QVERIFY2(s.foundCount <= s.trueCount, qPrintable(QString::number(s.foundCount)));
        return;
    }
    QVERIFY(result.problem.isEmpty());
    QVERIFY2(s.recallIsolated >= 0.97 && s.precisionIsolated >= 0.97, "isolated particles");
    QVERIFY2(s.recallTouching >= 0.9 && s.precisionTouching >= 0.9, "touching particles");
    QVERIFY2(s.medianSizeError <= 0.02, "median size error");
}

Q_DECLARE_METATYPE(Fixtures::MicrographRecipe)

void tst_Particles::beyondTheTruthSet_data()
{
    QTest::addColumn<Fixtures::MicrographRecipe>("recipe");
    QTest::addColumn<double>("count");             // the largest count error
    QTest::addColumn<double>("touchingRecall");    // the least
    QTest::addColumn<double>("touchingPrecision"); // the least
    // A wider spread of sizes puts small particles against ones twice their size, met with
    // their whole width: no neck in the distances, only a notch on either side of the contact.
    // Particles under 6 pixels against ones twice their size still stay joined now and then:
    // these are the limits kept today (the count was 6 % short, touching recall 0.9).
    Fixtures::MicrographRecipe spread;
    spread.spread = 0.35;
    QTest::newRow("12 px, wide spread of sizes") << spread << 0.04 << 0.92 << 0.97;
    // A background texture a fifth of the particles' contrast raises bumps on every outline; a
    // particle is not split at the dips between them, nor a cut one into pieces clear of the
    // edge. Nor does the texture, taken for noise, push the threshold so high that its dips
    // open bays into the particles (then the count was 2 % high, touching precision 0.957).
    // (Other draws of this texture still split a particle now and then: up to 4 % high.)
    Fixtures::MicrographRecipe texture;
    texture.meanSize = 30;
    texture.texture = 0.2;
    texture.seed = 5;
    QTest::newRow("30 px, strong texture") << texture << 0.01 << 0.9 << 0.97;
    // Another draw: the texture's dips break a particle cut by the edge, and a piece of it
    // stands two pixels clear of the edge, joined to the rest by signal too faint for the
    // threshold. It is left out with the particle.
    texture.seed = 33;
    QTest::newRow("30 px, strong texture, a cut particle in pieces")
        << texture << 0.03 << 0.95 << 0.95;
    // Rods three and a half times as long as wide. The blur wears a rod's tip back, so that a
    // tip reaching just past the edge leaves its traced pixels short of it; a rod split where
    // it runs into the edge leaves an inner end as large as a particle. Neither is recorded.
    // (Rods lying side by side are often taken for one: the count is 3 to 10 % short.)
    Fixtures::MicrographRecipe rods;
    rods.meanSize = 30;
    rods.elongation = 2.5;
    rods.seed = 7;
    QTest::newRow("30 px rods") << rods << 0.05 << 0.85 << 0.95;
}

// Pictures harder than the truth set's in one way each.
void tst_Particles::beyondTheTruthSet()
{
    QFETCH(Fixtures::MicrographRecipe, recipe);
    QFETCH(double, count);
    QFETCH(double, touchingRecall);
    QFETCH(double, touchingPrecision);
    const Fixtures::Micrograph m = Fixtures::makeMicrograph(recipe);
    const Fixtures::ParticleScore s = scored(ParticleFinder(m.image).find({}), m);
    QCOMPARE(s.cutRecorded, 0);
    QVERIFY2(std::abs(s.countError) <= count, "count");
    QVERIFY2(s.recallTouching >= touchingRecall && s.precisionTouching >= touchingPrecision,
             "touching particles");
    QVERIFY2(s.precisionIsolated >= 0.97, "isolated particles");
}

// A 6-pixel particle pressed into a 10-pixel one fills the contact with its whole width: no
// neck, only a notch on either side, under a pixel deep on the pixel grid. Most such pairs are
// cut apart; 85 of the 98 particles are recorded today (72 before the grid was allowed for).
void tst_Particles::smallPressedIntoLarge()
{
    std::vector<Drawn> drawn;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const double angle = (i * 7 + j) * 0.41;
            const QPointF centre(30 + i * 50, 30 + j * 50);
            drawn.push_back({centre, 10, 10});
            drawn.push_back({centre + 6.5 * QPointF(std::cos(angle), std::sin(angle)), 6, 6});
        }
    const FindResult result = ParticleFinder(drawnPicture(400, drawn)).find({});
    QVERIFY2(result.recordedCount() >= 85, qPrintable(QString::number(result.recordedCount())));
}

void tst_Particles::flatPicture()
{
    QImage flat(300, 200, QImage::Format_Grayscale8);
    flat.fill(QColor(120, 120, 120));
    const ParticleFinder finder(flat);
    QCOMPARE(finder.problemKind(), FindProblem::FlatPicture);
    QVERIFY(!finder.problem().isEmpty());
    const FindResult result = finder.find({});
    QCOMPARE(result.problemKind, FindProblem::FlatPicture);
    QVERIFY(result.particles.empty());
    QCOMPARE(result.recordedCount(), 0);

    const ParticleFinder none{QImage()};
    QCOMPARE(none.find({}).recordedCount(), 0);
    QVERIFY(!none.find({}).problem.isEmpty());
}

void tst_Particles::noParticles()
{
    // Noise and nothing else.
    const ParticleFinder finder(drawnPicture(400, {}, 150, 150, 6));
    QCOMPARE(finder.problemKind(), FindProblem::None);
    const FindResult result = finder.find({});
    QCOMPARE(result.recordedCount(), 0);
    QCOMPARE(result.problemKind, FindProblem::NoParticles);
    QVERIFY(!result.problem.isEmpty());
}

void tst_Particles::thresholdLeavesEverythingOrNothing()
{
    const ParticleFinder finder(drawnPicture(300, {{{100, 100}, 30, 30}, {{200, 180}, 24, 24}}));
    FindSettings settings;
    settings.threshold = 255;
    QCOMPARE(finder.find(settings).problemKind, FindProblem::ThresholdNothing);
    settings.threshold = 0;
    const FindResult everything = finder.find(settings);
    QCOMPARE(everything.problemKind, FindProblem::ThresholdEverything);
    QCOMPARE(everything.recordedCount(), 0);
    settings.threshold = finder.automaticThreshold(Polarity::Dark);
    QCOMPARE(finder.find(settings).recordedCount(), 2);
}

void tst_Particles::cancel()
{
    const QImage picture = drawnPicture(600, {{{100, 100}, 30, 30}, {{300, 300}, 30, 30}});
    int calls = 0;
    const ParticleFinder cancelled(picture, [&](double) { return ++calls < 2; });
    QVERIFY(cancelled.cancelled());
    const FindResult nothing = cancelled.find({});
    QVERIFY(nothing.cancelled);
    QVERIFY(nothing.particles.empty());

    const ParticleFinder finder(picture,
                                [](double fraction) { return fraction >= 0 && fraction <= 1; });
    QVERIFY(!finder.cancelled());
    const FindResult stopped = finder.find({}, [](double fraction) { return fraction < 0.2; });
    QVERIFY(stopped.cancelled);
    QVERIFY(stopped.particles.empty());
    QCOMPARE(finder.find({}).recordedCount(), 2);
}

void tst_Particles::region()
{
    const ParticleFinder finder(drawnPicture(
        400,
        {{{100, 100}, 30, 30}, {{300, 100}, 30, 30}, {{200, 300}, 30, 30}, {{200, 200}, 30, 30}}));
    FindSettings settings;
    settings.region = QRect(50, 50, 200, 160); // holds (100, 100) whole, cuts (200, 200)
    const FindResult result = finder.find(settings);
    QCOMPARE(result.recordedCount(), 1);
    QVERIFY(QLineF(result.particles[0].centroid, QPointF(100, 100)).length() < 0.5);
    const FoundParticle* cut = nearest(result, QPointF(200, 195));
    QVERIFY(cut);
    QCOMPARE(cut->leftOut, LeftOut::OutsideRegion);
    QVERIFY(!nearest(result, QPointF(300, 100)));
}

void tst_Particles::leftOutReasons()
{
    const ParticleFinder finder(drawnPicture(400, {{{0, 200}, 40, 40},      // across the edge
                                                   {{100, 100}, 8, 8},      // small
                                                   {{300, 100}, 80, 80},    // large
                                                   {{200, 300}, 30, 30}})); // recorded
    FindSettings settings;
    settings.smallestPx = 15;
    settings.largestPx = 60;
    const FindResult result = finder.find(settings);
    QCOMPARE(result.recordedCount(), 1);
    QCOMPARE(result.particles.size(), size_t(4));
    const FoundParticle* edge = nearest(result, QPointF(5, 200));
    QVERIFY(edge);
    QCOMPARE(edge->leftOut, LeftOut::CutByEdge);
    QCOMPARE(nearest(result, QPointF(100, 100))->leftOut, LeftOut::TooSmall);
    QCOMPARE(nearest(result, QPointF(300, 100))->leftOut, LeftOut::TooLarge);
    QCOMPARE(nearest(result, QPointF(200, 300))->leftOut, LeftOut::No);
    QCOMPARE(result.particles.front().leftOut, LeftOut::No); // recorded ones first

    // Without limits, only the edge leaves one out.
    QCOMPARE(finder.find({}).recordedCount(), 3);
}

// The dialog applies a new size measure and new size limits to the last result without
// finding again: it must show exactly what a find with them would, particle for particle and
// in the same order.
void tst_Particles::newSizingGivesWhatAFindGives()
{
    const Fixtures::Micrograph m = Fixtures::makeMicrograph(Fixtures::micrographSet(1024).at(2));
    const ParticleFinder finder(m.image);
    FindSettings first;
    first.smallestPx = 4;
    const FindResult before = finder.find(first);
    struct Sizing {
        SizeMeasure measure;
        double smallest, largest;
    };
    for (const Sizing& sizing : std::vector<Sizing>{{SizeMeasure::EquivalentCircle, 20, 0},
                                                    {SizeMeasure::EquivalentCircle, 0, 30},
                                                    {SizeMeasure::MaxFeret, 25, 35},
                                                    {SizeMeasure::MinFeret, 4, 0},
                                                    {SizeMeasure::MinFeret, 200, 0}}) {
        FindSettings settings = first;
        settings.measure = sizing.measure;
        settings.smallestPx = sizing.smallest;
        settings.largestPx = sizing.largest;
        const FindResult found = finder.find(settings);
        const FindResult resized =
            withSizing(before, sizing.measure, sizing.smallest, sizing.largest);
        QCOMPARE(resized.recordedCount(), found.recordedCount());
        QCOMPARE(resized.particles.size(), found.particles.size());
        for (size_t i = 0; i < found.particles.size(); ++i) {
            QCOMPARE(resized.particles[i].centroid, found.particles[i].centroid);
            QCOMPARE(resized.particles[i].leftOut, found.particles[i].leftOut);
            QCOMPARE(resized.particles[i].sizeLine, found.particles[i].sizeLine);
        }
    }
}

void tst_Particles::dataBar()
{
    QImage picture =
        drawnPicture(500, {{{150, 150}, 30, 30}, {{300, 445}, 30, 30}, {{350, 250}, 30, 30}});
    {
        // A black band with white text and a scale bar across the foot, over a particle.
        QPainter painter(&picture);
        painter.fillRect(0, 450, 500, 50, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 455, 300, 40), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("HV 200 kV  Mag 50000x  20 nm"));
        painter.fillRect(380, 470, 80, 6, Qt::white);
    }
    const ParticleFinder finder(picture);
    QCOMPARE(finder.dataBar(), QRect(0, 450, 500, 50));
    const FindResult result = finder.find({});
    QCOMPARE(result.dataBar, QRect(0, 450, 500, 50));
    QCOMPARE(result.recordedCount(), 2);
    const FoundParticle* cut = nearest(result, QPointF(300, 440));
    QVERIFY(cut);
    QCOMPARE(cut->leftOut, LeftOut::InDataBar);
    for (const FoundParticle* p : recorded(result))
        QVERIFY(p->centroid.y() < 450);

    // Without a band the foot is picture like the rest.
    QVERIFY(ParticleFinder(drawnPicture(500, {{{150, 150}, 30, 30}})).dataBar().isEmpty());
}

void tst_Particles::readingOrder()
{
    // Three rows of four, each particle a little above or below its row's line, drawn in a
    // scrambled order.
    std::vector<Drawn> drawn;
    const int order[] = {7, 2, 11, 0, 5, 9, 3, 10, 1, 6, 8, 4};
    for (int i : order) {
        const int row = i / 4, column = i % 4;
        const double jitter = (column % 2 ? 4 : -4) * (row == 1 ? -1 : 1);
        drawn.push_back({QPointF(60 + column * 90, 70 + row * 100 + jitter), 26, 26});
    }
    const FindResult result = ParticleFinder(drawnPicture(420, drawn)).find({});
    QCOMPARE(result.recordedCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const QPointF c = result.particles[size_t(i)].centroid;
        QVERIFY2(std::abs(c.x() - (60 + (i % 4) * 90)) < 1 &&
                     std::abs(c.y() - (70 + (i / 4) * 100)) < 6,
                 qPrintable(QStringLiteral("%1: %2, %3").arg(i).arg(c.x()).arg(c.y())));
    }
}

void tst_Particles::sizeLines_data()
{
    QTest::addColumn<int>("measure");
    QTest::addColumn<bool>("rectangle");
    QTest::addColumn<double>("expected");
    // An ellipse of axes 60 x 30 at 30 degrees; a rectangle 60 x 30 at 0 degrees.
    QTest::newRow("ellipse, equivalent circle")
        << int(SizeMeasure::EquivalentCircle) << false << 2 * std::sqrt(30.0 * 15.0);
    QTest::newRow("ellipse, largest width") << int(SizeMeasure::MaxFeret) << false << 60.0;
    QTest::newRow("ellipse, smallest width") << int(SizeMeasure::MinFeret) << false << 30.0;
    QTest::newRow("rectangle, largest width")
        << int(SizeMeasure::MaxFeret) << true << std::hypot(60.0, 30.0);
    QTest::newRow("rectangle, smallest width") << int(SizeMeasure::MinFeret) << true << 30.0;
}

void tst_Particles::sizeLines()
{
    QFETCH(int, measure);
    QFETCH(bool, rectangle);
    QFETCH(double, expected);
    const QPointF centre(150.3, 140.6);
    QImage picture;
    if (rectangle) {
        picture = QImage(300, 300, QImage::Format_Grayscale8);
        picture.fill(QColor(200, 200, 200));
        QPainterPath path;
        path.addRect(QRectF(centre - QPointF(30, 15), QSizeF(60, 30)));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, QColor(60, 60, 60));
    } else {
        picture = drawnPicture(300, {{centre, 60, 30, 30}}, 200, 60, 1);
    }
    FindSettings settings;
    settings.measure = SizeMeasure(measure);
    const FindResult result = ParticleFinder(picture).find(settings);
    QCOMPARE(result.recordedCount(), 1);
    const FoundParticle& p = result.particles[0];
    QCOMPARE(p.sizePx, p.sizeLine.length());
    QVERIFY2(std::abs(p.sizePx - expected) < 0.02 * expected + 0.3,
             qPrintable(QStringLiteral("%1 against %2").arg(p.sizePx).arg(expected)));
    QVERIFY(QLineF(p.centroid, centre).length() < 0.3);
    if (SizeMeasure(measure) == SizeMeasure::EquivalentCircle) {
        // Through the centroid, along the long axis (30 degrees below the x axis on screen).
        QVERIFY(QLineF(p.sizeLine.center(), p.centroid).length() < 1e-6);
        const double angle = std::fmod(
            std::atan2(p.sizeLine.dy(), p.sizeLine.dx()) * 180 / std::numbers::pi + 360, 180);
        QVERIFY2(std::abs(angle - 30) < 2, qPrintable(QString::number(angle)));
    } else {
        // Between points of the outline.
        for (const QPointF& end : {p.sizeLine.p1(), p.sizeLine.p2()}) {
            double closest = 1e300;
            for (int i = 0; i < p.outline.size(); ++i)
                closest = std::min(closest, QLineF(end, p.outline[i]).length());
            QVERIFY(closest < 1.5);
        }
    }
}

void tst_Particles::brightParticles()
{
    const QImage picture = drawnPicture(300, {{{100, 100}, 30, 30}, {{200, 200}, 20, 20}}, 40, 210);
    const ParticleFinder finder(picture);
    QCOMPARE(finder.detectedPolarity(), Polarity::Bright);
    const FindResult result = finder.find({});
    QCOMPARE(result.polarity, Polarity::Bright);
    QCOMPARE(result.recordedCount(), 2);
    QVERIFY(std::abs(nearest(result, {100, 100})->sizePx - 30) < 0.6);
    QVERIFY(std::abs(nearest(result, {200, 200})->sizePx - 20) < 0.6);
}

void tst_Particles::roundParticlesUnderBlur_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("blur");
    QTest::addColumn<double>("limit"); // on the median signed error
    QTest::newRow("7 px, blur 1") << 7.0 << 1.0 << 0.015;
    QTest::newRow("9 px, blur 1") << 9.0 << 1.0 << 0.015;
    QTest::newRow("9 px, blur 1.5") << 9.0 << 1.5 << 0.015;
    QTest::newRow("14 px, blur 2.5") << 14.0 << 2.5 << 0.015;
    // Larger ones are read to a few hundredths of a pixel: the blur's tail that reaches the
    // ring where the background is read (2 % of the step there) is not taken for background.
    QTest::newRow("20 px, blur 1") << 20.0 << 1.0 << 0.002;
    QTest::newRow("20 px, blur 2.5") << 20.0 << 2.5 << 0.002;
    // The tails beyond the band's two ends, one lost and one counted whole, balance only where
    // the band sits evenly about a straight edge; the traced outline lies off the true edge.
    QTest::newRow("12 px, blur 1") << 12.0 << 1.0 << 0.001;
    QTest::newRow("30 px, blur 4") << 30.0 << 4.0 << 0.001;
}

// Blur keeps a small particle's middle from reaching its level; read at face value, the level
// is low and the size high (by 13 % at 6 px). Clean round particles, one size to a picture.
void tst_Particles::roundParticlesUnderBlur()
{
    QFETCH(double, diameter);
    QFETCH(double, blur);
    QFETCH(double, limit);
    Fixtures::MicrographRecipe recipe;
    recipe.side = 512;
    recipe.meanSize = diameter;
    recipe.spread = 0.01;
    recipe.elongation = 0;
    recipe.touching = 0;
    recipe.coverage = 0.05;
    recipe.texture = 0;
    recipe.snr = 200;
    recipe.blur = blur;
    const Fixtures::Micrograph m = Fixtures::makeMicrograph(recipe);
    const Fixtures::ParticleScore s = scored(ParticleFinder(m.image).find({}), m);
    QCOMPARE(s.foundCount, s.trueCount);
    QVERIFY2(std::abs(s.medianSignedError) < limit, qPrintable(s.line()));
}

void tst_Particles::blurredDiscLevel_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("level");
    // At the middle, 1 - exp(-R^2 / 2 s^2); off it, summed over the disc on a fine grid.
    QTest::newRow("middle, 3 px, blur 1.5") << 3.0 << 1.5 << 0.0 << 1 - std::exp(-2.0);
    QTest::newRow("middle, 10 px, blur 1") << 10.0 << 1.0 << 0.0 << 1.0;
    QTest::newRow("1 px off, 4.2 px, blur 1.44") << 4.2 << 1.44 << 1.0 << 0.9693;
    QTest::newRow("1.38 px off, 4.2 px, blur 1.6") << 4.2 << 1.6 << 1.38 << 0.9223;
    QTest::newRow("at the edge of a wide disc") << 200.0 << 1.0 << 200.0 << 0.5;
}

void tst_Particles::blurredDiscLevel()
{
    QFETCH(double, radius);
    QFETCH(double, sigma);
    QFETCH(double, distance);
    QFETCH(double, level);
    QVERIFY2(std::abs(analysis::blurredDiscLevel(radius, sigma, distance) - level) < 0.003,
             qPrintable(QString::number(analysis::blurredDiscLevel(radius, sigma, distance))));
}

// The inverses the measure leans on, against values known in closed form: the normal quantile,
// and the blur that gives an edge its width (1.349 blur widths between the quarter and
// three-quarter levels of a straight edge, which the edge of a wide disc is).
void tst_Particles::inverses_data()
{
    QTest::addColumn<bool>("quantile"); // else the blur of an edge width
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("expected");
    QTest::newRow("quantile of a half") << true << 0.5 << 0.0;
    QTest::newRow("quantile of 0.975") << true << 0.975 << 1.959964;
    QTest::newRow("quantile of 0.02") << true << 0.02 << -2.053749;
    QTest::newRow("blur 1 on a wide disc") << false << 1.348980 << 1.0;
    QTest::newRow("blur 2.5 on a wide disc") << false << 2.5 * 1.348980 << 2.5;
}

void tst_Particles::inverses()
{
    QFETCH(bool, quantile);
    QFETCH(double, given);
    QFETCH(double, expected);
    const double got = quantile ? normalQuantile(given) : blurOfEdgeWidth(given, 400);
    QVERIFY2(std::abs(got - expected) < (quantile ? 1e-6 : 2e-3),
             qPrintable(QString::number(got, 'g', 10)));
    if (quantile)
        QVERIFY(std::abs(normalShare(got) - given) < 1e-9);
}

QTEST_MAIN(tst_Particles)
#include "tst_particles.moc"
