#pragma once

#include <QString>

#include "core/base/native_path.h"
#include "core/settings/program_options.h"

namespace zelq {

// The directory part of a path: everything up to the last separator (or drive colon). The
// separator itself is dropped, except at the root of a drive or of the file system, so the
// names derived from a program in the root hold a doubled separator.
QString DirectoryPart(const QString &path);

// Replaces the extension after the last dot of the file name, or appends the extension
// when the file name has no dot. `extension` includes its dot: ".cfg".
QString ReplaceExtension(const QString &path, const QString &extension);

// Every path the program derives from its executable's full path.
struct ProgramPaths {
    QString AppDir;
    // The path the names of the program's own files are made from, each with its extension:
    // the executable's, or its name in the folder that keeps them (WithOwnFilesIn).
    QString FilesBase;
    QString UnpackerExe;
    QString ContentsFile;
    QString ConfigFile;
    QString ListingScript;
    QString UnpackListFile;
    QString DefaultPackDir;
    QString DefaultUnpackDir;
    QString DefaultCompDir;

    static ProgramPaths ForExecutable(const QString &executablePath);
    // The same paths with the program's own files (configuration, listing, listing script,
    // remembered list, snapshots) in `folder` instead of beside the executable. The unpacker
    // and the default folders stay where they are.
    ProgramPaths WithOwnFilesIn(const QString &folder) const;
};

// The packages and output directories the jobs work in.
struct JobDirectories {
    QString packDir;
    QString unpackDir;
};

// The typed directories with the "user paths" option on, whatever they hold; the program's
// default directories otherwise, whatever was typed.
JobDirectories ChooseDirectories(const ProgramOptions &options, const ProgramPaths &paths);

} // namespace zelq
