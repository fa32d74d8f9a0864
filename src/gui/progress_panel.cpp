/*
 * Passes a job's progress calls on to two widgets that it does not own and that must outlive it.
 */
#include "gui/progress_panel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

#include "gui/program_state.h"
#include "gui/window_look.h"

namespace zelq {

ProgressPanel::ProgressPanel(QProgressBar *bar, QLabel *label) : bar_(bar), label_(label) {}

void ProgressPanel::SetMaximum(int maximum) { bar_->setMaximum(maximum); }

void ProgressPanel::SetPosition(int position) { bar_->setValue(position); }

void ProgressPanel::SetLabel(const QString &text, const QString &detail)
{
    label_->setText(FitLabelLine(label_, text, detail));
}

// Events handled here can run any window code, a Cancel press included, before the job goes on.
void ProgressPanel::ProcessEvents() { QCoreApplication::processEvents(); }

bool ProgressPanel::Cancelled() const { return CancelRequested; }

} // namespace zelq
