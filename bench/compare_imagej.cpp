// Scores ImageJ's particle analysis and Pellisk's finder on the same pictures against the same
// truth, side by side (tools/imagej-compare.sh writes the pictures, runs ImageJ and calls this):
//   build/release/bench/pellisk_compare_imagej DIR
// DIR holds each picture with its truth (NAME.truth, from pellisk_bench_particles --write) and
// ImageJ's results table (NAME.imagej.csv, with Area, X and Y) and time (NAME.imagej.csv.ms).

#include "analysis/Particles.h"
#include "fixtures/SyntheticMicrographs.h"
#include "picture/PictureFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// An empty list stands for a truth file that could not be opened as well as for one without
// particles; main skips both.
struct Truth {
    QString name;
    std::vector<Fixtures::TrueParticle> particles;
};

// Takes one particle a line, split at spaces: centre x and y, a, b, angle, then three flags that
// are set only by exactly "1".
Truth readTruth(const QString& path)
{
    Truth truth;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return truth;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // The first # line gives the name, less its leading "# "; once a name is set, later ones
        // are passed over.
        if (line.startsWith(QLatin1Char('#'))) {
            if (truth.name.isEmpty())
                truth.name = line.mid(2);
            continue;
        }
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Blank and short lines are dropped before f[7] is read.
        if (f.size() < 8)
            continue;
        Fixtures::TrueParticle p;
        p.centre = QPointF(f[0].toDouble(), f[1].toDouble());
        p.a = f[2].toDouble();
        p.b = f[3].toDouble();
        p.angle = f[4].toDouble();
        p.touching = f[5] == QLatin1String("1");
        p.cut = f[6] == QLatin1String("1");
        p.nearEdge = f[7] == QLatin1String("1");
        truth.particles.push_back(p);
    }
    return truth;
}

// ImageJ's results table: a header naming the columns, then one particle a row.
std::vector<Fixtures::FoundSize> readImageJ(const QString& path)
{
    std::vector<Fixtures::FoundSize> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    QTextStream in(&file);
    const QStringList header = in.readLine().split(QLatin1Char(','));
    // Columns are found by their whole names, so their order and any others beside them do not
    // matter; -1 marks a missing one.
    const qsizetype area = header.indexOf(QStringLiteral("Area"));
    const qsizetype x = header.indexOf(QStringLiteral("X"));
    const qsizetype y = header.indexOf(QStringLiteral("Y"));
    if (area < 0 || x < 0 || y < 0)
        return found;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char(','));
        // The row must reach the furthest of the three columns: with them at 1, 2 and 3 it needs
        // four fields.
        if (f.size() <= std::max({area, x, y}))
            continue;
        // The diameter of the circle of equal area: 314.16 gives 2 * sqrt(100) = 20. Nothing is
        // scaled here, so the table has to be in pixels to compare with sizePx.
        found.push_back({QPointF(f[x].toDouble(), f[y].toDouble()),
                         2 * std::sqrt(f[area].toDouble() / std::numbers::pi)});
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options out of argc and argv, so the count is checked after this.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pellisk_compare_imagej DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    std::printf("%-46s %-8s %s  %8s\n", "picture", "program",
                qPrintable(Fixtures::ParticleScore::header()), "time ms");
    double ratioSum = 0;
    int ratios = 0;
    for (const QString& name :
         dir.entryList({QStringLiteral("micrograph*")}, QDir::Files, QDir::Name)) {
        // The pattern also matches the truth, table and time files that lie beside each picture.
        if (name.contains(QLatin1String(".truth")) || name.contains(QLatin1String(".imagej")))
            continue;
        const QString path = dir.filePath(name);
        const Truth truth = readTruth(path + QStringLiteral(".truth"));
        if (truth.particles.empty())
            continue;
        const picture::LoadedPicture loaded = picture::loadPicture(path);
        if (!loaded.ok())
            continue;
        // The picture is already loaded, so the time covers building the finder and the search
        // alone.
        QElapsedTimer timer;
        timer.start();
        const analysis::ParticleFinder finder(loaded.image);
        const analysis::FindResult result = finder.find({});
        const double ours = timer.nsecsElapsed() / 1e6;
        std::vector<Fixtures::FoundSize> found;
        // Only particles the finder kept are scored; those it left out, for whatever reason, count
        // as not found.
        for (const analysis::FoundParticle& p : result.particles)
            if (p.leftOut == analysis::LeftOut::No)
                found.push_back({p.centroid, p.sizePx});
        const QString label = QStringLiteral("%1 (%2)").arg(truth.name).arg(loaded.image.width());
        std::printf("%-46s %-8s %s  %8.0f\n", qPrintable(label), "Pellisk",
                    qPrintable(Fixtures::scoreParticles(truth.particles, found).line()), ours);
        QFile timeFile(path + QStringLiteral(".imagej.csv.ms"));
        // A time file that is missing or holds no number gives 0, which keeps the picture out of
        // the mean below.
        const double theirs =
            timeFile.open(QIODevice::ReadOnly) ? timeFile.readAll().trimmed().toDouble() : 0;
        const std::vector<Fixtures::FoundSize> imagej =
            readImageJ(path + QStringLiteral(".imagej.csv"));
        std::printf("%-46s %-8s %s  %8.0f\n", "", "ImageJ",
                    qPrintable(Fixtures::scoreParticles(truth.particles, imagej).line()), theirs);
        // Averaging the ratios weighs each picture alike, however long it took: 50 ms over 100 and
        // 300 over 200 give 1.00, not 350 / 300.
        if (theirs > 0) {
            ratioSum += ours / theirs;
            ++ratios;
        }
    }
    if (ratios)
        std::printf("Pellisk's time over ImageJ's, mean of the pictures: %.2f\n",
                    ratioSum / ratios);
    return 0;
}
