#include "snapshot_difference.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <optional>

#include "listing_loader.h"

namespace zelq {

namespace {

// The next character of `text` from `at`, its letter case folded one character to one, as the
// tree's collation folds before it compares; `at` moves past it.
char32_t NextFolded(QStringView text, qsizetype &at)
{
    const char16_t unit = text[at++].unicode();
    if (unit < 0x80)
        return unsigned(unit) - u'A' < 26u ? char32_t(unit + 32) : char32_t(unit);
    char32_t c = unit;
    if (QChar::isHighSurrogate(unit) && at < text.size() && QChar::isLowSurrogate(text[at].unicode()))
        c = QChar::surrogateToUcs4(unit, text[at++].unicode());
    return QChar::toCaseFolded(c);
}

bool EqualIgnoringCase(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (NextFolded(a, i) != NextFolded(b, j))
            return false;
    }
    return i == a.size() && j == b.size();
}

quint64 HashIgnoringCase(QStringView text)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (qsizetype at = 0; at < text.size();)
        hash = (hash ^ NextFolded(text, at)) * 0x100000001b3ull;
    return hash ^ (hash >> 31);
}

// The entries of one snapshot by path, letter case ignored: for each path the last entry that
// has it. Open addressing over entry numbers, so a million paths cost two flat arrays.
class PathTable {
public:
    explicit PathTable(const std::vector<SnapshotEntry> &entries) : entries_(entries)
    {
        hashes_.reserve(entries.size());
        for (const SnapshotEntry &entry : entries)
            hashes_.push_back(HashIgnoringCase(entry.path));
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(entries.size() * 2, 16));
        slots_.assign(size, kFree);
        mask_ = size - 1;
        for (std::size_t index = 0; index < entries.size(); ++index)
            slots_[SlotOf(entries[index].path, hashes_[index])] = quint32(index);
    }

    // The last entry whose path equals `path` with letter case ignored, or nothing.
    std::optional<std::size_t> Find(QStringView path, quint64 hash) const
    {
        const quint32 index = slots_[SlotOf(path, hash)];
        return index == kFree ? std::nullopt : std::optional<std::size_t>(index);
    }
    quint64 Hash(std::size_t index) const { return hashes_[index]; }

    // Calls `visit` with the last entry of each path.
    template <typename Visit>
    void ForEachPath(Visit &&visit) const
    {
        for (const quint32 index : slots_) {
            if (index != kFree)
                visit(std::size_t(index));
        }
    }

private:
    static constexpr quint32 kFree = 0xFFFFFFFFu;

    // The slot that holds the path, or the free slot where it would go.
    std::size_t SlotOf(QStringView path, quint64 hash) const
    {
        std::size_t slot = std::size_t(hash) & mask_;
        while (slots_[slot] != kFree
               && !(hashes_[slots_[slot]] == hash && EqualIgnoringCase(entries_[slots_[slot]].path, path)))
            slot = (slot + 1) & mask_;
        return slot;
    }

    const std::vector<SnapshotEntry> &entries_;
    std::vector<quint64> hashes_;
    std::vector<quint32> slots_;
    std::size_t mask_ = 0;
};

// Sorting needs no progress and no window events here.
class QuietObserver : public LoadObserver {
public:
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void ProcessEvents() override {}
    std::chrono::milliseconds EventInterval() const override { return std::chrono::hours(24); }
};

// Sorts the files by path as the tree sorts its lines, with the listing's own sort.
void SortAsTheTree(std::vector<ChangedFile> &files)
{
    Listing listing;
    for (const ChangedFile &file : files) {
        listing.lines.push_back({quint32(listing.text.size()), quint32(file.path.size())});
        listing.text += file.path;
        listing.text += u'\n';
    }
    std::vector<quint32> starts;
    starts.reserve(files.size());
    for (const ListingLine &line : listing.lines)
        starts.push_back(line.start);
    QuietObserver observer;
    SortListing(listing, observer);
    std::vector<ChangedFile> sorted;
    sorted.reserve(files.size());
    for (const ListingLine &line : listing.lines) {
        const auto index = std::size_t(std::lower_bound(starts.begin(), starts.end(), line.start) - starts.begin());
        sorted.push_back(std::move(files[index]));
    }
    files = std::move(sorted);
}

} // namespace

SnapshotDifference CompareSnapshots(const PackageSnapshot &baseline, const PackageSnapshot &current)
{
    const std::vector<SnapshotEntry> &before = baseline.Entries();
    const std::vector<SnapshotEntry> &after = current.Entries();
    const PathTable beforeTable(before);
    const PathTable afterTable(after);
    std::vector<bool> kept(before.size(), false);
    SnapshotDifference difference;
    afterTable.ForEachPath([&](std::size_t index) {
        const SnapshotEntry &file = after[index];
        const std::optional<std::size_t> old = beforeTable.Find(file.path, afterTable.Hash(index));
        if (!old) {
            difference.files.push_back({FileChange::New, file.size, file.path});
            return;
        }
        kept[*old] = true;
        if (before[*old].size != file.size || before[*old].crc != file.crc)
            difference.files.push_back({FileChange::Changed, file.size, file.path});
    });
    beforeTable.ForEachPath([&](std::size_t index) {
        if (!kept[index])
            difference.files.push_back({FileChange::Removed, before[index].size, before[index].path});
    });
    SortAsTheTree(difference.files);
    return difference;
}

} // namespace zelq
