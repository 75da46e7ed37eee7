// Appends to the instant record window while it is shown, as recording does, and prints the
// cost of an append, a deletion and a look-up as the list grows:
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_record [rows]
// rows defaults to 30000. Every append is followed by the events it causes and a paint of the
// list, as a screen would show it.

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "platform/ListView.h"
#include "ui/frmCounting.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_record: %s\n", what);
    std::exit(1);
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Counts the paints the list's rows receive, so that a figure only stands for work done.
class PaintCounter : public QObject {
  public:
    long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One row as recording adds it: number and size, then the refresh, the events and a paint.
double appendRow(platform::ListView* list, int n)
{
    QElapsedTimer t;
    t.start();
    const int row = list->add(list->count() + 1, QString::number(n));
    list->setSubItem(row, 1, QString::number(1 + (n % 997) * 0.37, 'f', 2));
    list->refresh();
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
    if (rows < 3000)
        fail("give at least 3000 rows");

    RunUnderTest run;
    frmMain* frame = run.frame;
    frame->counting()->showNormal();
    QCoreApplication::processEvents();
    platform::ListView* list = frame->counting()->lstview;
    if (!list->isVisible() || frame->counting()->isMinimized())
        fail("the instant record window is not shown");
    PaintCounter painted;
    list->viewport()->installEventFilter(&painted);

    std::vector<double> thousands(1, 0.0), firstEach, lastEach;
    for (int n = 1; n <= rows; ++n) {
        const double took = appendRow(list, n);
        thousands.back() += took;
        if (n <= 1000)
            firstEach.push_back(took);
        else if (n > rows - 1000)
            lastEach.push_back(took);
        if (n % 1000 == 0 && n < rows)
            thousands.push_back(0.0);
    }
    if (list->count() != rows || list->text(rows) != QString::number(rows))
        fail("not every row was appended");
    if (painted.paints < rows)
        fail("the list was not painted after every append");
    std::printf("instant record window shown, %d x %d px list, %d rows appended, %ld paints\n",
                list->viewport()->width(), list->viewport()->height(), list->count(),
                painted.paints);
    std::printf("  appends 1-1000: %.1f ms; %d-%d: %.1f ms; ratio %.2f\n", thousands.front(),
                rows - 999, rows, thousands.back(), thousands.back() / thousands.front());
    // Medians stand firm when other work shares the machine.
    std::printf("  median append: %.3f ms of the first 1000, %.3f ms of the last; ratio %.2f\n",
                median(firstEach), median(lastEach), median(lastEach) / median(firstEach));

    // Deleting through the particle menu's command, as a user does: find, select, remove.
    const int deletions = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < deletions; ++i) {
        Module1::intSelPart = qint16(rows / 2 + i * 7);
        frame->menuDel->trigger();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
    }
    const double deleting = ms(t);
    if (list->count() != rows - deletions)
        fail("not every deletion happened");
    std::printf("  %d deletions from the middle of %d rows, each painted: %.3f ms each\n",
                deletions, rows, deleting / deletions);

    const int lookups = 2000;
    int found = 0;
    t.restart();
    for (int i = 0; i < lookups; ++i)
        found += list->findItem(QString::number(1 + (i * 7919) % rows)) > 0;
    const double looking = ms(t);
    if (found < lookups - deletions)
        fail("look-ups found too few rows");
    std::printf("  %d look-ups by number in %d rows: %.4f ms each\n", lookups, list->count(),
                looking / lookups);
    return 0;
}
