#pragma once

#include <QString>
#include <QStringList>

#include "core/base/result.h"

namespace zelq {

// How a wait for a child program ended.
enum class WaitEnd {
    ChildEnded,  // the program ran to its end
    Interrupted, // the program is quitting: the wait was given up and the child runs on
};

// Starts other programs and waits for them, the window going on handling its events
// meanwhile. Every start of a child program goes through here. Arguments are handed over
// whole, with no shell in between.
class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    // Fails only when the program could not be started: the system's text and the program.
    // Its exit status is not looked at.
    virtual Result<WaitEnd> RunAndWait(const QString &program, const QStringList &arguments) = 0;
    // The same, with the program's standard output going into `outputFile` (created or
    // emptied first; none when empty). Fails as well when the program crashed or its exit
    // status was not 0: why, for a message box, naming `endOf`. That is the program whose end
    // `program` passes on (a script's shell passes on its unpacker's), else `program` itself.
    virtual Result<WaitEnd> RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                                      const QString &endOf) = 0;
    // Ends the wait in progress, if any: the program is quitting.
    virtual void InterruptWaits() = 0;
};

} // namespace zelq
