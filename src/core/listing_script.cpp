#include "listing_script.h"

#include "code_page.h"

namespace zelq {

QString ListingScript::BatchQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QByteArray ListingScript::BatchText(const QString &unpackerExe, const QString &packDir, const QString &contentsFile,
                                    const QString &option)
{
    const auto oem = [](const QString &path) { return CodePage::ToOem(BatchQuoted(path)); };
    return QByteArray("Echo off\r\n") + oem(unpackerExe) + ' ' + option.toLatin1() + ' ' + oem(packDir) + " > "
           + oem(contentsFile) + "\r\nErase /q /f \"%~nx0\"\r\n";
}

ListingCommand ListingScript::Command(const QString &unpackerExe, const QString &packDir, const QString &contentsFile,
                                      [[maybe_unused]] const QString &scriptPath, const QString &option)
{
#ifdef Q_OS_WIN
    // cmd's own command line (the process runner hands it over unsplit): with /s, cmd takes
    // away exactly the outer pair of quotes, so a path with blanks and & ( ) @ ^ stays one
    // quoted word; without it cmd keeps the quotes only when nothing special stands between
    // them. No AutoRun commands (/d).
    const QString quotedScript = QStringLiteral("\"\"") + scriptPath + QStringLiteral("\"\"");
    return {QStringLiteral("cmd.exe"),
            {QStringLiteral("/d"), QStringLiteral("/s"), QStringLiteral("/c"), quotedScript},
            QString(),
            BatchText(unpackerExe, packDir, contentsFile, option)};
#else
    return {unpackerExe, {option, packDir}, contentsFile, QByteArray()};
#endif
}

} // namespace zelq
