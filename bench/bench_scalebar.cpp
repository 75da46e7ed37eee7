// Times Set -> Find scale bar's work on a 4096 x 3072 micrograph with a bar in its data bar:
// finding the bar, its ends and reading its label.
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_scalebar
// Prints the first call (which loads the reader's English model) and the median of the calls
// after it, in processor and wall time; the exit status is 1 when the bar is not found where it
// was drawn, its label is misread, or the median takes more than 300 ms.

#include "BenchTiming.h"
#include "analysis/ScaleBar.h"
#include "fixtures/ScaleBarPictures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using BenchTiming::cpuMs;

constexpr int kRounds = 7;
constexpr double kAllowedMs = 300;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Fixtures::BarPicture spec;
    spec.width = 4096;
    spec.height = 3072;
    spec.left = 3201.37;
    spec.top = 2900.4;
    spec.length = 612.6;
    spec.thickness = 9;
    spec.fontPixels = 60;
    spec.label = QStringLiteral("1 \u00B5m");
    const QImage picture = Fixtures::barPicture(spec);

    std::vector<double> cpu, wall;
    for (int i = 0; i <= kRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double start = cpuMs();
        const auto bar = analysis::findScaleBar(picture);
        cpu.push_back(cpuMs() - start);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!bar || std::abs(bar->left - spec.trueLeft()) > 1 ||
            std::abs(bar->right - spec.trueRight()) > 1 || !bar->label || bar->label->value != 1 ||
            bar->label->exponent != -6) {
            std::printf("the bar was not found as drawn\n");
            return 1;
        }
    }
    const double firstCpu = cpu.front(), firstWall = wall.front();
    cpu.erase(cpu.begin());
    wall.erase(wall.begin());
    std::printf("find scale bar, %d x %d RGB32: first call %.0f ms processor / %.0f ms wall; "
                "median of %d after it %.1f ms processor / %.1f ms wall (limit %.0f ms)\n",
                picture.width(), picture.height(), firstCpu, firstWall, kRounds, median(cpu),
                median(wall), kAllowedMs);
    return median(cpu) <= kAllowedMs ? 0 : 1;
}
