#include "core/merge/background_removal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "core/base/folder_ownership.h"
#include "core/base/worker_thread.h"
#include "core/merge/file_transfer.h"

namespace zelq {

namespace {

// RemoveLeftoverInBackground's removal, on the remover's thread.
void RemoveLeftover(const std::filesystem::path &root)
{
    std::optional<FolderLock> lock = FolderLock::TakeOverLeftover(root);
    if (!lock)
        return;
    std::vector<std::filesystem::path> content;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!IsOwnershipFileName(it->path().filename().native()))
            content.push_back(it->path());
    }
    for (const std::filesystem::path &entry : content)
        RemoveTreeOnTwoThreads(entry);
    lock->Release();
    RemoveTree(root);
}

// One thread that removes the trees handed to it, started when the first one comes and ended
// when there is nothing left to do, so that no thread lingers between merges.
class BackgroundRemover {
public:
    ~BackgroundRemover() { Wait(); }

    void Add(std::filesystem::path root, bool leftover)
    {
        const std::lock_guard starting(starting_);
        {
            const std::lock_guard lock(mutex_);
            pending_.push_back({std::move(root), leftover});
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
            const Removal removal = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            if (removal.leftover)
                RemoveLeftover(removal.root);
            else
                RemoveTreeOnTwoThreads(removal.root);
            lock.lock();
        }
        running_ = false;
        idle_.notify_all();
    }

    struct Removal {
        std::filesystem::path root;
        bool leftover; // RemoveLeftover's, not a whole tree without a question
    };

    std::mutex starting_; // held while a thread is started or joined; Run never takes it
    std::mutex mutex_;    // guards pending_ and running_
    std::condition_variable idle_;
    std::deque<Removal> pending_;
    bool running_ = false;
    std::optional<WorkerThread> thread_;
};

BackgroundRemover &Remover()
{
    static BackgroundRemover remover;
    return remover;
}

} // namespace

void RemoveTreeInBackground(std::filesystem::path root) { Remover().Add(std::move(root), false); }

void RemoveLeftoverInBackground(std::filesystem::path root) { Remover().Add(std::move(root), true); }

void WaitForBackgroundRemovals() { Remover().Wait(); }

} // namespace zelq
