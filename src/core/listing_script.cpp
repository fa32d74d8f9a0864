#include "listing_script.h"

#include "code_page.h"

namespace zelq {

QString ListingScript::BatchQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QByteArray ListingScript::BatchText(const QString &unpackerExe, const QString &packDir, const QString &contentsFile)
{
    const auto oem = [](const QString &path) { return CodePage::ToOem(BatchQuoted(path)); };
    return QByteArray("Echo off\r\n") + oem(unpackerExe) + " -l " + oem(packDir) + " > " + oem(contentsFile)
           + "\r\nErase /q /f \"%~nx0\"\r\n";
}

ListingCommand ListingScript::Command(const QString &unpackerExe, const QString &packDir, const QString &contentsFile,
                                      [[maybe_unused]] const QString &scriptPath)
{
#ifdef Q_OS_WIN
    return {QStringLiteral("cmd.exe"), {QStringLiteral("/d"), QStringLiteral("/c"), scriptPath}, QString(),
            BatchText(unpackerExe, packDir, contentsFile)};
#else
    return {unpackerExe, {QStringLiteral("-l"), packDir}, contentsFile, QByteArray()};
#endif
}

} // namespace zelq
