#pragma once

#include <QStringList>

#include "core/changes/package_snapshot.h"
#include "core/tree/content_tree.h"
#include "core/tree/listing_loader.h"
#include "core/tree/listing_sort.h"

// Helpers the tests of what changed in the packages share: snapshots written as short texts,
// and the tree loaded from a snapshot as "Load contents" loads it.
namespace snapshot_fixtures {

// "<size> <crc-32 in hex> <path>" per entry; the path may hold blanks.
inline zelq::PackageSnapshot Snapshot(const QStringList &entries)
{
    std::vector<zelq::SnapshotEntry> parsed;
    for (const QString &entry : entries) {
        const QStringList fields = entry.split(u' ');
        parsed.push_back({fields[0].toULongLong(), fields[1].toUInt(nullptr, 16), fields.mid(2).join(u' ')});
    }
    return zelq::PackageSnapshot(std::move(parsed));
}

// Files of one size and CRC-32 (1), at the given paths.
inline zelq::PackageSnapshot SnapshotOf(const QStringList &paths)
{
    QStringList entries;
    for (const QString &path : paths)
        entries << QStringLiteral("1 1 ") + path;
    return Snapshot(entries);
}

inline zelq::ContentTree TreeOf(const zelq::PackageSnapshot &snapshot)
{
    zelq::SilentProgress observer;
    zelq::Listing listing = snapshot.ShortListing();
    zelq::SortListing(listing, observer);
    return zelq::BuildTree(std::move(listing), observer);
}

// The node at "res/" + path, or NoNode.
inline zelq::NodeId NodeAt(const zelq::ContentTree &tree, const QString &path)
{
    zelq::NodeId node = zelq::RootNode;
    for (const QString &part : (QStringLiteral("res/") + path).split(u'/')) {
        zelq::NodeId found = zelq::NoNode;
        for (qsizetype row = 0; row < tree.ChildCount(node) && found == zelq::NoNode; ++row) {
            if (tree.Name(tree.Child(node, row)) == part)
                found = tree.Child(node, row);
        }
        if (found == zelq::NoNode)
            return found;
        node = found;
    }
    return node;
}

// Every file of the tree (a node without children) as its path below res/.
inline QStringList FilesOf(const zelq::ContentTree &tree)
{
    QStringList files;
    for (zelq::NodeId node = tree.First(); node != zelq::NoNode; node = tree.Next(node)) {
        if (!tree.HasChildren(node))
            files << tree.PathParts(node).mid(1).join(u'/');
    }
    return files;
}

} // namespace snapshot_fixtures
