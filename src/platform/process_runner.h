#pragma once

#include "core/jobs/child_runner.h"

namespace zelq {

// Runs a child program and waits for its end in a local event loop: window events keep
// flowing, and the waiting thread sleeps until the child ends. A wait that InterruptWaits
// ends returns at once as Interrupted; RunAndWait's child is left running.
class ProcessRunner final : public ChildRunner {
public:
    // A failed end: "Exit status N", the signal's name or the exception's code.
    Result<ChildEnd> RunAndWait(const QString &program, const QStringList &arguments,
                                const OutputReader &read = {}) override;
    // Also fails with "Exit status N", the signal's name or the exception's code, then `endOf`.
    Result<WaitEnd> RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                              const QString &endOf) override;
    // Ends every wait in progress, of any ProcessRunner.
    void InterruptWaits() override;
    // Ends every RunToFile run in progress, of any ProcessRunner.
    void CancelRuns() override;
};

} // namespace zelq
