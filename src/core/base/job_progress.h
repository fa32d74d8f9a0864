#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>

namespace zelq {

// How long a job on the window thread may work before the window handles its events again:
// often enough that Cancel and window moves feel immediate, seldom enough to cost nothing.
inline constexpr std::chrono::milliseconds kEventInterval(25);

// The window's side of a long job: the progress bar and line, a moment now and then for the
// window's events, and whether the user asked the job to stop. A job only reads cancellation
// here; it never clears or sets it.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    virtual void SetMaximum(int maximum) = 0;
    virtual void SetPosition(int position) = 0;
    // The progress line: `text` followed by `detail`, which the window may shorten to fit.
    virtual void SetLabel(const QString &text, const QString &detail = {}) = 0;
    // Lets the window handle the events that arrived meanwhile.
    virtual void ProcessEvents() = 0;
    virtual bool Cancelled() const = 0;
    // The longest stretch of work between two ProcessEvents calls (see EventThrottle). Zero
    // asks for a call at every step, which lets tests act at an exact step.
    virtual std::chrono::milliseconds EventInterval() const { return kEventInterval; }
};

// Progress that nobody watches: shows nothing, never stops for events, is never cancelled.
class SilentProgress final : public JobProgress {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void SetLabel(const QString &, const QString & = {}) override {}
    void ProcessEvents() override {}
    bool Cancelled() const override { return false; }
    std::chrono::milliseconds EventInterval() const override { return std::chrono::hours(24); }
};

// Calls `processEvents` between the steps of a job once `interval` has passed since the last
// call (or since it was made). The one place that decides how often a long job on the window
// thread lets the window breathe.
class EventThrottle {
public:
    EventThrottle(std::function<void()> processEvents, std::chrono::milliseconds interval = kEventInterval);
    explicit EventThrottle(JobProgress &progress);

    // After one of many small steps: the clock is read only every 64 steps, which keeps the
    // check out of the cost of a step. True when events were processed now.
    bool SmallStep();
    // After a step that may take a while on its own. True when events were processed now.
    bool Step();

private:
    std::function<void()> processEvents_;
    qint64 intervalMs_;
    QElapsedTimer clock_;
    unsigned smallSteps_ = 0;
};

} // namespace zelq
