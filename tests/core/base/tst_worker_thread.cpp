#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "core/base/worker_thread.h"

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

    void returnsOnlyWhenTheJobHasEnded()
    {
        bool ended = false;
        RunOnWorkerThread(
            [&] {
                QThread::msleep(50);
                ended = true;
            },
            {}, 10ms);
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_worker_thread.moc"
