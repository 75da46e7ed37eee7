#include "ui/FindWork.h"

#include "analysis/Particles.h"

#include <QPromise>
#include <QThreadPool>
#include <new>

namespace {

// The worker of the application's thread pool, with its answer in a future: QtCore's share of
// what QtConcurrent::run does, so the program needs no further Qt module.
template <typename T, typename Work> QFuture<T> runInPool(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

// The picture small enough to show whole in the dialog: a quick cut to twice the size, then a
// smooth one, so a 16384-pixel picture costs a blink and still looks like itself.
QImage previewOf(const QImage& picture)
{
    const QSize target =
        picture.size().boundedTo(QSize(FindWork::kPreviewSide, FindWork::kPreviewSide));
    const QSize fit = picture.size().scaled(target, Qt::KeepAspectRatio);
    if (fit == picture.size())
        return picture;
    QImage quick = picture;
    if (picture.width() > 2 * fit.width())
        quick = picture.scaled(fit * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return quick.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

FindWork::FindWork(const QImage& picture, QObject* parent) : QObject(parent), m_picture(picture)
{
    connect(&m_preparing, &QFutureWatcher<Prepared>::finished, this, &FindWork::onPrepared);
    connect(&m_finding, &QFutureWatcher<Found>::finished, this, &FindWork::onFound);
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this,
            [this] { emit progress(m_shared->permille.load() / 10); });
}

FindWork::~FindWork()
{
    cancel();
    m_preparing.waitForFinished();
    m_finding.waitForFinished();
}

void FindWork::cancel() { m_shared->cancel = true; }

void FindWork::prepare()
{
    const std::shared_ptr<Shared> shared = m_shared;
    const QImage picture = m_picture;
    m_progressTimer.start();
    m_preparing.setFuture(runInPool<Prepared>([shared, picture]() -> Prepared {
        const analysis::Progress progress = [shared](double fraction) {
            shared->permille = int(qBound(0.0, fraction, 1.0) * 1000);
            return !shared->cancel.load();
        };
        Prepared out;
        try {
            out.finder = std::make_shared<analysis::ParticleFinder>(picture, progress);
            out.problem =
                shared->cancel ? analysis::FindProblem::Cancelled : out.finder->problemKind();
        } catch (const std::exception&) {
            // The analysis reports its own failures; what escapes it is an allocation refused
            // on this side of it.
            out.problem = analysis::FindProblem::TooLarge;
        }
        if (out.problem != analysis::FindProblem::None)
            out.finder.reset();
        else
            out.preview = previewOf(picture);
        return out;
    }));
}

void FindWork::onPrepared()
{
    m_progressTimer.stop();
    Prepared done = m_preparing.result();
    if (done.problem != analysis::FindProblem::None) {
        emit failed(done.problem);
        return;
    }
    m_finder = std::move(done.finder);
    m_preview = std::move(done.preview);
    emit progress(100);
    emit preparedOk();
    startWaiting();
}

void FindWork::find(const analysis::FindSettings& settings)
{
    m_waiting = settings;
    ++m_shared->latestRequest;
    startWaiting();
}

void FindWork::startWaiting()
{
    if (!m_finder || m_running || !m_waiting || m_shared->cancel)
        return;
    const analysis::FindSettings settings = *m_waiting;
    m_waiting.reset();
    m_running = true;
    const std::shared_ptr<Shared> shared = m_shared;
    const std::shared_ptr<analysis::ParticleFinder> finder = m_finder;
    const int request = shared->latestRequest.load();
    m_finding.setFuture(runInPool<Found>([shared, finder, settings, request]() -> Found {
        const analysis::Progress progress = [shared, request](double) {
            return !shared->cancel.load() && shared->latestRequest.load() == request;
        };
        Found out;
        try {
            out.result = finder->find(settings, progress);
            if (!progress(1) || out.result.cancelled)
                out.problem = analysis::FindProblem::Cancelled;
            else if (out.result.problemKind == analysis::FindProblem::TooLarge)
                out.problem = analysis::FindProblem::TooLarge;
        } catch (const std::exception&) {
            out.problem = analysis::FindProblem::TooLarge;
        }
        return out;
    }));
}

void FindWork::onFound()
{
    m_running = false;
    Found done = m_finding.result();
    if (m_waiting) { // the controls moved on while this one ran
        startWaiting();
        return;
    }
    if (done.problem != analysis::FindProblem::None)
        emit failed(done.problem);
    else
        emit found(done.result);
}
