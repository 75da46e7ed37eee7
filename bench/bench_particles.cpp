// Finds the particles of the synthetic micrographs and prints their scores against the truth,
// and the time finding takes:
//   build/release/bench/pellisk_bench_particles [--only TEXT] [side...]   (2048 and 4096 by
//   default; --only keeps the pictures whose name holds TEXT)
// Beside the first find it times three later ones at other thresholds, as the dialog's preview
// runs them when a slider moves.
// Each picture goes through its file format and the program's loader, as a user's would.
// With --write DIR it only writes the pictures and their truth (for the comparison with
// another program, tools/imagej-compare.sh).

#include "BenchTiming.h"
#include "analysis/Particles.h"
#include "fixtures/SyntheticMicrographs.h"
#include "picture/PictureFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>

namespace {

using BenchTiming::cpuMs;

QString extensionOf(const Fixtures::Micrograph& m) { return m.recipe.format; }

QString writePicture(const QString& dir, int index, const Fixtures::Micrograph& m)
{
    const QString path = QStringLiteral("%1/micrograph%2_%3.%4")
                             .arg(dir)
                             .arg(index)
                             .arg(m.recipe.side)
                             .arg(extensionOf(m));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Fixtures::encodeMicrograph(m)) < 0)
        return {};
    return path;
}

// The truth beside the picture, one particle a line: x y a b angle touching cut nearEdge.
void writeTruth(const QString& picturePath, const Fixtures::Micrograph& m)
{
    QFile file(picturePath + QStringLiteral(".truth"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << "# " << m.recipe.name << '\n'
        << "# " << (m.recipe.darkParticles ? "dark" : "bright") << '\n';
    for (const Fixtures::TrueParticle& p : m.truth)
        out << p.centre.x() << ' ' << p.centre.y() << ' ' << p.a << ' ' << p.b << ' ' << p.angle
            << ' ' << int(p.touching) << ' ' << int(p.cut) << ' ' << int(p.nearEdge) << '\n';
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench_particles: %s\n", what);
    std::exit(1);
}

// PELLISK_PARTICLES_DEBUG: a 64-pixel corner (CX, CY) of the picture, enlarged, with the true
// outlines (green, touching ones cyan) and the found ones (red, left out yellow).
void writeOverlay(const QImage& picture, const Fixtures::Micrograph& m,
                  const analysis::FindResult& result, int index)
{
    QImage view = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&view);
    for (const Fixtures::TrueParticle& t : m.truth) {
        painter.setPen(QPen(t.touching ? Qt::cyan : Qt::green, 0));
        painter.save();
        painter.translate(t.centre);
        painter.rotate(t.angle * 180 / std::numbers::pi);
        painter.drawEllipse(QPointF(), t.a, t.b);
        painter.restore();
    }
    for (const analysis::FoundParticle& p : result.particles) {
        painter.setPen(QPen(p.leftOut == analysis::LeftOut::No ? Qt::red : Qt::yellow, 0));
        painter.drawPolygon(p.outline);
        painter.drawLine(p.sizeLine);
    }
    painter.end();
    view.copy(qEnvironmentVariableIntValue("CX"), qEnvironmentVariableIntValue("CY"), 64, 64)
        .scaled(512, 512)
        .save(QStringLiteral("/tmp/particles_debug_%1.png").arg(index));
}

// The median wall time of three finds at thresholds beside the automatic one, which reuse the
// first find's buffers as the preview's do.
double laterFindMs(const analysis::ParticleFinder& finder, const analysis::FindResult& first)
{
    std::vector<double> wall;
    for (int step : {-2, 2, 0}) {
        analysis::FindSettings settings;
        settings.threshold = first.threshold + step;
        QElapsedTimer timer;
        timer.start();
        const analysis::FindResult result = finder.find(settings);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (result.recordedCount() < first.recordedCount() / 2)
            fail("a later find lost most particles");
    }
    return BenchTiming::Timing::median(wall);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString writeDir, only;
    while (args.size() >= 2 && args[0].startsWith(QLatin1String("--"))) {
        (args[0] == QLatin1String("--write") ? writeDir : only) = args[1];
        args = args.mid(2);
    }
    QList<int> sides;
    for (const QString& a : args)
        sides << a.toInt();
    if (sides.isEmpty())
        sides = {2048, 4096};

    QTemporaryDir temporary;
    const QString dir = writeDir.isEmpty() ? temporary.path() : writeDir;
    QDir().mkpath(dir);
    std::printf("%-48s %s  prepare+find ms: wall, processor; later find: wall\n", "picture",
                qPrintable(Fixtures::ParticleScore::header()));
    int index = 0;
    for (int side : sides) {
        for (const Fixtures::MicrographRecipe& recipe : Fixtures::micrographSet(side)) {
            if (!recipe.name.contains(only))
                continue;
            const Fixtures::Micrograph m = Fixtures::makeMicrograph(recipe);
            const QString path = writePicture(dir, index++, m);
            if (path.isEmpty())
                fail("cannot write a picture");
            if (!writeDir.isEmpty()) {
                writeTruth(path, m);
                std::printf("%s\n", qPrintable(path));
                continue;
            }
            const picture::LoadedPicture loaded = picture::loadPicture(path);
            if (!loaded.ok())
                fail("cannot load a picture back");
            QElapsedTimer timer;
            timer.start();
            const double cpu0 = cpuMs();
            const analysis::ParticleFinder finder(loaded.image);
            const qint64 prepared = timer.elapsed();
            const double cpu1 = cpuMs();
            const analysis::FindResult result = finder.find({});
            const qint64 total = timer.elapsed();
            const double cpu2 = cpuMs();
            std::vector<Fixtures::FoundSize> found;
            for (const analysis::FoundParticle& p : result.particles)
                if (p.leftOut == analysis::LeftOut::No)
                    found.push_back({p.centroid, p.sizePx});
            const Fixtures::ParticleScore score = Fixtures::scoreParticles(m.truth, found);
            if (qEnvironmentVariableIsSet("PELLISK_PARTICLES_DEBUG"))
                writeOverlay(loaded.image, m, result, index - 1);
            // The work happened: particles were found, about as many as there are.
            if (result.recordedCount() < score.trueCount / 2)
                fail("far too few particles found");
            const double later = laterFindMs(finder, result);
            std::printf("%-48s %s  %5lld+%-5lld %5.0f+%-5.0f %5.0f\n",
                        qPrintable(QStringLiteral("%1 (%2)").arg(recipe.name).arg(side)),
                        qPrintable(score.line()), prepared, total - prepared, cpu1 - cpu0,
                        cpu2 - cpu1, later);
            std::fflush(stdout);
        }
    }
    return 0;
}
