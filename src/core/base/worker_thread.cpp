#include "core/base/worker_thread.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

namespace zelq {

void RunOnWorkerThread(const std::function<void()> &job, const std::function<void()> &meanwhile,
                       std::chrono::milliseconds interval)
{
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(job));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticks;
    ticks.setInterval(interval);
    if (meanwhile)
        QObject::connect(&ticks, &QTimer::timeout, &loop, meanwhile);
    ticks.start();
    worker->start();
    // The end of the job reaches the loop as an event, so it can't be missed before exec().
    loop.exec();
    worker->wait();
}

} // namespace zelq
