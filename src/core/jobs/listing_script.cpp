#include "core/jobs/listing_script.h"

#include <cerrno>

#include "core/base/native_path.h"
#include "core/base/system_error.h"
#include "core/text/code_page.h"

namespace zelq {

namespace {

// `path` quoted for the batch script, in the OEM code page. On Windows a path with letters the
// code page lacks (a Cyrillic program folder on an English system) is written in its short
// form, which names the same file in characters every code page has.
Result<QByteArray> OemQuoted(const QString &path)
{
    std::optional<QByteArray> oem = CodePage::ToOem(ListingScript::BatchQuoted(path));
#ifdef Q_OS_WIN
    if (!oem)
        oem = CodePage::ToOem(ListingScript::BatchQuoted(ShortPathForm(path)));
#endif
    if (!oem)
        return Fail(SystemErrorText(EILSEQ) + u' ' + path);
    return *oem;
}

} // namespace

QString ListingScript::BatchQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

Result<QByteArray> ListingScript::BatchText(const QString &unpackerExe, const QString &packDir,
                                            const QString &contentsFile, const QString &option)
{
    const Result<QByteArray> unpacker = OemQuoted(unpackerExe);
    const Result<QByteArray> packages = OemQuoted(packDir);
    const Result<QByteArray> contents = OemQuoted(contentsFile);
    for (const Result<QByteArray> *path : {&unpacker, &packages, &contents}) {
        if (!path->Ok())
            return Fail(path->Error());
    }
    return "Echo off\r\n" + unpacker.Value() + ' ' + option.toLatin1() + ' ' + packages.Value() + " > "
           + contents.Value() + "\r\nErase /q /f \"%~f0\" & exit /b %ERRORLEVEL%\r\n";
}

Result<ListingCommand> ListingScript::Command(const QString &unpackerExe, const QString &packDir,
                                              const QString &contentsFile, [[maybe_unused]] const QString &scriptPath,
                                              const QString &option)
{
#ifdef Q_OS_WIN
    // cmd's own command line (the process runner hands it over unsplit): with /s, cmd takes
    // away exactly the outer pair of quotes, so a path with blanks and & ( ) @ ^ stays one
    // quoted word; without it cmd keeps the quotes only when nothing special stands between
    // them. No AutoRun commands (/d).
    Result<QByteArray> script = BatchText(unpackerExe, packDir, contentsFile, option);
    if (!script.Ok())
        return Fail(script.Error());
    const QString quotedScript = QStringLiteral("\"\"") + scriptPath + QStringLiteral("\"\"");
    return ListingCommand{QStringLiteral("cmd.exe"),
                          {QStringLiteral("/d"), QStringLiteral("/s"), QStringLiteral("/c"), quotedScript},
                          QString(),
                          std::move(script.Value())};
#else
    return ListingCommand{unpackerExe, {option, packDir}, contentsFile, QByteArray()};
#endif
}

} // namespace zelq
