#include "core/merge/background_removal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "core/base/worker_thread.h"
#include "core/merge/file_transfer.h"

namespace zelq {

namespace {

// One thread that removes the trees handed to it, started when the first one comes and ended
// when there is nothing left to do, so that no thread lingers between merges.
class BackgroundRemover {
public:
    ~BackgroundRemover() { Wait(); }

    void Add(std::filesystem::path root)
    {
        const std::lock_guard starting(starting_);
        {
            const std::lock_guard lock(mutex_);
            pending_.push_back(std::move(root));
            if (running_)
                return;
            running_ = true;
        }
        // The previous thread has said it is done: emplace only joins it. Without a thread to
        // be had, the removal runs now, on the calling thread.
        thread_.emplace([this] { Run(); });
    }

    void Wait()
    {
        const std::lock_guard starting(starting_);
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return !running_; });
        }
        thread_.reset();
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!pending_.empty()) {
            const std::filesystem::path root = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            RemoveTreeOnTwoThreads(root);
            lock.lock();
        }
        running_ = false;
        idle_.notify_all();
    }

    std::mutex starting_; // held while a thread is started or joined; Run never takes it
    std::mutex mutex_;    // guards pending_ and running_
    std::condition_variable idle_;
    std::deque<std::filesystem::path> pending_;
    bool running_ = false;
    std::optional<WorkerThread> thread_;
};

BackgroundRemover &Remover()
{
    static BackgroundRemover remover;
    return remover;
}

} // namespace

void RemoveTreeInBackground(std::filesystem::path root) { Remover().Add(std::move(root)); }

void WaitForBackgroundRemovals() { Remover().Wait(); }

} // namespace zelq
