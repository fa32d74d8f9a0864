#pragma once

#include <QCoreApplication>

#include "core/base/job_progress.h"

namespace zelq::test {

// Progress that shows nothing and is never cancelled, but lets the window handle its events
// whenever the job offers it a turn, as the progress panel does.
class QuietProgress final : public JobProgress {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void SetLabel(const QString &, const QString &) override {}
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    bool Cancelled() const override { return false; }
};

} // namespace zelq::test
