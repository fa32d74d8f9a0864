#include "core/merge/background_removal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
        std::unique_lock lock(mutex_);
        pending_.push_back(std::move(root));
        if (running_)
            return;
        // The previous thread has said it is done; it only has to be joined.
        if (thread_.joinable())
            thread_.join();
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    }

    void Wait()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !running_; });
        if (thread_.joinable())
            thread_.join();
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

    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::filesystem::path> pending_;
    bool running_ = false;
    std::thread thread_;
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
