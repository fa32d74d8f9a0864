#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelq {

// How a started program ended.
struct ProcessEnd {
    enum class Kind {
        Finished,       // it ran and ended by itself: see exitCode
        FailedToStart,  // it could not be started: see startError
        Crashed,        // a signal ended it: see signal
        Interrupted,    // the wait was ended by InterruptWaits; the program runs on
    };
    Kind kind = Kind::Finished;
    int exitCode = 0;
    int signal = 0;
    QString startError;  // why it could not be started: the system's text, a blank, the path concerned

    // For a message box: why the run failed, the system's text followed by a blank and the
    // program; empty when it ended with exit status 0 or the wait was interrupted.
    QString FailureText(const QString &program) const;
};

// Runs a child program and waits for its end in a local event loop: window events keep
// flowing, and the waiting thread sleeps until the child ends.
class ProcessRunner {
public:
    // Starts `program` with `arguments`, each handed over whole, and waits for its end. With
    // an `outputFile`, the child's standard output goes into that file, created or emptied
    // first. A wait that is interrupted by InterruptWaits returns at once and leaves the child
    // running.
    static ProcessEnd Run(const QString &program, const QStringList &arguments, const QString &outputFile = {});

    // Run without an output file; only a failed start counts: its FailureText.
    static std::optional<QString> RunAndWait(const QString &program, const QStringList &arguments);

    // Ends every wait in progress; called when the application is asked to quit.
    static void InterruptWaits();
};

} // namespace zelq
