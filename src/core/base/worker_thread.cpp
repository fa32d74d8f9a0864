#include "core/base/worker_thread.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <system_error>

namespace zelq {

namespace {

std::atomic<bool> threadsRefused = false;

} // namespace

WorkerThread::WorkerThread(std::function<void()> work)
{
    if (!threadsRefused) {
        try {
            thread_ = std::thread(work);
            return;
        } catch (const std::system_error &) {
            // No thread to be had: the work is done here, and nobody waits for a thread.
        }
    }
    work();
}

void WorkerThread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

void WorkerThread::RefuseThreadsForTesting(bool refuse) { threadsRefused = refuse; }

void RunOnWorkerThread(const std::function<void()> &job, const std::function<void()> &meanwhile,
                       std::chrono::milliseconds interval)
{
    QEventLoop loop;
    QTimer ticks;
    ticks.setInterval(interval);
    if (meanwhile)
        QObject::connect(&ticks, &QTimer::timeout, &loop, meanwhile);
    ticks.start();
    // The end of the job reaches the loop as a posted event: it can't be missed before exec(),
    // and a job that ran on this thread (no thread to be had) ends the loop as soon as it starts.
    WorkerThread worker([&] {
        job();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
}

} // namespace zelq
