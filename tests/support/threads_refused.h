#pragma once

#include <QTest>

#include "core/base/worker_thread.h"

namespace zelq::test {

// For its lifetime, every thread the program starts is refused, as when the system has none
// to give (when `refused` is true).
class ThreadsRefused {
public:
    explicit ThreadsRefused(bool refused = true) { WorkerThread::RefuseThreadsForTesting(refused); }
    ~ThreadsRefused() { WorkerThread::RefuseThreadsForTesting(false); }
    ThreadsRefused(const ThreadsRefused &) = delete;
    ThreadsRefused &operator=(const ThreadsRefused &) = delete;
};

// The rows of a test that runs with threads and again without: a bool column "threadsRefused",
// for a ThreadsRefused in the test.
inline void AddThreadsRefusedRows()
{
    QTest::addColumn<bool>("threadsRefused");
    QTest::newRow("with threads") << false;
    QTest::newRow("no thread to be had") << true;
}

} // namespace zelq::test
