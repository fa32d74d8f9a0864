#pragma once

#include "core/base/job_progress.h"

class QLabel;
class QProgressBar;

namespace zelq {

// A job's progress on the main window's progress panel: the bar, the line above it (the
// detail shortened in its middle when the line is too long for the label), the window's
// events handled meanwhile, and Cancel read from CancelRequested.
class ProgressPanel final : public JobProgress {
public:
    ProgressPanel(QProgressBar *bar, QLabel *label);

    void SetMaximum(int maximum) override;
    void SetPosition(int position) override;
    void SetLabel(const QString &text, const QString &detail = {}) override;
    void ProcessEvents() override;
    bool Cancelled() const override;

private:
    QProgressBar *bar_;
    QLabel *label_;
};

} // namespace zelq
