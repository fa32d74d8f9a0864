/*
 * Derives the paths of the program's files and default folders from its executable's path by
 * editing strings alone, without asking the disk. ForExecutable unifies the separators first,
 * because the splitting helpers know only kPathSeparator and the drive colon, then has
 * NameOwnFiles fill the members that WithOwnFilesIn refills for another folder. ChooseDirectories
 * picks between these defaults and the typed folders.
 */
#include "core/settings/program_paths.h"

namespace zelq {

namespace {

#ifdef Q_OS_WIN
constexpr auto kUnpackerName = u"zelqunpack.exe";
constexpr auto kScriptExtension = u".bat";
bool IsDriveColon(QChar c) { return c == u':'; }
// Qt reports the executable with forward slashes; the program's own paths use backslashes.
QString WithOwnSeparators(const QString &path)
{
    QString native = path;
    return native.replace(u'/', u'\\');
}
#else
constexpr auto kUnpackerName = u"zelqunpack";
constexpr auto kScriptExtension = u".sh";
bool IsDriveColon(QChar) { return false; }
QString WithOwnSeparators(const QString &path) { return path; }
#endif

bool IsDelimiter(QChar c) { return c == kPathSeparator || IsDriveColon(c); }

// Gives the index of the last separator or drive colon, or -1. With alsoDot a dot counts too, and
// whichever stands last wins, so a dot in a folder's name is not taken for an extension.
qsizetype LastDelimiter(const QString &path, bool alsoDot)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsDelimiter(path[i]) || (alsoDot && path[i] == u'.'))
            return i;
    }
    return -1;
}

void NameOwnFiles(ProgramPaths &paths, const QString &filesBase)
{
    paths.FilesBase = filesBase;
    // This name is fixed, so executables of different names in one folder share the file; the
    // names below follow the executable's.
    paths.ContentsFile = DirectoryPart(filesBase) + kPathSeparator + QStringLiteral("zelq_packages_contents");
    paths.ConfigFile = ReplaceExtension(filesBase, QStringLiteral(".cfg"));
    paths.ListingScript = ReplaceExtension(filesBase, QString::fromUtf16(kScriptExtension));
    paths.UnpackListFile = ReplaceExtension(filesBase, QStringLiteral(".fv"));
}

} // namespace

QString DirectoryPart(const QString &path)
{
    const qsizetype last = LastDelimiter(path, false);
    if (last < 0)
        return {};
    // A separator right after another delimiter stays: "C:\a.exe" gives "C:\", as "C:" alone means
    // the drive's current directory, while "C:\x\a.exe" gives "C:\x".
    const bool dropSeparator = path[last] == kPathSeparator && last > 0 && !IsDelimiter(path[last - 1]);
    return path.left(dropSeparator ? last : last + 1);
}

QString ReplaceExtension(const QString &path, const QString &extension)
{
    const qsizetype last = LastDelimiter(path, true);
    if (last >= 0 && path[last] == u'.')
        return path.left(last) + extension;
    return path + extension;
}

ProgramPaths ProgramPaths::ForExecutable(const QString &givenPath)
{
    const QString executablePath = WithOwnSeparators(givenPath);
    ProgramPaths paths;
    paths.AppDir = DirectoryPart(executablePath);
    const QString inAppDir = paths.AppDir + kPathSeparator;
    paths.UnpackerExe = inAppDir + QString::fromUtf16(kUnpackerName);
    NameOwnFiles(paths, executablePath);
    paths.DefaultPackDir = inAppDir + QStringLiteral("res_packages");
    paths.DefaultUnpackDir = inAppDir + QStringLiteral("res_unpack");
    // A folder of the user's, only ever read: the unpack never writes into it (see UnpackJob).
    paths.DefaultCompDir = paths.DefaultUnpackDir + kPathSeparator + QStringLiteral("tmp");
    return paths;
}

ProgramPaths ProgramPaths::WithOwnFilesIn(const QString &folder) const
{
    ProgramPaths moved = *this;
    // With no delimiter found, -1 + 1 makes mid(0) take the whole name.
    const QString fileName = FilesBase.mid(LastDelimiter(FilesBase, false) + 1);
    NameOwnFiles(moved, WithOwnSeparators(folder) + kPathSeparator + fileName);
    return moved;
}

JobDirectories ChooseDirectories(const ProgramOptions &options, const ProgramPaths &paths)
{
    if (options.userPath)
        return {options.packPath, options.unpackPath};
    return {paths.DefaultPackDir, paths.DefaultUnpackDir};
}

} // namespace zelq
