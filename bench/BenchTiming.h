#pragma once

// Timing for the benches: processor time beside the wall clock, because on a machine shared
// with other work the wall clock also counts the others' turns.

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <vector>

namespace BenchTiming {

// The processor time this process has used, in ms.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Repeated rounds of one piece of work, in ms.
struct Timing {
    std::vector<double> cpu, wall;
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

template <typename F> void timed(Timing& timing, F&& work)
{
    QElapsedTimer wall;
    wall.start();
    const double start = cpuMs();
    work();
    timing.cpu.push_back(cpuMs() - start);
    timing.wall.push_back(double(wall.nsecsElapsed()) / 1e6);
}

} // namespace BenchTiming
