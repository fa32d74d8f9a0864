#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "core/base/worker_thread.h"
#include "threads_refused.h"

using namespace zelq;
using namespace std::chrono_literals;

class TestWorkerThread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The job can only end once the calling thread has handled events meanwhile: a timer of
    // its own and the ticks.
    void callingThreadHandlesEventsWhileTheJobRuns()
    {
        std::atomic<bool> timerFired = false;
        std::atomic<int> ticks = 0;
        QThread *jobThread = nullptr;
        QThread *tickThread = nullptr;
        bool jobSawEvents = false;
        QTimer::singleShot(0, this, [&] { timerFired = true; });

        RunOnWorkerThread(
            [&] {
                jobThread = QThread::currentThread();
                const QDeadlineTimer deadline(10s);
                while (!(timerFired && ticks >= 3) && !deadline.hasExpired())
                    QThread::msleep(1);
                jobSawEvents = timerFired && ticks >= 3;
            },
            [&] {
                tickThread = QThread::currentThread();
                ++ticks;
            },
            1ms);

        QVERIFY(jobSawEvents);
        QCOMPARE(tickThread, QThread::currentThread());
        QVERIFY(jobThread != QThread::currentThread());
    }

    // Also when no thread can be had: the job then runs on the calling thread, and the wait
    // for its end must not outlast it.
    void returnsOnlyWhenTheJobHasEnded_data() { test::AddThreadsRefusedRows(); }

    void returnsOnlyWhenTheJobHasEnded()
    {
        QFETCH(bool, threadsRefused);
        const test::ThreadsRefused refused(threadsRefused);
        bool ended = false;
        QThread *jobThread = nullptr;
        RunOnWorkerThread(
            [&] {
                jobThread = QThread::currentThread();
                QThread::msleep(50);
                ended = true;
            },
            {}, 10ms);
        QVERIFY(ended);
        QCOMPARE(jobThread == QThread::currentThread(), threadsRefused);
    }

    // A worker that can't have a thread has done its work when it is made; one that can has
    // done it when it is joined, on a thread of its own.
    void workerRunsItsWorkOnceWhereverAThreadIsHad_data() { test::AddThreadsRefusedRows(); }

    void workerRunsItsWorkOnceWhereverAThreadIsHad()
    {
        QFETCH(bool, threadsRefused);
        const test::ThreadsRefused refused(threadsRefused);
        std::atomic<int> runs = 0;
        std::atomic<QThread *> workThread = nullptr;
        std::atomic<bool> mayEnd = false;
        WorkerThread worker([&] {
            workThread = QThread::currentThread();
            while (!threadsRefused && !mayEnd)
                QThread::msleep(1);
            ++runs;
        });
        QCOMPARE(runs.load(), threadsRefused ? 1 : 0);
        mayEnd = true;
        worker.Join();
        QCOMPARE(runs.load(), 1);
        QCOMPARE(workThread.load() == QThread::currentThread(), threadsRefused);
        worker.Join(); // a second wait returns at once
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_worker_thread.moc"
