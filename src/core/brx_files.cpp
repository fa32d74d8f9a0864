#include "brx_files.h"

#include <QDirIterator>
#include <QFileInfo>

#include "brx_getcrc32.h"
#include "file_transfer.h"
#include "program_paths.h"

namespace zelq {

namespace {

// Entries are listed below the source root, so the root is always their beginning.
QString RelativePath(const QString &entry, const MergeRequest &request)
{
    return entry.mid(request.sourceRoot.size());
}

bool IsLink(const QFileInfo &info) { return info.isSymLink() || info.isJunction(); }

// Sizes tell most changed files apart without reading them. A file that can't be read in
// full is taken as changed: taking it as unchanged could lose the new one.
bool HaveSameContent(const QFileInfo &entry, const QFileInfo &target)
{
    if (!entry.isFile() || entry.size() != target.size())
        return false;
    const std::optional<quint32> entrySum = CompleteFileCRC32(entry);
    if (!entrySum)
        return false;
    const std::optional<quint32> targetSum = CompleteFileCRC32(target);
    return targetSum && *entrySum == *targetSum;
}

} // namespace

void ListFilesRecursive(const QString &directory, QStringList &list, const std::function<void()> &betweenEntries)
{
    if (directory.isEmpty())
        return;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString path = directory + kPathSeparator + info.fileName();
        if (info.isDir() && !IsLink(info))
            ListFilesRecursive(path, list, betweenEntries);
        list.append(path);
        if (betweenEntries)
            betweenEntries();
    }
}

bool MergeFile(const QString &entry, const MergeRequest &request, MergeObserver &observer)
{
    const QString target = request.destinationRoot + RelativePath(entry, request);
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return false;
    const bool replacesFile = targetInfo.exists();
    if (replacesFile && HaveSameContent(QFileInfo(entry), targetInfo))
        return false;
    observer.PumpEvents();
    const TransferKind kind = request.copyInsteadOfMove ? TransferKind::Copy : TransferKind::Move;
    if (const FileFailure failure = TransferEntry(entry, target, kind, request.keepBackups && replacesFile)) {
        observer.ReportFailure(*failure);
        return false;
    }
    return true;
}

QStringList CompareAndMerge(const MergeRequest &request, MergeObserver &observer)
{
    // An empty root would stand for the current or the top folder of the file system.
    if (request.sourceRoot.isEmpty() || request.destinationRoot.isEmpty()) {
        observer.SetMaximum(0);
        return {};
    }
    const auto pump = [&observer] { observer.PumpEvents(); };
    QStringList entries;
    ListFilesRecursive(request.sourceRoot, entries, pump);
    const int count = int(entries.size());
    observer.SetMaximum(count);

    QStringList transferred;
    for (int i = 0; i < count; ++i) {
        observer.SetPosition(i);
        observer.PumpEvents();
        if (MergeFile(entries[i], request, observer))
            transferred.append(RelativePath(entries[i], request));
    }
    observer.SetPosition(count);
    entries.clear();

    if (request.removeSourceTree)
        RemoveTree(request.sourceRoot, pump);
    return transferred;
}

} // namespace zelq
