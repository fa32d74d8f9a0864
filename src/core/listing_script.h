#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zelq {

// The small script that runs the unpacker's listing with its output redirected into the
// listing file. Every path in it is quoted for its interpreter, so no configured path can
// run a command.
class ListingScript {
public:
    // The script's bytes: a `/bin/sh` script on Linux, a `.bat` for cmd on Windows (paths in
    // the OEM code page there). The last line removes the script itself.
    static QByteArray Text(const QString &unpackerExe, const QString &packDir, const QString &contentsFile);

    // The interpreter and its arguments that run the script at `scriptPath`.
    static QString Interpreter();
    static QStringList InterpreterArguments(const QString &scriptPath);

    // `text` as one word of a POSIX shell: in single quotes, a quote written as '\''.
    static QString ShellQuoted(const QString &text);
    // `text` as one argument of a batch file: in double quotes, with % doubled.
    static QString BatchQuoted(const QString &text);
};

} // namespace zelq
