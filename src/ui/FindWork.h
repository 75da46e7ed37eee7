#pragma once

#include "analysis/Particles.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

namespace analysis {
class ParticleFinder;
}

// Finding particles off the interface thread: the picture is prepared once, then each request
// is found in turn, the latest request replacing any that has not started and stopping the one
// that runs, whose answer nobody wants any more. Progress is read from the worker every few tens
// of milliseconds, and every result comes back whole on the interface thread.
class FindWork : public QObject {
    Q_OBJECT
  public:
    explicit FindWork(const QImage& picture, QObject* parent = nullptr);
    ~FindWork() override; // cancels and waits for the worker

    void prepare();
    void cancel();
    bool prepared() const { return m_finder != nullptr; }
    const analysis::ParticleFinder* finder() const { return m_finder.get(); }
    // The picture at most kPreviewSide pixels on a side, once prepared.
    static constexpr int kPreviewSide = 1200;
    const QImage& preview() const { return m_preview; }

    // Finds with `settings` once the worker is free; a newer request replaces a waiting one and
    // stops a running one.
    void find(const analysis::FindSettings& settings);
    bool busy() const { return m_running || m_waiting.has_value(); }

  signals:
    void progress(int percent);
    void preparedOk();
    // Why the picture cannot be prepared or a find failed; never None.
    void failed(analysis::FindProblem problem);
    void found(const analysis::FindResult& result);

  private:
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<int> latestRequest{0}; // a find for an older one stops
        std::atomic<int> permille{0};
    };
    struct Prepared {
        std::shared_ptr<analysis::ParticleFinder> finder;
        analysis::FindProblem problem = analysis::FindProblem::None;
        QImage preview;
    };
    struct Found {
        analysis::FindResult result;
        analysis::FindProblem problem = analysis::FindProblem::None;
    };
    void onPrepared();
    void startWaiting();
    void onFound();

    QImage m_picture;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::shared_ptr<analysis::ParticleFinder> m_finder;
    QImage m_preview;
    QFutureWatcher<Prepared> m_preparing;
    QFutureWatcher<Found> m_finding;
    QTimer m_progressTimer;
    bool m_running = false;
    std::optional<analysis::FindSettings> m_waiting;
};
