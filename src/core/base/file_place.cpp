/*
 * Maps the file type the system reports for a path to a PlaceHolds value and judges the path by
 * that value. WhatStandsAt looks at the path's own entry and WhatPathLeadsTo at the end of its
 * links, and both pass their status through HoldsOf. CheckLeadsToFile builds on the second,
 * ClearFilePlace on the first, and both take the words of a refusal from NotAFileText.
 */
#include "core/base/file_place.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/base/native_path.h"
#include "core/base/system_error.h"

namespace zelq {

namespace {

PlaceHolds HoldsOf(const std::filesystem::file_status &status)
{
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
        return PlaceHolds::Nothing;
    case std::filesystem::file_type::regular:
        return PlaceHolds::File;
    case std::filesystem::file_type::symlink:
        return PlaceHolds::Link;
    case std::filesystem::file_type::directory:
        return PlaceHolds::Folder;
    case std::filesystem::file_type::fifo:
        return PlaceHolds::Pipe;
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return PlaceHolds::Device;
    // A socket ends here, and so does a status that could not be read: a failed look-up is refused
    // as Other and never passes as Nothing.
    default:
        return PlaceHolds::Other;
    }
}

} // namespace

PlaceHolds WhatStandsAt(const QString &path)
{
    std::error_code error;
    return HoldsOf(LinkStatus(NativePath(path), error));
}

PlaceHolds WhatPathLeadsTo(const QString &path)
{
    std::error_code error;
    // A link whose target is missing gives Nothing here, while WhatStandsAt gives Link for the
    // same path.
    return HoldsOf(std::filesystem::status(NativePath(path), error));
}

QString NotAFileText(PlaceHolds holds, const QString &path)
{
    switch (holds) {
    case PlaceHolds::Folder:
        return SystemErrorText(EISDIR) + u' ' + path;
    case PlaceHolds::Pipe:
        return sPathIsPipe.arg(path);
    case PlaceHolds::Device:
        return sPathIsDevice.arg(path);
    default:
        return sPathIsNoFile.arg(path);
    }
}

Result<> CheckLeadsToFile(const QString &path)
{
    const PlaceHolds holds = WhatPathLeadsTo(path);
    if (holds == PlaceHolds::File || holds == PlaceHolds::Nothing)
        return {};
    return Fail(NotAFileText(holds, path));
}

Result<> ClearFilePlace(const QString &path)
{
    const PlaceHolds holds = WhatStandsAt(path);
    if (holds == PlaceHolds::Link) {
        std::error_code error;
        // Removing a link takes away the link's own entry, not its target.
        if (!std::filesystem::remove(NativePath(path), error))
            return Fail(ErrorCodeText(error) + u' ' + path);
    }
    // `holds` still has the value from before the removal, so Link here means a link that is now
    // gone.
    if (holds == PlaceHolds::File || holds == PlaceHolds::Nothing || holds == PlaceHolds::Link)
        return {};
    return Fail(NotAFileText(holds, path));
}

} // namespace zelq
