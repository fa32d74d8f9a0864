/*
 * Looks at the characters of both paths before CheckDirectory sees the packages folder; the unpack
 * folder gets no such check.
 */
#include "core/jobs/job_paths.h"

#include "core/base/system_error.h"
#include "core/settings/path_check.h"
#include "core/text/interface_texts.h"

namespace zelq {

Result<> CheckJobPaths(const QString &packDir, const QString &unpackDir)
{
    if (HasBadPathChars(packDir) || HasBadPathChars(unpackDir))
        return Fail(sPathError);
    return CheckDirectory(packDir);
}

} // namespace zelq
