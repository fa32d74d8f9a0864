#pragma once

#include <QString>

namespace zelq {

// The desktop's file manager.
class FileManager {
public:
    static void OpenFolder(const QString &folder);
    // Opens the file's folder with the file selected; falls back to opening the folder.
    static void RevealFile(const QString &file);
};

} // namespace zelq
