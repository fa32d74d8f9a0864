#include "core/merge/leftover_folders.h"

#include <filesystem>
#include <system_error>

#include "core/base/native_path.h"
#include "core/merge/background_removal.h"
#include "core/merge/temporary_names.h"

namespace zelq {

void RemoveLeftoverTemporaryFolders(const QString &unpackDir)
{
    if (unpackDir.isEmpty())
        return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(NativePath(unpackDir), error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path name = it->path().filename();
        std::error_code typeError;
        // A link is never followed, whatever its name.
        const bool ownFolder = LinkStatus(*it, typeError).type() == std::filesystem::file_type::directory;
        // Whether the folder is marked and its owner gone is found out where it is removed.
        if (ownFolder && IsLeftoverOutputFolderName(name.native()))
            RemoveLeftoverInBackground(it->path());
    }
}

} // namespace zelq
