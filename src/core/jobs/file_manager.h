#pragma once

#include <QString>

#include "core/base/result.h"

namespace zelq {

// The desktop's file manager. Each call returns at once; a failure carries the system's text
// and the path, for a message box.
class FileManager {
public:
    virtual ~FileManager() = default;
    virtual Result<> OpenFolder(const QString &folder) = 0;
    // Shows the file in its folder, selected where the file manager can.
    virtual Result<> RevealFile(const QString &file) = 0;
};

} // namespace zelq
