#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelq {

// Runs a child program and waits for its end in a local event loop: window events keep
// flowing, and the waiting thread sleeps until the child ends.
class ProcessRunner {
public:
    // Returns the system's error text when the program could not be started. A wait that is
    // interrupted by InterruptWaits returns at once and leaves the child running.
    static std::optional<QString> RunAndWait(const QString &program, const QStringList &arguments);

    // Ends every wait in progress; called when the application is asked to quit.
    static void InterruptWaits();
};

} // namespace zelq
