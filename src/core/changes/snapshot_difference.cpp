#include "core/changes/snapshot_difference.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/tree/listing_loader.h"
#include "core/tree/listing_sort.h"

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
    // Mostly the very same text.
    if (a == b)
        return true;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (NextFolded(a, i) != NextFolded(b, j))
            return false;
    }
    return i == a.size() && j == b.size();
}

// The hash of a text with its letter case folded: a function of the folded characters alone,
// so texts equal but for letter case hash alike. The folded text is hashed four code units at
// a time.
class FoldedHasher {
public:
    quint64 operator()(QStringView text)
    {
        folded_.clear();
        for (qsizetype at = 0; at < text.size();) {
            const char32_t c = NextFolded(text, at);
            if (QChar::requiresSurrogates(c)) {
                folded_.push_back(QChar::highSurrogate(c));
                folded_.push_back(QChar::lowSurrogate(c));
            } else {
                folded_.push_back(char16_t(c));
            }
        }
        const std::size_t units = folded_.size();
        folded_.resize((units + 3) / 4 * 4, u'\0');
        quint64 hash = 0xcbf29ce484222325ull ^ quint64(units);
        for (std::size_t at = 0; at < folded_.size(); at += 4) {
            quint64 word;
            std::memcpy(&word, folded_.data() + at, sizeof word);
            hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
            hash ^= hash >> 29;
        }
        return hash ^ (hash >> 32);
    }

private:
    std::vector<char16_t> folded_;
};

// The files of both snapshots by path, letter case ignored: for each path the last entry of
// the baseline and the last entry of the current snapshot that have it. Open addressing over
// entry numbers, in one flat array at most two thirds full; each place keeps bits of its
// path's hash, so that a probe looks at a path only when it is most likely the one sought.
class PathTable {
public:
    // Entry numbers are kept one higher, so that the zero of fresh memory means none: the
    // array costs nothing before its places are taken.
    struct Slot {
        quint32 tag;
        quint32 before; // 1 + entry number in the baseline, or 0
        quint32 after;  // 1 + entry number in the current snapshot, or 0
    };

    PathTable(const std::vector<SnapshotEntry> &before, const std::vector<SnapshotEntry> &after)
        : before_(before), after_(after), size_(std::max<std::size_t>((before.size() + after.size()) * 3 / 2, 16)),
          slots_(static_cast<Slot *>(std::calloc(size_, sizeof(Slot))))
    {
        if (!slots_)
            throw std::bad_alloc();
        Insert(before, &Slot::before);
        Insert(after, &Slot::after);
    }

    // Calls `visit` with every path's place.
    template <typename Visit>
    void ForEachPath(Visit &&visit) const
    {
        for (std::size_t at = 0; at < size_; ++at) {
            if (slots_[at].before != 0 || slots_[at].after != 0)
                visit(slots_[at]);
        }
    }

private:
    // Where a path's search starts, and the bits of its hash that its place keeps.
    struct Place {
        std::size_t first;
        quint32 tag;
    };
    Place PlaceOf(quint64 hash) const { return {std::size_t(hash % size_), quint32(hash >> 32)}; }

    QStringView PathIn(const Slot &slot) const
    {
        return slot.before != 0 ? QStringView(before_[slot.before - 1].path) : QStringView(after_[slot.after - 1].path);
    }

    // Records every entry as the last of its path on its side. The hashes are made first, in
    // one pass over the paths; then what each entry will need is asked for from memory some
    // entries ahead, in three steps: its place (the places lie all over a large array), the
    // baseline entry that the place names, and that entry's path, which the entry is checked
    // against.
    void Insert(const std::vector<SnapshotEntry> &entries, quint32 Slot::*side)
    {
        std::vector<Place> places;
        places.reserve(entries.size());
        FoldedHasher hash;
        for (const SnapshotEntry &entry : entries)
            places.push_back(PlaceOf(hash(entry.path)));
        const auto firstSlot = [&](std::size_t index) -> const Slot & { return slots_[places[index].first]; };
        for (std::size_t index = 0; index < entries.size(); ++index) {
#if defined(__GNUC__)
            constexpr std::size_t kPlaceAhead = 24;
            constexpr std::size_t kEntryAhead = 16;
            constexpr std::size_t kPathAhead = 8;
            if (index + kPlaceAhead < entries.size())
                __builtin_prefetch(&firstSlot(index + kPlaceAhead));
            if (index + kEntryAhead < entries.size() && firstSlot(index + kEntryAhead).before != 0)
                __builtin_prefetch(&before_[firstSlot(index + kEntryAhead).before - 1]);
            if (index + kPathAhead < entries.size() && firstSlot(index + kPathAhead).before != 0)
                __builtin_prefetch(before_[firstSlot(index + kPathAhead).before - 1].path.constData());
#endif
            SlotOf(entries[index].path, places[index]).*side = quint32(index + 1);
        }
    }

    // The place of the path, taken for it when it is new.
    Slot &SlotOf(QStringView path, Place place)
    {
        for (std::size_t at = place.first;; at = at + 1 == size_ ? 0 : at + 1) {
            Slot &slot = slots_[at];
            if (slot.before == 0 && slot.after == 0) {
                slot.tag = place.tag;
                return slot;
            }
            if (slot.tag == place.tag && EqualIgnoringCase(PathIn(slot), path))
                return slot;
        }
    }

    struct FreeMemory {
        void operator()(Slot *memory) const { std::free(memory); }
    };

    const std::vector<SnapshotEntry> &before_;
    const std::vector<SnapshotEntry> &after_;
    std::size_t size_;
    std::unique_ptr<Slot[], FreeMemory> slots_;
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
    // Sorting needs no progress and no window events here.
    SilentProgress quiet;
    SortListing(listing, quiet);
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
    SnapshotDifference difference;
    const PathTable table(before, after);
    table.ForEachPath([&](const PathTable::Slot &slot) {
        if (slot.after == 0) {
            const SnapshotEntry &old = before[slot.before - 1];
            difference.files.push_back({FileChange::Removed, old.size, old.path});
            return;
        }
        const SnapshotEntry &file = after[slot.after - 1];
        if (slot.before == 0)
            difference.files.push_back({FileChange::New, file.size, file.path});
        else if (before[slot.before - 1].size != file.size || before[slot.before - 1].crc != file.crc)
            difference.files.push_back({FileChange::Changed, file.size, file.path});
    });
    SortAsTheTree(difference.files);
    return difference;
}

} // namespace zelq
