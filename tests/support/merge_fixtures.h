#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/merge/brx_files.h"
#include "file_bytes.h"

// Helpers the compare-and-merge tests share: small trees on disk and what a merge reported.
namespace merge_fixtures {

// Marks a folder that is empty on purpose; not part of a tree.
inline const QString kKeepMarker = QStringLiteral(".gitkeep");

using zelq::test::ReadFile;
using zelq::test::WriteFile;

// The same for a path in the file system's form, whose names may be any bytes.
inline bool WriteFile(const std::filesystem::path &path, const QByteArray &content)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file.write(content.constData(), content.size());
    return bool(file.flush());
}

inline QByteArray ReadFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(file), {}));
}

inline QString LinkText(const QString &path)
{
    return QString::fromStdU16String(std::filesystem::read_symlink(path.toStdU16String()).u16string());
}

// Copies a fixture tree; a folder holding only the marker arrives empty.
inline void CopyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString copy = to + info.filePath().mid(from.size());
        if (info.isDir())
            QDir().mkpath(copy);
        else if (info.fileName() != kKeepMarker)
            WriteFile(copy, ReadFile(info.filePath()));
    }
}

// One line per entry below `root`, sorted: its relative path and what it is (a folder, a file
// with its content, a link with its text). Links are not followed; markers are left out.
inline QStringList Snapshot(const QString &root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName() == kKeepMarker)
            continue;
        const QString relative = info.filePath().mid(root.size());
        if (info.isSymLink())
            lines.append(relative + QStringLiteral(" -> ") + LinkText(info.filePath()));
        else if (info.isDir())
            lines.append(relative + QStringLiteral(" folder"));
        else
            lines.append(relative + QStringLiteral(" = ")
                         + QString::fromUtf8(ReadFile(info.filePath()).toPercentEncoding()));
    }
    lines.sort();
    return lines;
}

// Remembers what a merge told its window, and its failures.
class RecordingObserver final : public zelq::JobProgress {
public:
    void SetMaximum(int value) override { maximum = value; }
    void SetPosition(int value) override { positions.append(value); }
    void SetLabel(const QString &, const QString &) override {}
    void ProcessEvents() override { ++pumps; }
    bool Cancelled() const override { return false; }

    // Runs the merge with this progress; returns what it transferred and keeps its failures
    // and the folder that keeps what could not be put in place.
    QStringList Merge(const zelq::MergeRequest &request)
    {
        zelq::MergeResult result = zelq::CompareAndMerge(request, *this);
        failures += result.failures;
        keptFolder = result.keptFolder;
        return result.transferred;
    }

    int maximum = -1;
    QList<int> positions;
    int pumps = 0;
    QStringList failures;
    QString keptFolder;
};

// The folders every job is given, inside `root`: the unpacker, an existing packages folder and
// an output folder that does not exist yet.
template <typename JobInputs>
void PlaceJobIn(const QTemporaryDir &root, JobInputs &inputs)
{
    inputs.unpackerExe = root.filePath(QStringLiteral("zelqunpack"));
    inputs.packDir = root.filePath(QStringLiteral("packages"));
    inputs.unpackDir = root.filePath(QStringLiteral("out"));
    QDir().mkpath(inputs.packDir);
}

} // namespace merge_fixtures
