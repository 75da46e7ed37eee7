// Find particles as a user runs it on a picture of 3,000 particles: the time from OK to the
// markers and rows painted, and how soon the preview follows a control on each 2048 x 2048
// micrograph of the truth set.
//   QT_QPA_PLATFORM=offscreen build/release/bench/pellisk_bench_findrecord

#include "analysis/Particles.h"
#include "common/TestSupport.h"
#include "core/Module1.h"
#include "fixtures/SyntheticMicrographs.h"
#include "platform/ListView.h"
#include "surface/PictureSurface.h"
#include "ui/FindPreview.h"
#include "ui/frmCounting.h"
#include "ui/frmFind.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_findrecord: %s\n", what);
    std::exit(1);
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// 60 x 50 dark discs of 12 pixels on a grey, slightly noisy background.
QImage gridOfParticles(int columns, int rows)
{
    const int pitch = 24;
    QImage image(columns * pitch + 40, rows * pitch + 60, QImage::Format_Grayscale8);
    image.fill(200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawEllipse(QPointF(32 + c * pitch, 32 + r * pitch), 6, 6);
    p.end();
    quint32 seed = 11;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = uchar(qBound(0, line[x] + int(seed >> 28) - 8, 255));
        }
    }
    return image;
}

void frameOf1600(frmMain* frame)
{
    frame->setWindowState(Qt::WindowNoState);
    frame->show();
    QCoreApplication::processEvents();
    frame->setGeometry(QRect(QPoint(0, 0), QSize(1600, 1000)));
    QCoreApplication::processEvents();
    frame->grab(); // fonts load on the first paint
}

void openAndCalibrate(RunUnderTest& run, const QString& file)
{
    run.seams.openAnswers << file;
    run.frame->menuOpen->trigger();
    if (!run.frame->picWindow())
        fail("the picture did not open");
    TestSupport::leftDrag(run.frame->picWindow()->pic, QPoint(20, 20), QPoint(170, 20));
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtRulerLen"), "100");
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    run.frame->menuSetScale->trigger();
    if (Module1::strMode != Module1::kModeMeasure)
        fail("the scale was not set");
}

// Runs Find particles with `inDialog` acting on the dialog once it shows what it finds.
void withFindDialog(frmMain* frame, const std::function<void(frmFind*)>& inDialog)
{
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&poll, inDialog] {
        auto* dialog = qobject_cast<frmFind*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (!QTest::qWaitFor([dialog] { return dialog->upToDate(); }, 60000))
            fail("the dialog did not find");
        inDialog(dialog);
    });
    poll.start();
    frame->menuFindParticles->trigger();
}

// Waits as the event loop does, woken by the find's answer: qWaitFor's 10 ms naps would be
// counted against the preview.
void waitUpToDate(frmFind* dialog)
{
    QDeadlineTimer deadline(60000);
    while (!dialog->upToDate()) {
        if (deadline.hasExpired())
            fail("the preview did not follow");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void recordingThousands(const QString& dir)
{
    RunUnderTest run;
    frameOf1600(run.frame);
    const QString file = dir + "/grid.png";
    gridOfParticles(60, 50).save(file);
    openAndCalibrate(run, file);
    run.frame->counting()->showNormal();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    std::size_t planned = 0;
    std::vector<QLineF> lines;
    withFindDialog(run.frame, [&](frmFind* dialog) {
        dialog->optDarker->setChecked(true);
        waitUpToDate(dialog);
        planned = dialog->linesToRecord().size();
        lines = dialog->linesToRecord();
        clock.start();
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    frmPic* image = run.frame->picWindow();
    QCoreApplication::processEvents();
    image->pic->repaint();
    run.frame->counting()->lstview->viewport()->repaint();
    const double recording = ms(clock);

    const int rows = run.frame->counting()->lstview->count();
    const int markers = image->pic->lineCount(image->lnePart) - 1;
    if (planned < 3000 || rows != int(planned) || markers != rows)
        fail("not every found particle was recorded with its marker");
    std::printf("%d found particles recorded (%d markers), from OK to painted: %.0f ms\n", rows,
                markers, recording);

    clock.restart();
    run.frame->menuRemoveFound->trigger();
    QCoreApplication::processEvents();
    image->pic->repaint();
    if (run.frame->counting()->lstview->count() != 0)
        fail("Remove found particles left rows");
    std::printf("  Remove found particles, painted: %.0f ms\n", ms(clock));

    // The same lines once more, recording and painting timed apart.
    clock.restart();
    image->recordLines(lines);
    const double recordOnly = ms(clock);
    clock.restart();
    QCoreApplication::processEvents();
    image->pic->repaint();
    run.frame->counting()->lstview->viewport()->repaint();
    std::printf("  the same lines again: recording %.0f ms, then the events and paint %.0f ms\n",
                recordOnly, ms(clock));
}

// How soon the preview follows a slider step on one micrograph, through the dialog.
void previewFollows(const QString& dir, const Fixtures::MicrographRecipe& recipe)
{
    const Fixtures::Micrograph micrograph = Fixtures::makeMicrograph(recipe);
    const QString file = dir + "/micrograph.png";
    micrograph.image.save(file);
    RunUnderTest run;
    frameOf1600(run.frame);
    openAndCalibrate(run, file);
    std::vector<double> updates;
    std::size_t found = 0;
    withFindDialog(run.frame, [&](frmFind* dialog) {
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer clock;
            clock.start();
            dialog->sldThreshold->setValue(dialog->sldThreshold->value() + (i % 2 ? -3 : 3));
            waitUpToDate(dialog);
            dialog->picPreview->repaint();
            updates.push_back(ms(clock));
            found = std::max(found, dialog->linesToRecord().size());
        }
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    });
    if (found == 0)
        fail("the preview showed no particle");
    // The analysis alone, for the share of it in the figure above.
    const analysis::ParticleFinder finder(micrograph.image);
    std::vector<double> finds;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        analysis::FindSettings settings;
        settings.threshold = finder.automaticThreshold(finder.detectedPolarity()) + i;
        if (finder.find(settings).particles.empty())
            fail("the analysis found nothing");
        finds.push_back(ms(clock));
    }
    std::printf("%-44s %5zu particles: preview %4.0f ms (analysis alone %4.0f ms)\n",
                qPrintable(recipe.name), found, median(updates), median(finds));
}

void previewFollowsOnTheSet(const QString& dir)
{
    std::printf("2048 x 2048 micrographs, from a slider step to the preview painted (median of "
                "7):\n");
    for (const Fixtures::MicrographRecipe& recipe : Fixtures::micrographSet(2048))
        previewFollows(dir, recipe);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    recordingThousands(dir.path());
    if (argc > 1 && QByteArray(argv[1]) == "--recording-only")
        return 0;
    previewFollowsOnTheSet(dir.path());
    return 0;
}
