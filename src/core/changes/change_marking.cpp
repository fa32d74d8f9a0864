#include "core/changes/change_marking.h"

#include "core/tree/tree_path_index.h"
#include "core/unpack_list/unpack_list.h"

namespace zelq {

namespace {

constexpr quint8 kFileChange = NewFile | ChangedContent;

// For every node, how many files lie in its subtree (a node without children is one file) and
// how many of them are new or changed. A child's number is above its parent's, so one pass
// from the last node to the first adds every subtree up.
struct SubtreeCounts {
    std::vector<quint32> files;
    std::vector<quint32> changed;
};

SubtreeCounts CountFiles(const ContentTree &tree, const ChangeMarks &marks)
{
    const auto count = std::size_t(tree.NodeCount());
    SubtreeCounts counts{std::vector<quint32>(count, 0), std::vector<quint32>(count, 0)};
    for (std::size_t node = count; node-- > 1;) {
        if (!tree.HasChildren(NodeId(node))) {
            counts.files[node] = 1;
            counts.changed[node] = (marks.Of(NodeId(node)) & kFileChange) ? 1 : 0;
        }
        const NodeId parent = tree.Parent(NodeId(node));
        counts.files[parent] += counts.files[node];
        counts.changed[parent] += counts.changed[node];
    }
    return counts;
}

QString PathBelowTop(const QStringList &namesFromTop) { return namesFromTop.mid(1).join(u'/'); }

} // namespace

ChangeMarks MarkChanges(const ContentTree &tree, const SnapshotDifference &difference)
{
    ChangeMarks marks(tree);
    const TreePathIndex index(tree);
    for (const ChangedFile &file : difference.files) {
        if (file.change == FileChange::Removed)
            continue;
        const NodeId node = index.FindExact(file.path);
        if (node != NoNode)
            marks.MarkFile(tree, node, file.change == FileChange::New ? NewFile : ChangedContent);
    }
    return marks;
}

QStringList ChangedFilesUnpackList(const ContentTree &tree, const ChangeMarks &marks)
{
    if (marks.IsEmpty())
        return {};
    const TreePathIndex index(tree);
    if (index.Top() == NoNode)
        return {};
    const SubtreeCounts counts = CountFiles(tree, marks);
    const auto allChanged = [&](NodeId node) { return counts.changed[node] == counts.files[node]; };
    // The unpacker takes "gui/*.*" for every folder named gui in any letter case (A-Z): a
    // folder's entry extracts exactly its changed files only when all those folders hold
    // changed files alone.
    const auto folderEntryIsExact = [&](const QStringList &names) {
        for (const NodeId twin : index.FindIgnoringAsciiCase(PathBelowTop(names))) {
            if (tree.HasChildren(twin) && !allChanged(twin))
                return false;
        }
        return true;
    };
    QStringList entries;
    std::vector<NodeId> pending{index.Top()};
    while (!pending.empty()) {
        const NodeId node = pending.back();
        pending.pop_back();
        if (counts.changed[node] == 0)
            continue;
        const QStringList names = tree.PathParts(node);
        if (!tree.HasChildren(node)) {
            entries.append(MakeListPath(names, false));
            continue;
        }
        if (allChanged(node) && folderEntryIsExact(names)) {
            entries.append(MakeListPath(names, true));
            continue;
        }
        for (qsizetype row = tree.ChildCount(node); row-- > 0;)
            pending.push_back(tree.Child(node, row));
    }
    return MergeSorted({}, entries);
}

} // namespace zelq
