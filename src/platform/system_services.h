#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zelq {

// The show state asked of a started program's window.
enum class ShowState { Hidden = 0, Shown = 5 };

// Every start of another program and every call of the file manager goes through here, so
// that tests can put a recording stand-in in place of the real services.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Starts `program` with `arguments` (each handed over whole, no shell) and returns once it
    // has ended, handling window events meanwhile. Returns the system's error text when the
    // program could not be started.
    virtual std::optional<QString> RunAndWait(const QString &program, const QStringList &arguments,
                                              ShowState show) = 0;
    // Starts `program` hidden with its standard output going into `outputFile` (none when
    // empty) and waits as RunAndWait does. Returns why the run failed, for a message box: it
    // could not start, a signal ended it, or its exit status was not 0 (see ProcessEnd);
    // empty otherwise, and when the wait was interrupted.
    virtual QString RunToFile(const QString &program, const QStringList &arguments, const QString &outputFile) = 0;
    // Opens a folder in the file manager; returns at once. The system's text and the folder
    // when it can't be opened, else empty.
    virtual QString OpenFolder(const QString &folder) = 0;
    // Shows a file in its folder in the file manager, selected where the file manager can.
    // The system's text and the path when that fails, else empty.
    virtual QString RevealFile(const QString &file) = 0;
};

// The services in use: the real ones unless a test installed others.
SystemServices &Services();
// Installs `services` (not owned) in place of the real ones; nullptr restores the real ones.
void SetServices(SystemServices *services);

} // namespace zelq
