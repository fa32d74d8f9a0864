#pragma once

#include <chrono>
#include <functional>

namespace zelq {

// Runs `job` on a thread of its own while the calling thread goes on handling its events, so
// that a window stays alive however long a single step of the job takes, and returns when
// the job has ended. `meanwhile` runs on the calling thread every `interval` while the job
// runs. When the calling thread's event handling is ended early (the application quits), it
// still waits for the job.
void RunOnWorkerThread(const std::function<void()> &job, const std::function<void()> &meanwhile,
                       std::chrono::milliseconds interval);

} // namespace zelq
