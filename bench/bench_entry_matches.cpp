// What the unpack list costs the window thread when a load hands it new contents
// (UnpackListModel::SetContents), beside the load of the tree itself in the same run, and
// beside what each load did for the list before: an index over every node and, with sizes,
// every snapshot path found in it.
// Usage: bench_entry_matches LISTING
//   LISTING  a listing file, such as bench/tree/make_listing.py writes (it is only read)
// Each list is timed with and without a snapshot of the listing (sizes made up).

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/base/job_progress.h"
#include "core/changes/package_snapshot.h"
#include "core/text/collation.h"
#include "core/tree/listing_loader.h"
#include "core/tree/listing_sort.h"
#include "core/tree/tree_path_index.h"
#include "gui/unpack_list_model.h"

using namespace zelq;

namespace {

template <typename Work>
double TimeMs(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

PackageSnapshot SnapshotOf(const Listing &listing)
{
    std::vector<SnapshotEntry> entries;
    entries.reserve(listing.lines.size());
    for (std::size_t line = 0; line < listing.lines.size(); ++line)
        entries.push_back({quint64(listing.lines[line].length), 0, listing.Line(line).toString()});
    return PackageSnapshot(std::move(entries));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "Usage: bench_entry_matches LISTING\n");
        return 2;
    }
    Collation::SetLocale("C");
    SilentProgress progress;
    std::optional<Listing> listing;
    double loadMs = TimeMs([&] {
        Result<std::optional<Listing>> read = ReadListing(QString::fromLocal8Bit(argv[1]), progress);
        if (read.Ok() && read.Value())
            listing = std::move(*read.Value());
    });
    if (!listing || listing->lines.empty()) {
        std::fprintf(stderr, "No listing read from %s\n", argv[1]);
        return 1;
    }
    const PackageSnapshot snapshot = SnapshotOf(*listing);
    ContentTree tree;
    loadMs += TimeMs([&] {
        SortListing(*listing, progress);
        tree = BuildTree(std::move(*listing), progress);
    });
    std::printf("Tree of %lld nodes loaded (read, sorted, built) in %.0f ms\n", qlonglong(tree.NodeCount()), loadMs);

    // Before, every load built this index over the whole tree, and measured every subtree,
    // whatever the list held.
    std::optional<TreePathIndex> index;
    const double indexMs = TimeMs([&] { index.emplace(tree); });
    std::printf("  before, for any list: a TreePathIndex over every node %8.1f ms = %6.3fx the load\n", indexMs,
                indexMs / loadMs);
    NodeId found = RootNode;
    const double findMs = TimeMs([&] {
        for (const SnapshotEntry &entry : snapshot.Entries())
            found = std::max(found, index->FindExact(entry.path));
    });
    index.reset();
    std::printf("  before, with sizes: and every snapshot path found in it %8.1f ms more = %6.3fx the load\n", findMs,
                findMs / loadMs);
    const struct {
        const char *name;
        QStringList entries;
    } lists[] = {
        {"empty list", {}},
        {"ten entries",
         {u"res\\textures\\*.*"_qs, u"res\\gui\\hud\\*.*"_qs, u"res\\sounds\\*.wav"_qs,
          u"res\\textures\\terrain\\atlas\\tiles\\kalo.dds"_qs, u"res\\models\\*.model"_qs, u"res\\fonts\\*.*"_qs,
          u"res\\scripts\\common\\*.lua"_qs, u"res\\maps"_qs, u"res\\ui\\menu\\icons\\*.*"_qs,
          u"res\\configs\\default.cfg"_qs}},
        {"res\\*.* (every file)", {u"res\\*.*"_qs}},
    };
    for (const auto &list : lists) {
        for (const PackageSnapshot *sizes : {static_cast<const PackageSnapshot *>(nullptr), &snapshot}) {
            UnpackListModel model;
            model.SetEntries(list.entries);
            const double ms = TimeMs([&] { model.SetContents(&tree, sizes); });
            std::printf("  SetContents, %-24s %-16s %8.1f ms = %6.3fx the load\n", list.name,
                        sizes ? "with sizes" : "without sizes", ms, ms / loadMs);
        }
    }
    return 0;
}
