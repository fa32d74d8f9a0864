#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zelq {

// The one way the program starts a thread: `work` runs on a thread of its own, and when the
// system has no thread to give (std::thread's std::system_error), it runs on the calling thread
// at once, before the constructor returns. Work that a second thread only helps with, taking
// its pieces from a counter it shares with the calling thread, is then all done here; nothing
// waits for a thread that never ran. The destructor waits for the work to end.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread() { Join(); }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Waits for the work to end; at once when it ran on the calling thread or has been waited for.
    void Join();

    // Every later start fails as when the system has no thread to give, until called with false:
    // how the tests see the program work without threads.
    static void RefuseThreadsForTesting(bool refuse);

private:
    std::thread thread_;
};

// Runs `job` on a thread of its own while the calling thread goes on handling its events, so
// that a window stays alive however long a single step of the job takes, and returns when
// the job has ended. `meanwhile` runs on the calling thread every `interval` while the job
// runs. When the calling thread's event handling is ended early (the application quits), it
// still waits for the job.
void RunOnWorkerThread(const std::function<void()> &job, const std::function<void()> &meanwhile,
                       std::chrono::milliseconds interval);

} // namespace zelq
