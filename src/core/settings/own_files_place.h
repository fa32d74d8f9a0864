#pragma once

#include <QString>

#include "core/settings/program_paths.h"

namespace zelq {

// Whether a file can be made in `folder` and removed again. Tried for real: permission bits
// say nothing of the superuser, of a system's access lists or of a read-only volume.
bool FolderTakesFiles(const QString &folder);

// Where the program keeps its own files (configuration, listing, listing script, remembered
// list, snapshots), decided once at start-up.
struct OwnFilesPlace {
    ProgramPaths paths;
    // The user's data folder that keeps them because the program's folder can't; empty while
    // they lie beside the executable.
    QString dataFolder;
    // That folder was made by this start: the user is told once where the files went.
    bool firstUse = false;
};

// Beside the executable when its folder takes files; otherwise in `dataFolder` (made when
// missing), unless that can't take them either. There the configuration and the remembered
// list the user had beside the executable are copied unless the data folder has its own,
// and the default output folder moves to `dataFolder`'s "res_unpack" when the program's own
// can't be written. The unpacker and the packages folder, only ever read, stay.
OwnFilesPlace PlaceOwnFiles(const QString &executablePath, const QString &dataFolder);

} // namespace zelq
