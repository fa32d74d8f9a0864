#include "listing_loader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "collation.h"
#include "content_tree_model.h"
#include "huge_pages.h"
#include "system_error.h"
#include "text_file.h"

namespace zelq {

namespace {

// Line places and node numbers are 32-bit; a listing this long could not be held anyway.
constexpr qsizetype MaxListingUnits = 0x7FFFFFFF;

// Sorting by collation keys as an MSD radix sort: a large group of lines is distributed by the
// next 2 key bytes; a small one is sorted by the next 8 key bytes, held beside the line number.
// Each step passes on the runs that are still equal, one key position further. Comparisons
// touch small records instead of keys spread over memory, long shared prefixes (the folders)
// cost one step per 8 bytes, and every step is short enough to handle events between steps.
class KeySorter {
public:
    KeySorter(const Listing &listing, const JobProgress &progress, EventThrottle &pump)
        : listing_(listing), progress_(progress), pump_(pump)
    {
    }

    // The lines in sorted order; empty when cancelled.
    std::vector<ListingLine> Sort()
    {
        if (!MakeKeys())
            return {};
        std::vector<Group> groups{{0, items_.size(), 0}};
        while (!groups.empty()) {
            if (progress_.Cancelled())
                return {};
            const Group group = groups.back();
            groups.pop_back();
            if (group.end - group.begin > RadixGroupSize)
                Distribute(group, groups);
            else
                SortSmallGroup(group, groups);
            pump_.Step();
        }
        firstKeys_ = {};
        secondKeys_ = {};
        std::vector<ListingLine> sorted;
        sorted.reserve(items_.size());
        for (const Item &item : items_) {
            sorted.push_back(listing_.lines[item.line]);
            pump_.SmallStep();
        }
        return sorted;
    }

private:
    // Small enough that sorting one group stays well within the interval between events.
    static constexpr std::size_t RadixGroupSize = 1 << 14;
    // Below this, a second thread costs more than it saves.
    static constexpr std::size_t ParallelKeysFrom = 1 << 14;

    struct Item {
        quint64 chunk; // the next key bytes of the line's group: 8 to sort by, 2 to distribute by
        quint32 line;
    };
    struct Group {
        std::size_t begin;
        std::size_t end;
        std::size_t depth; // key bytes already equal within the group
    };

    // The keys of the lines before `split_` are made here and the others' on a second thread,
    // while window events are still handled here.
    bool MakeKeys()
    {
        const std::size_t count = listing_.lines.size();
        split_ = count >= ParallelKeysFrom ? count / 2 : count;
        items_.reserve(count);

        std::atomic<bool> stop = false;
        std::atomic<bool> secondDone = false;
        SortKeyMaker secondMaker;
        std::thread worker([&] {
            MakeKeysOf(split_, count, secondMaker, secondKeys_, stop);
            secondDone = true;
        });

        SortKeyMaker maker;
        ReserveKeys(0, split_, firstKeys_);
        for (std::size_t line = 0; line < split_ && !progress_.Cancelled(); ++line) {
            firstKeys_.starts.push_back(firstKeys_.keys.size());
            maker.Append(listing_.Line(line), firstKeys_.keys);
            pump_.SmallStep();
        }
        firstKeys_.starts.push_back(firstKeys_.keys.size());
        while (!secondDone && !progress_.Cancelled()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pump_.Step();
        }
        stop = progress_.Cancelled();
        worker.join();
        if (progress_.Cancelled())
            return false;
        for (std::size_t line = 0; line < count; ++line) {
            items_.push_back({0, quint32(line)});
            pump_.SmallStep();
        }
        return true;
    }

    // The keys of a run of lines, one after another; `starts` also holds the end of the last.
    struct KeyRun {
        std::vector<unsigned char> keys;
        std::vector<std::size_t> starts;
    };

    // Reserves enough room for the keys of most listings, so that the key bytes are never moved
    // to a larger buffer: copying tens of megabytes into fresh memory takes longer than the
    // window may wait. Only the room that keys fill is ever touched.
    void ReserveKeys(std::size_t begin, std::size_t end, KeyRun &run) const
    {
        ReserveLarge(run.starts, end - begin + 1);
        if (begin == end)
            return;
        const ListingLine &last = listing_.lines[end - 1];
        const std::size_t units = last.start + last.length - listing_.lines[begin].start;
        constexpr std::size_t kKeyBytesPerUnit = 3; // a Latin letter takes about 2
        constexpr std::size_t kKeyBytesPerLine = 16;
        ReserveLarge(run.keys, units * kKeyBytesPerUnit + (end - begin) * kKeyBytesPerLine);
    }

    // Touches no events and no program state, so it may run on another thread.
    void MakeKeysOf(std::size_t begin, std::size_t end, SortKeyMaker &maker, KeyRun &run,
                    const std::atomic<bool> &stop) const
    {
        ReserveKeys(begin, end, run);
        for (std::size_t line = begin; line < end && !stop; ++line) {
            run.starts.push_back(run.keys.size());
            maker.Append(listing_.Line(line), run.keys);
        }
        run.starts.push_back(run.keys.size());
    }

    // `bytes` key bytes of a line from `depth` on, big-endian, zero beyond the key's end. A key
    // holds no zero byte but its end, so a zero last byte means the key has ended.
    quint64 KeyBytes(quint32 line, std::size_t depth, std::size_t bytes) const
    {
        const bool first = line < split_;
        const KeyRun &run = first ? firstKeys_ : secondKeys_;
        const std::size_t index = first ? line : line - split_;
        const std::size_t start = run.starts[index] + depth;
        const std::size_t end = run.starts[index + 1];
        if (bytes == 8 && start + 8 <= end) {
            quint64 chunk;
            std::memcpy(&chunk, run.keys.data() + start, 8);
            return qFromBigEndian(chunk);
        }
        quint64 value = 0;
        for (std::size_t i = start; i < start + bytes; ++i)
            value = (value << 8) | (i < end ? run.keys[i] : 0);
        return value;
    }

    // A stable counting sort by the next 2 key bytes.
    void Distribute(const Group &group, std::vector<Group> &groups)
    {
        std::vector<std::size_t> starts(0x10001, 0);
        for (std::size_t i = group.begin; i < group.end; ++i) {
            items_[i].chunk = KeyBytes(items_[i].line, group.depth, 2);
            ++starts[items_[i].chunk + 1];
            pump_.SmallStep();
        }
        for (std::size_t digit = 1; digit < starts.size(); ++digit)
            starts[digit] += starts[digit - 1];
        // Left uncleared: every place is written below, and clearing megabytes of fresh memory
        // in one go would keep the window waiting.
        const std::size_t size = group.end - group.begin;
        const auto lines = std::make_unique_for_overwrite<quint32[]>(size);
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        // Both passes over a large group take long enough to need event handling on the way.
        for (std::size_t i = group.begin; i < group.end; ++i) {
            lines[next[items_[i].chunk]++] = items_[i].line;
            pump_.SmallStep();
        }
        for (std::size_t i = 0; i < size; ++i) {
            items_[group.begin + i].line = lines[i];
            pump_.SmallStep();
        }
        for (std::size_t digit = 0x100; digit <= 0xFFFF; ++digit) { // a zero first byte: keys ended
            if (starts[digit + 1] - starts[digit] > 1 && (digit & 0xFF) != 0)
                groups.push_back({group.begin + starts[digit], group.begin + starts[digit + 1], group.depth + 2});
        }
    }

    void SortSmallGroup(const Group &group, std::vector<Group> &groups)
    {
        const auto begin = items_.begin() + std::ptrdiff_t(group.begin);
        const auto end = items_.begin() + std::ptrdiff_t(group.end);
        for (auto item = begin; item != end; ++item)
            item->chunk = KeyBytes(item->line, group.depth, 8);
        // Equal keys keep the file's order: the sort is stable in effect.
        std::sort(begin, end, [](const Item &a, const Item &b) {
            return a.chunk != b.chunk ? a.chunk < b.chunk : a.line < b.line;
        });
        for (auto run = begin; run != end;) {
            const auto runEnd = std::find_if(run, end, [&](const Item &item) { return item.chunk != run->chunk; });
            if (runEnd - run > 1 && (run->chunk & 0xFF) != 0)
                groups.push_back(
                    {std::size_t(run - items_.begin()), std::size_t(runEnd - items_.begin()), group.depth + 8});
            run = runEnd;
        }
    }

    const Listing &listing_;
    const JobProgress &progress_;
    EventThrottle &pump_;
    std::size_t split_ = 0;
    KeyRun firstKeys_;
    KeyRun secondKeys_;
    std::vector<Item> items_;
};

qsizetype CountSlashes(QStringView text) { return qsizetype(std::count(text.begin(), text.end(), u'/')); }

// The most nodes that building the lines can add, "res" included. A line adds at most its
// parts that don't repeat the previous line's leading parts exactly, since the previous line
// made those. For sorted lines this is close to the real count, so it sizes the builder's
// index without waste.
// Sorted lines lie all over the text: passes over them in order ask for the first bytes of a
// line a few lines ahead of the one at `index`.
void PrefetchAhead(const Listing &listing, std::size_t index)
{
#if defined(__GNUC__)
    constexpr std::size_t kLinesAhead = 16;
    if (index + kLinesAhead < listing.lines.size())
        __builtin_prefetch(listing.text.constData() + listing.lines[index + kLinesAhead].start);
#else
    Q_UNUSED(listing);
    Q_UNUSED(index);
#endif
}

qsizetype MaxNewNodes(const Listing &listing, EventThrottle &pump)
{
    qsizetype bound = 1;
    QStringView previous;
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        PrefetchAhead(listing, i);
        const QStringView line = listing.Line(i);
        qsizetype same = 0;
        bool partEndsHere = false; // the parts up to `same` are the previous line's, whole
        if (i > 0) {
            const qsizetype limit = std::min(line.size(), previous.size());
            while (same < limit && line[same] == previous[same])
                ++same;
            partEndsHere =
                (same == line.size() || line[same] == u'/') && (same == previous.size() || previous[same] == u'/');
        }
        // A part begins at each slash after `same`, and one at `same` unless a part ends there.
        bound += CountSlashes(line.sliced(same)) + (partEndsHere ? 0 : 1);
        previous = line;
        // Every few thousand lines only: tests that count the event handling of the build,
        // line by line, see none of this on their small listings.
        if ((i & 4095) == 4095)
            pump.Step();
    }
    return bound;
}

Listing MakeListing(QString text, EventThrottle &pump)
{
    Listing listing;
    // Room for lines of 16 characters on average, so that a listing of usual paths is not
    // copied to larger memory on the way, in steps too long for the window.
    ReserveLarge(listing.lines, std::size_t(text.size() / 16) + 1);
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        listing.lines.push_back({quint32(start), quint32(length)});
        pump.SmallStep();
    });
    listing.text = std::move(text);
    return listing;
}

} // namespace

Result<std::optional<Listing>> ReadListing(const QString &path, JobProgress &progress)
{
    EventThrottle pump(progress);
    Result<std::optional<DecodedText>> read = ReadText(
        path,
        [&] {
            pump.Step();
            return !progress.Cancelled();
        },
        MaxListingUnits);
    if (!read.Ok())
        return Fail(read.Error());
    if (!read.Value())
        return std::optional<Listing>();
    return std::optional<Listing>(MakeListing(std::move(read.Value()->text), pump));
}

bool ListingReportsError(const Listing &listing)
{
    return !listing.lines.empty() && listing.Line(0).contains(QStringLiteral("[ERROR]"));
}

bool ListingFileReportsError(const QString &path)
{
    QFile file(path);
    if (!OpenFile(file, QIODevice::ReadOnly).Ok())
        return false;
    // The first line is all that counts; an unpacker's error line is short.
    const QString text = DecodeText(file.read(1 << 16)).text;
    bool reports = false;
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        if (start == 0)
            reports = QStringView(text).sliced(start, length).contains(QStringLiteral("[ERROR]"));
    });
    return reports;
}

void SortListing(Listing &listing, JobProgress &progress)
{
    if (listing.lines.size() < 2)
        return;
    EventThrottle pump(progress);
    std::vector<ListingLine> sorted = KeySorter(listing, progress, pump).Sort();
    if (!sorted.empty())
        listing.lines = std::move(sorted);
}

ContentTree BuildTree(Listing listing, JobProgress &progress)
{
    const std::size_t count = listing.lines.size();
    progress.SetMaximum(int(std::max<std::size_t>(count, 1) - 1));
    EventThrottle pump(progress);
    ContentTreeBuilder builder(MaxNewNodes(listing, pump), listing.text.size() + 3);
    NodeId res = NoNode;
    std::size_t line = 0;
    for (; line < count && !progress.Cancelled(); ++line) {
        const bool eventsProcessed = pump.SmallStep();
        PrefetchAhead(listing, line);
        if (res == NoNode)
            res = builder.AddPath(RootNode, u"res");
        builder.AddPath(res, listing.Line(line));
        if (eventsProcessed)
            progress.SetPosition(int(line));
    }
    if (line > 0)
        progress.SetPosition(int(line - 1));
    listing = {};
    return std::move(builder).Finish([&] { pump.SmallStep(); });
}

Result<TreeLoad> LoadContentTree(const QString &contentsFile, ContentTreeModel &model, JobProgress &progress)
{
    if (Result<> exists = CheckExists(contentsFile); !exists.Ok())
        return Fail(exists.Error());
    Result<std::optional<Listing>> read = ReadListing(contentsFile, progress);
    if (!read.Ok())
        return Fail(read.Error());
    QFile::remove(contentsFile);
    std::optional<Listing> &listing = read.Value();
    if (!listing)
        return TreeLoad::Cancelled;
    if (ListingReportsError(*listing))
        return Fail(listing->Line(0).toString());
    SortListing(*listing, progress);
    model.SetTree(ContentTree()); // the old tree goes before the new one takes memory
    model.SetTree(BuildTree(std::move(*listing), progress));
    return TreeLoad::Replaced;
}

} // namespace zelq
