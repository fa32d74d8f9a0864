#include "core/tree/listing_sort.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "core/base/huge_pages.h"
#include "core/base/prefetch.h"
#include "core/base/worker_thread.h"
#include "core/text/collation.h"

namespace zelq {

namespace {

// The most nodes a line can add after `previous`: its parts that don't repeat the previous
// line's leading parts exactly, since the previous line made those. For sorted lines this is
// close to the real count, so it sizes the builder's index without waste.
qsizetype NewPartsAtMost(QStringView previous, QStringView line, bool first)
{
    qsizetype same = 0;
    bool partEndsHere = false; // the parts up to `same` are the previous line's, whole
    if (!first) {
        const qsizetype limit = std::min(line.size(), previous.size());
        while (same < limit && line[same] == previous[same])
            ++same;
        partEndsHere =
            (same == line.size() || line[same] == u'/') && (same == previous.size() || previous[same] == u'/');
    }
    // A part begins at each slash after `same`, and one at `same` unless a part ends there.
    const QStringView rest = line.sliced(same);
    return qsizetype(std::count(rest.begin(), rest.end(), u'/')) + (partEndsHere ? 0 : 1);
}

// Sorting by collation keys as an MSD radix sort: a large group of lines is distributed by the
// next 2 key bytes; a small one is sorted by the next 8 key bytes, held beside the line number.
// Each step passes on the runs that are still equal, one key position further. Comparisons
// touch small records instead of keys spread over memory, long shared prefixes (the folders)
// cost one step per 8 bytes, and every step is short enough to handle events between steps.
class KeySorter {
public:
    KeySorter(const Listing &listing, const JobProgress &progress, EventThrottle &pump)
        : listing_(listing), progress_(progress), pump_(pump), count_(listing.lines.size())
    {
    }

    // The lines in sorted order; empty when cancelled.
    std::vector<ListingLine> Sort()
    {
        if (!MakeKeys())
            return {};
        if (!SortItems())
            return {};
        firstKeys_ = {};
        secondKeys_ = {};
        // The lines in their new order, and on the way the bound on the nodes they make.
        std::vector<ListingLine> sorted;
        ReserveLarge(sorted, count_);
        maxNewNodes_ = 1;
        QStringView previous;
        for (std::size_t i = 0; i < count_; ++i) {
            if (i + PrefetchDistance < count_)
                Prefetch(&listing_.lines[items_[i + PrefetchDistance].line]);
            if (i + PrefetchDistance / 2 < count_)
                Prefetch(listing_.text.constData() + listing_.lines[items_[i + PrefetchDistance / 2].line].start);
            sorted.push_back(listing_.lines[items_[i].line]);
            const QStringView line = listing_.Line(items_[i].line);
            maxNewNodes_ += NewPartsAtMost(previous, line, i == 0);
            previous = line;
            pump_.SmallStep();
        }
        return sorted;
    }

    // The most nodes that building the sorted lines can add, "res" included.
    qsizetype CountedNewNodes() const { return maxNewNodes_; }

private:
    // Small enough that sorting one group stays well within the interval between events.
    static constexpr std::size_t RadixGroupSize = 1 << 14;
    // Below these, a second thread costs more than it saves.
    static constexpr std::size_t ParallelKeysFrom = 1 << 14;
    static constexpr std::size_t ParallelSortFrom = 1 << 16;
    // Keys start at multiples of this many bytes, so that a 31-bit place reaches 8 GiB of keys.
    static constexpr std::size_t KeyAlignment = 4;
    // The top bit of an item's key place: the key lies in the second thread's run.
    static constexpr quint32 SecondRun = 0x80000000u;
    // The lines a key maker takes at a time: both threads finish together, however the system
    // shares the processors out.
    static constexpr std::size_t KeyBlockLines = 4096;
    // Zero bytes after the last key: a key's next 8 bytes can always be read at once.
    static constexpr std::size_t KeyTail = 8;
    // How many items ahead a pass asks for the memory it will read.
    static constexpr std::size_t PrefetchDistance = 16;

    struct Item {
        quint64 chunk; // the next key bytes of the line's group: 8 to sort by, 2 to distribute by
        quint32 line;
        quint32 key; // the place of the line's key in its run, in units of KeyAlignment bytes, and SecondRun
    };
    struct Group {
        std::size_t begin;
        std::size_t end;
        std::size_t depth; // key bytes already equal within the group
    };

    // The keys of a run of lines, one after another, each ended by its zero byte and padded to
    // KeyAlignment; KeyTail zero bytes follow the last.
    using KeyRun = std::vector<unsigned char>;

    const KeyRun &RunOf(const Item &item) const { return (item.key & SecondRun) != 0 ? secondKeys_ : firstKeys_; }
    const unsigned char *KeyOf(const Item &item) const
    {
        return RunOf(item).data() + std::size_t(item.key & ~SecondRun) * KeyAlignment;
    }

    // The keys are made here and on a second thread, block by block of lines as each thread
    // gets to them, while window events are still handled here. Each line's item is written
    // beside its key.
    bool MakeKeys()
    {
        // Left uncleared: the key makers write the items of their lines.
        items_ = std::make_unique_for_overwrite<Item[]>(count_);
        AskForHugePages(items_.get(), count_ * sizeof(Item));

        std::atomic<std::size_t> nextLine = 0;
        const bool parallel = count_ >= ParallelKeysFrom;
        std::atomic<bool> stop = false;
        std::atomic<bool> secondDone = !parallel;
        SortKeyMaker secondMaker;
        std::optional<WorkerThread> worker;
        if (parallel) {
            worker.emplace([&] {
                MakeKeysOf(nextLine, secondMaker, secondKeys_, SecondRun, [&] { return !stop; });
                secondDone = true;
            });
        }
        SortKeyMaker maker;
        MakeKeysOf(nextLine, maker, firstKeys_, 0, [&] {
            pump_.SmallStep();
            return !progress_.Cancelled();
        });
        while (!secondDone && !progress_.Cancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pump_.Step();
        }
        stop = progress_.Cancelled();
        worker.reset();
        return !progress_.Cancelled();
    }

    // Sorts the items: one distribution of them all by their first key bytes, then the groups
    // that came out of it, taken from the front here and from the back on a second thread.
    bool SortItems()
    {
        const auto itemDone = [this] { pump_.SmallStep(); };
        const auto groupDone = [this] {
            pump_.Step();
            return !progress_.Cancelled();
        };
        std::vector<Group> top;
        SortGroup({0, count_, 0}, top, itemDone);
        if (count_ < ParallelSortFrom)
            return groupDone() && SortGroups(top, itemDone, groupDone);

        std::mutex claiming;
        std::size_t front = 0;
        std::size_t back = top.size();
        // The next group of `top` for one of the threads, or none when all are taken.
        const auto claim = [&](bool fromFront) -> std::optional<Group> {
            const std::lock_guard lock(claiming);
            if (front == back)
                return std::nullopt;
            return fromFront ? top[front++] : top[--back];
        };
        std::atomic<bool> stop = false;
        std::atomic<bool> secondDone = false;
        WorkerThread worker([&] {
            std::vector<Group> groups;
            while (const std::optional<Group> group = claim(false)) {
                groups.assign(1, *group);
                if (!SortGroups(
                        groups, [] {}, [&] { return !stop; }))
                    break;
            }
            secondDone = true;
        });
        std::vector<Group> groups;
        while (const std::optional<Group> group = claim(true)) {
            groups.assign(1, *group);
            if (!groupDone() || !SortGroups(groups, itemDone, groupDone))
                break;
        }
        while (!secondDone && !progress_.Cancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pump_.Step();
        }
        stop = progress_.Cancelled();
        worker.Join();
        return !progress_.Cancelled();
    }

    // Sorts the groups on the stack and those they give, last first. `itemDone` is called after
    // each item of a large group, `groupDone` after each group; it stops the work by returning
    // false.
    template <typename ItemDone, typename GroupDone>
    bool SortGroups(std::vector<Group> &groups, const ItemDone &itemDone, const GroupDone &groupDone)
    {
        while (!groups.empty()) {
            const Group group = groups.back();
            groups.pop_back();
            SortGroup(group, groups, itemDone);
            if (!groupDone())
                return false;
        }
        return true;
    }

    template <typename ItemDone>
    void SortGroup(const Group &group, std::vector<Group> &groups, const ItemDone &itemDone)
    {
        if (group.end - group.begin > RadixGroupSize)
            Distribute(group, groups, itemDone);
        else
            SortSmallGroup(group, groups);
    }

    // Reserves enough room for the keys of most listings, so that the key bytes are never moved
    // to a larger buffer: copying tens of megabytes into fresh memory takes longer than the
    // window may wait. Only the room that keys fill is ever touched.
    // Either thread may get every line, so each run has room for the keys of all.
    void ReserveKeys(KeyRun &run) const
    {
        constexpr std::size_t kKeyBytesPerUnit = 3; // a Latin letter takes about 2
        constexpr std::size_t kKeyBytesPerLine = 16 + KeyAlignment;
        ReserveLarge(run, std::size_t(listing_.text.size()) * kKeyBytesPerUnit + count_ * kKeyBytesPerLine + KeyTail);
    }

    // Makes the keys of the blocks of lines it takes from `nextLine` into `run`, marking their
    // places with `runBit`. Touches no events and no program state when `step` doesn't, so it
    // may run on another thread; `step` is called after each line and stops the work by
    // returning false.
    template <typename Step>
    void MakeKeysOf(std::atomic<std::size_t> &nextLine, SortKeyMaker &maker, KeyRun &run, quint32 runBit, Step step)
    {
        ReserveKeys(run);
        for (bool going = true; going;) {
            const std::size_t begin = nextLine.fetch_add(KeyBlockLines);
            const std::size_t end = std::min(begin + KeyBlockLines, count_);
            going = begin < count_;
            for (std::size_t line = begin; line < end && going; ++line) {
                const std::size_t place = run.size() / KeyAlignment;
                if (place >= SecondRun)
                    throw std::bad_alloc(); // keys this large could not be held beside their text anyway
                items_[line] = {0, quint32(line), runBit | quint32(place)};
                maker.Append(listing_.Line(line), run);
                run.resize((run.size() + KeyAlignment - 1) & ~(KeyAlignment - 1));
                going = step();
            }
        }
        run.resize(run.size() + KeyTail);
    }

    // The 8 key bytes of an item from `depth` on, big-endian, zero beyond the key's end. A key
    // holds no zero byte but its end, so the first zero byte ends it and a zero last byte means
    // the key has ended. A group's keys all reach its depth, so the 8 bytes are always there:
    // the rest of the key, the keys after it or the zero tail.
    quint64 KeyBytes(const Item &item, std::size_t depth) const
    {
        quint64 chunk;
        std::memcpy(&chunk, KeyOf(item) + depth, 8);
        chunk = qFromBigEndian(chunk);
        // The top bit of each zero byte, exactly: no carry crosses a byte.
        constexpr quint64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
        const quint64 zeros = ~(((chunk & kLow7) + kLow7) | chunk | kLow7);
        if (zeros == 0)
            return chunk;
        const int kept = std::countl_zero(zeros); // the bits before the first zero byte
        return kept == 0 ? 0 : chunk & (~quint64(0) << (64 - kept));
    }

    void PrefetchKey(std::size_t index, std::size_t end, std::size_t depth) const
    {
        if (index + PrefetchDistance < end)
            Prefetch(KeyOf(items_[index + PrefetchDistance]) + depth);
    }

    // A stable counting sort by the next 2 key bytes.
    template <typename ItemDone>
    void Distribute(const Group &group, std::vector<Group> &groups, const ItemDone &itemDone)
    {
        std::vector<std::size_t> starts(0x10001, 0);
        for (std::size_t i = group.begin; i < group.end; ++i) {
            PrefetchKey(i, group.end, group.depth);
            items_[i].chunk = KeyBytes(items_[i], group.depth) >> 48;
            ++starts[items_[i].chunk + 1];
            itemDone();
        }
        for (std::size_t digit = 1; digit < starts.size(); ++digit)
            starts[digit] += starts[digit - 1];
        // Left uncleared: every place is written below, and clearing megabytes of fresh memory
        // in one go would keep the window waiting.
        struct Place {
            quint32 line;
            quint32 key;
        };
        const std::size_t size = group.end - group.begin;
        const auto places = std::make_unique_for_overwrite<Place[]>(size);
        AskForHugePages(places.get(), size * sizeof(Place));
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        // Both passes over a large group take long enough to need event handling on the way.
        for (std::size_t i = group.begin; i < group.end; ++i) {
            places[next[items_[i].chunk]++] = {items_[i].line, items_[i].key};
            itemDone();
        }
        for (std::size_t i = 0; i < size; ++i) {
            items_[group.begin + i].line = places[i].line;
            items_[group.begin + i].key = places[i].key;
            itemDone();
        }
        for (std::size_t digit = 0x100; digit <= 0xFFFF; ++digit) { // a zero first byte: keys ended
            if (starts[digit + 1] - starts[digit] > 1 && (digit & 0xFF) != 0)
                groups.push_back({group.begin + starts[digit], group.begin + starts[digit + 1], group.depth + 2});
        }
    }

    void SortSmallGroup(const Group &group, std::vector<Group> &groups)
    {
        for (std::size_t i = group.begin; i < group.end; ++i) {
            PrefetchKey(i, group.end, group.depth);
            items_[i].chunk = KeyBytes(items_[i], group.depth);
        }
        const auto begin = items_.get() + group.begin;
        const auto end = items_.get() + group.end;
        // Equal keys keep the file's order: the sort is stable in effect.
        std::sort(begin, end, [](const Item &a, const Item &b) {
            return a.chunk != b.chunk ? a.chunk < b.chunk : a.line < b.line;
        });
        for (auto run = begin; run != end;) {
            const auto runEnd = std::find_if(run, end, [&](const Item &item) { return item.chunk != run->chunk; });
            if (runEnd - run > 1 && (run->chunk & 0xFF) != 0)
                groups.push_back(
                    {std::size_t(run - items_.get()), std::size_t(runEnd - items_.get()), group.depth + 8});
            run = runEnd;
        }
    }

    const Listing &listing_;
    const JobProgress &progress_;
    EventThrottle &pump_;
    const std::size_t count_;
    KeyRun firstKeys_;
    KeyRun secondKeys_;
    std::unique_ptr<Item[]> items_;
    qsizetype maxNewNodes_ = 0;
};

} // namespace

void SortListing(Listing &listing, JobProgress &progress, EventThrottle &pump)
{
    if (listing.lines.size() < 2)
        return;
    KeySorter sorter(listing, progress, pump);
    std::vector<ListingLine> sorted = sorter.Sort();
    if (!sorted.empty()) {
        listing.lines = std::move(sorted);
        listing.maxNewNodes = sorter.CountedNewNodes();
    }
}

void SortListing(Listing &listing, JobProgress &progress)
{
    EventThrottle pump(progress);
    SortListing(listing, progress, pump);
}

} // namespace zelq
