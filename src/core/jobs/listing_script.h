#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/base/result.h"

namespace zelq {

// How "Load contents" runs the unpacker's listing, with its standard output going into the
// listing file.
struct ListingCommand {
    QString program;
    QStringList arguments;
    QString outputFile; // where the program's standard output goes; empty when `script` sees to it
    QByteArray script;  // to be written at the script's path first; empty when no script is used
};

// On Windows a small batch script beside the executable runs the unpacker with its output
// redirected, as cmd does it; every path in it is quoted for cmd, so no configured path can
// run a command. On Linux the unpacker is started itself, with no shell in between: a shell
// hides why the unpacker could not start and runs an unpacker of a foreign format as a script.
class ListingScript {
public:
    // `option` is the listing command: -l, or -L for the long listing. Fails where the batch
    // script can't hold a path (see BatchText).
    static Result<ListingCommand> Command(const QString &unpackerExe, const QString &packDir,
                                          const QString &contentsFile, const QString &scriptPath,
                                          const QString &option = QStringLiteral("-l"));

    // The batch script's bytes: paths in the OEM code page, CR LF line ends. The last line
    // removes the script itself by its full path, whatever folder cmd runs in, and ends cmd
    // with the unpacker's exit status (%ERRORLEVEL% is read before the line runs), so that
    // a failed listing is seen as one. A path with a character the OEM code page lacks is written
    // in its short form on Windows; where it has none, it fails with the system's text for it
    // and the path: written with a stand-in character, it would name another file.
    static Result<QByteArray> BatchText(const QString &unpackerExe, const QString &packDir, const QString &contentsFile,
                                        const QString &option = QStringLiteral("-l"));
    // `text` as one argument of a batch file: in double quotes, with % doubled.
    static QString BatchQuoted(const QString &text);
};

} // namespace zelq
