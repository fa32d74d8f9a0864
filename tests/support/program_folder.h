#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/settings/program_paths.h"

namespace zelq::test {

// A program folder in a temporary directory: a stand-in executable (with or without the
// embedded version data), the unpacker beside it, and the program's files.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withUnpacker = true, bool withVersionData = true)
    {
#ifdef Q_OS_WIN
        // Windows reads the version from a VERSIONINFO resource: the real program has one.
        if (withVersionData)
            QFile::copy(qEnvironmentVariable("ZELQ_BIN_DIR") + QStringLiteral("/zelq-unpacker-gui.exe"), Executable());
        else
            WriteFile(Executable(), QByteArrayLiteral("no version data"));
#else
        WriteFile(Executable(), withVersionData ? VersionBlock(QByteArrayLiteral("0409 04E4"))
                                                : QByteArrayLiteral("no version data"));
#endif
        if (withUnpacker)
            WriteFile(Unpacker(), "#!/bin/sh\n");
        QDir(dir.path()).mkpath(QStringLiteral("res_packages"));
    }

    static QByteArray VersionBlock(const QByteArray &translation)
    {
        return "junk\n<<ZELQ-VERSIONINFO-BEGIN>>\nTranslation=" + translation
               + "\n040904E4:FileVersion=1.0.4.40\n<<ZELQ-VERSIONINFO-END>>\n";
    }

    QString Executable() const { return File(QStringLiteral("zelq-unpacker-gui")); }
    // Where the program looks for the unpacker: "zelqunpack", or "zelqunpack.exe" on Windows.
    QString Unpacker() const { return ProgramPaths::ForExecutable(Executable()).UnpackerExe; }
    QString File(const QString &name) const { return dir.filePath(name); }
    QString Path() const { return dir.path(); }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

} // namespace zelq::test
