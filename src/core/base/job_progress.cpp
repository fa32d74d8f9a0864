/*
 * Spaces out the calls that let events be handled during a job: SmallStep thins out the clock
 * readings, Step decides by the time passed.
 */
#include "core/base/job_progress.h"

namespace zelq {

EventThrottle::EventThrottle(std::function<void()> processEvents, std::chrono::milliseconds interval)
    : processEvents_(std::move(processEvents)), intervalMs_(interval.count())
{
    clock_.start();
}

EventThrottle::EventThrottle(JobProgress &progress)
    : EventThrottle([&progress] { progress.ProcessEvents(); }, progress.EventInterval())
{
}

bool EventThrottle::SmallStep()
{
    // With an interval of 25, steps 1 to 63 return here and step 64 reads the clock; an interval
    // of 0 skips the counting.
    if (intervalMs_ > 0 && (++smallSteps_ & 63) != 0)
        return false;
    return Step();
}

bool EventThrottle::Step()
{
    if (clock_.elapsed() < intervalMs_)
        return false;
    processEvents_();
    // Restarted after the call, so time spent on events doesn't count as work.
    clock_.start();
    return true;
}

} // namespace zelq
