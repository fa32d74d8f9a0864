/*
 * Refuses bad characters in either path first, then lets CheckDirectory judge the packages folder
 * alone.
 */
#include "job_paths.h"

#include "interface_texts.h"
#include "path_check.h"
#include "system_error.h"

namespace zelq {

Result<> CheckJobPaths(const QString &packDir, const QString &unpackDir)
{
    if (HasBadPathChars(packDir) || HasBadPathChars(unpackDir))
        return Fail(sPathError);
    return CheckDirectory(packDir);
}

} // namespace zelq
