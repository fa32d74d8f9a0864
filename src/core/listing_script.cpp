#include "listing_script.h"

#include "code_page.h"

namespace zelq {

QString ListingScript::ShellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString ListingScript::BatchQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

#ifdef Q_OS_WIN

QByteArray ListingScript::Text(const QString &unpackerExe, const QString &packDir, const QString &contentsFile)
{
    const auto oem = [](const QString &path) { return CodePage::ToOem(BatchQuoted(path)); };
    return QByteArray("Echo off\r\n") + oem(unpackerExe) + " -l " + oem(packDir) + " > " + oem(contentsFile)
           + "\r\nErase /q /f \"%~nx0\"\r\n";
}

QString ListingScript::Interpreter() { return QStringLiteral("cmd.exe"); }

QStringList ListingScript::InterpreterArguments(const QString &scriptPath)
{
    // cmd's own command line (not split further): with /s, cmd takes away exactly the outer
    // pair of quotes, so a path with blanks and & ( ) @ ^ stays one quoted word. Without it cmd
    // keeps the quotes only when nothing special stands between them. No AutoRun commands (/d).
    return {QStringLiteral("/d"), QStringLiteral("/s"), QStringLiteral("/c"), QStringLiteral("\"\"") + scriptPath + QStringLiteral("\"\"")};
}

#else

QByteArray ListingScript::Text(const QString &unpackerExe, const QString &packDir, const QString &contentsFile)
{
    // The shell wants LF line ends: a CR would become part of the last word of each line.
    const QString command = ShellQuoted(unpackerExe) + QStringLiteral(" -l ") + ShellQuoted(packDir)
                            + QStringLiteral(" > ") + ShellQuoted(contentsFile);
    return QByteArray("#!/bin/sh\n") + command.toLocal8Bit() + "\nrm -f -- \"$0\"\n";
}

QString ListingScript::Interpreter() { return QStringLiteral("/bin/sh"); }

QStringList ListingScript::InterpreterArguments(const QString &scriptPath) { return {scriptPath}; }

#endif

} // namespace zelq
