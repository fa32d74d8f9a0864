#pragma once

#include <QString>

namespace zelq {

// The desktop's file manager. Each call returns at once: empty when the file manager was
// asked, else the system's text and the path for a message box.
class FileManager {
public:
    // A missing folder gives the system's text for it; a desktop with nothing to open
    // folders with gives "Operation not supported".
    static QString OpenFolder(const QString &folder);
    // Opens the file's folder with the file selected; falls back to opening the folder.
    static QString RevealFile(const QString &file);
};

} // namespace zelq
