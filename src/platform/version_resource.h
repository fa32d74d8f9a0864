#pragma once

#include <QByteArray>
#include <QString>

namespace zelq {

// The executable's version data. On Windows it is the VERSIONINFO resource; elsewhere the
// build embeds the same data as a text block in the executable (see version_resource_data.cpp.in):
//   Translation=<lang> <codepage>[;<lang> <codepage>...]
//   <table name>:<string name>=<value>
class VersionResource {
public:
    // The "FileVersion" text of the executable at `executablePath`, or empty.
    static QString FileVersion(const QString &executablePath);

    // The embedded block of an executable's bytes, without its markers; empty when absent.
    static QByteArray FindBlock(QByteArrayView executableBytes);
    // Looks "FileVersion" up in the block: the first translation whose string table (named by
    // language and code page as eight hex digits, letter case ignored) holds it gives the text.
    static QString FileVersionFromBlock(QByteArrayView block);
};

} // namespace zelq
