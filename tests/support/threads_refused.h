#pragma once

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

} // namespace zelq::test
