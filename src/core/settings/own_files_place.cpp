#include "core/settings/own_files_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "core/base/file_place.h"

namespace zelq {

namespace {

// The user's file, left where it was, goes on being read: copied unless the data folder has
// one already, and writable there whatever it was in a folder that can't be written. Only a
// file is copied: a named pipe in its place would keep the start waiting for good.
void CopyUnlessKept(const QString &from, const QString &to)
{
    if (WhatPathLeadsTo(from) != PlaceHolds::File || WhatStandsAt(to) != PlaceHolds::Nothing || !QFile::copy(from, to))
        return;
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::WriteUser);
}

} // namespace

bool FolderTakesFiles(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zelq-write-check-XXXXXX")));
    return probe.open() && probe.remove();
}

OwnFilesPlace PlaceOwnFiles(const QString &executablePath, const QString &dataFolder)
{
    const ProgramPaths beside = ProgramPaths::ForExecutable(executablePath);
    if (dataFolder.isEmpty() || FolderTakesFiles(beside.AppDir))
        return {beside, QString(), false};
    const bool firstUse = !QFileInfo(dataFolder).isDir();
    // Nowhere better: the files stay where they were, and what fails says so.
    if (!QDir().mkpath(dataFolder) || !FolderTakesFiles(dataFolder))
        return {beside, QString(), false};

    const QString folder = QDir::toNativeSeparators(dataFolder);
    ProgramPaths moved = beside.WithOwnFilesIn(folder);
    if (!FolderTakesFiles(beside.DefaultUnpackDir)) {
        moved.DefaultUnpackDir = folder + kPathSeparator + QStringLiteral("res_unpack");
        moved.DefaultCompDir = moved.DefaultUnpackDir + kPathSeparator + QStringLiteral("tmp");
    }
    CopyUnlessKept(beside.ConfigFile, moved.ConfigFile);
    CopyUnlessKept(beside.UnpackListFile, moved.UnpackListFile);
    return {moved, folder, firstUse};
}

} // namespace zelq
