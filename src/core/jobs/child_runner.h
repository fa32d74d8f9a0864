#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/base/result.h"

namespace zelq {

// How a wait for a child program ended.
enum class WaitEnd {
    ChildEnded,  // the program ran to its end
    Interrupted, // the program is quitting: the wait was given up
    Cancelled,   // Cancel ended the program (RunToFile's runs only)
};

// How a program that was waited for ended.
struct ChildEnd {
    WaitEnd wait = WaitEnd::ChildEnded;
    // Why the run failed by the way it ended: empty when it ended by itself with exit status 0
    // or was not waited for to its end; else "Exit status N", the signal's name or the
    // exception's code.
    QString failure;
};

// Takes a child's output as it comes, standard output and standard error as one stream.
using OutputReader = std::function<void(QByteArrayView bytes)>;

// Starts other programs and waits for them, the window going on handling its events
// meanwhile. Every start of a child program goes through here. Arguments are handed over
// whole, with no shell in between.
class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    // Fails only when the program could not be started: the system's text and the program.
    // Its output goes to `read` when given, else where the runner's own goes. A quit
    // (InterruptWaits) leaves the program running; Cancel does not touch it.
    virtual Result<ChildEnd> RunAndWait(const QString &program, const QStringList &arguments,
                                        const OutputReader &read = {}) = 0;
    // The same, with the program's standard output going into `outputFile` (created or
    // emptied first; none when empty). Fails as well when the program crashed or its exit
    // status was not 0: why, for a message box, naming `endOf`. That is the program whose end
    // `program` passes on (a script's shell passes on its unpacker's), else `program` itself.
    // What such a run writes is of use only whole: Cancel (CancelRuns) and a quit
    // (InterruptWaits) end the program, with every program it started, and remove
    // `outputFile`; the run then answers Cancelled or Interrupted.
    virtual Result<WaitEnd> RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                                      const QString &endOf) = 0;
    // Ends the wait in progress, if any: the program is quitting.
    virtual void InterruptWaits() = 0;
    // Cancel was pressed: ends the RunToFile run in progress, if any.
    virtual void CancelRuns() = 0;
};

} // namespace zelq
