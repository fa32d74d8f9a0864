#pragma once

#include "core/jobs/file_manager.h"

namespace zelq {

// The desktop's own file manager.
class DesktopFileManager final : public FileManager {
public:
    // A missing folder gives the system's text for it; a desktop with nothing to open
    // folders with gives "Operation not supported".
    Result<> OpenFolder(const QString &folder) override;
    // Opens the file's folder with the file selected; falls back to opening the folder.
    Result<> RevealFile(const QString &file) override;
};

} // namespace zelq
