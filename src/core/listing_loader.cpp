#include "listing_loader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "collation.h"
#include "content_tree_model.h"
#include "program_state.h"
#include "system_error.h"
#include "text_file.h"

namespace zelq {

namespace {

// Line places and node numbers are 32-bit; a listing this long could not be held anyway.
constexpr qsizetype MaxListingUnits = 0x7FFFFFFF;

// Calls the observer's ProcessEvents once its interval has passed; the clock is read only
// every 64 calls, which keeps the check out of the cost of a line.
class EventPump {
public:
    explicit EventPump(LoadObserver &observer)
        : observer_(observer), intervalMs_(observer.EventInterval().count())
    {
        clock_.start();
    }

    // True when events were processed now.
    bool Tick()
    {
        if (intervalMs_ > 0 && (++calls_ & 63) != 0)
            return false;
        if (clock_.elapsed() < intervalMs_)
            return false;
        observer_.ProcessEvents();
        clock_.start();
        return true;
    }

private:
    LoadObserver &observer_;
    qint64 intervalMs_;
    QElapsedTimer clock_;
    unsigned calls_ = 0;
};

// Sorting by collation keys, 8 key bytes at a time: each pass sorts a group of lines by the
// next 8 bytes of their keys, held beside the line number, and passes on the runs that are
// still equal. Comparisons then touch small records instead of keys spread over memory, and
// long shared prefixes (the folders) cost one pass per 8 bytes, not one per comparison.
class KeySorter {
public:
    KeySorter(const Listing &listing, EventPump &pump) : listing_(listing), pump_(pump) {}

    // The lines' indexes in sorted order; empty when cancelled.
    std::vector<quint32> Sort()
    {
        if (!MakeKeys())
            return {};
        std::vector<Group> groups{{0, items_.size(), 0}};
        while (!groups.empty()) {
            if (CancelRequested)
                return {};
            const Group group = groups.back();
            groups.pop_back();
            SortGroup(group, groups);
            pump_.Tick();
        }
        std::vector<quint32> order(items_.size());
        std::transform(items_.begin(), items_.end(), order.begin(), [](const Item &item) { return item.line; });
        return order;
    }

private:
    struct Item {
        quint64 chunk;  // 8 key bytes from the group's depth, big-endian, zero-padded
        quint32 line;
    };
    struct Group {
        std::size_t begin;
        std::size_t end;
        std::size_t depth;
    };

    bool MakeKeys()
    {
        const std::size_t count = listing_.lines.size();
        // Room for a generous estimate; untouched room costs no memory.
        keys_.reserve(std::size_t(listing_.text.size()) * 2 + count * 4);
        keyStarts_.reserve(count + 1);
        items_.resize(count);
        for (std::size_t line = 0; line < count; ++line) {
            if (CancelRequested)
                return false;
            const QByteArray key = Collation::SortKey(listing_.Line(line));
            keyStarts_.push_back(keys_.size());
            keys_.insert(keys_.end(), key.begin(), key.end());
            pump_.Tick();
        }
        keyStarts_.push_back(keys_.size());
        for (std::size_t line = 0; line < count; ++line)
            items_[line] = {Chunk(line, 0), quint32(line)};
        return true;
    }

    quint64 Chunk(std::size_t line, std::size_t depth) const
    {
        const std::size_t start = keyStarts_[line] + depth;
        const std::size_t end = keyStarts_[line + 1];
        if (start + 8 <= end) {
            quint64 chunk;
            std::memcpy(&chunk, keys_.data() + start, 8);
            return qFromBigEndian(chunk);
        }
        quint64 chunk = 0;
        for (std::size_t i = start; i < start + 8; ++i)
            chunk = (chunk << 8) | (i < end ? keys_[i] : 0);
        return chunk;
    }

    void SortGroup(const Group &group, std::vector<Group> &groups)
    {
        const auto begin = items_.begin() + std::ptrdiff_t(group.begin);
        const auto end = items_.begin() + std::ptrdiff_t(group.end);
        if (group.depth > 0) {
            for (auto item = begin; item != end; ++item)
                item->chunk = Chunk(item->line, group.depth);
        }
        // Equal keys keep the file's order: the sort is stable in effect.
        std::sort(begin, end, [](const Item &a, const Item &b) {
            return a.chunk != b.chunk ? a.chunk < b.chunk : a.line < b.line;
        });
        for (auto run = begin; run != end;) {
            const auto runEnd = std::find_if(run, end, [&](const Item &item) { return item.chunk != run->chunk; });
            // A key holds no zero byte but its end, so a zero last byte means the keys ended.
            if (runEnd - run > 1 && (run->chunk & 0xFF) != 0)
                groups.push_back({std::size_t(run - items_.begin()), std::size_t(runEnd - items_.begin()), group.depth + 8});
            run = runEnd;
        }
    }

    const Listing &listing_;
    EventPump &pump_;
    std::vector<quint8> keys_;
    std::vector<std::size_t> keyStarts_;
    std::vector<Item> items_;
};

} // namespace

Listing MakeListing(QString text)
{
    Listing listing;
    // Every line ends at a CR or an LF but perhaps the last: their count bounds the lines.
    listing.lines.reserve(std::size_t(text.count(u'\n') + text.count(u'\r') + 1));
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        listing.lines.push_back({quint32(start), quint32(length)});
    });
    listing.text = std::move(text);
    return listing;
}

ListingReadResult ReadListing(const QString &path)
{
    QString text;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {std::nullopt, file.errorString()};
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return {std::nullopt, file.errorString()};
        text = DecodeText(bytes).text;
    }
    if (text.size() > MaxListingUnits)
        return {std::nullopt, SystemErrorText(EFBIG)};
    return {MakeListing(std::move(text)), {}};
}

bool ListingReportsError(const Listing &listing)
{
    return !listing.lines.empty() && listing.Line(0).contains(QStringLiteral("[ERROR]"));
}

void SortListing(Listing &listing, LoadObserver &observer)
{
    if (listing.lines.size() < 2)
        return;
    EventPump pump(observer);
    const std::vector<quint32> order = KeySorter(listing, pump).Sort();
    if (order.empty())
        return;
    std::vector<ListingLine> sorted(order.size());
    std::transform(order.begin(), order.end(), sorted.begin(), [&](quint32 line) { return listing.lines[line]; });
    listing.lines = std::move(sorted);
}

ContentTree BuildTree(Listing listing, LoadObserver &observer)
{
    const std::size_t count = listing.lines.size();
    observer.SetProgressMaximum(int(std::max<std::size_t>(count, 1) - 1));
    // Most lines add one node, a file; the folders come on top.
    ContentTreeBuilder builder(qsizetype(count + count / 4), listing.text.size() + 3);
    EventPump pump(observer);
    NodeId res = NoNode;
    std::size_t line = 0;
    for (; line < count && !CancelRequested; ++line) {
        const bool eventsProcessed = pump.Tick();
        if (res == NoNode)
            res = builder.AddPath(RootNode, u"res");
        builder.AddPath(res, listing.Line(line));
        if (eventsProcessed)
            observer.SetProgressPosition(int(line));
    }
    if (line > 0)
        observer.SetProgressPosition(int(line - 1));
    CancelRequested = false;
    listing = {};
    return std::move(builder).Finish();
}

ContentLoadResult LoadContentTree(const QString &contentsFile, ContentTreeModel &model, LoadObserver &observer)
{
    using Outcome = ContentLoadResult::Outcome;
    const QString missing = MissingPathError(contentsFile);
    if (!missing.isEmpty())
        return {Outcome::ReadFailed, missing};
    ListingReadResult read = ReadListing(contentsFile);
    if (!read.value)
        return {Outcome::ReadFailed, read.error};
    QFile::remove(contentsFile);

    ContentLoadResult result;
    if (ListingReportsError(*read.value)) {
        result = {Outcome::ListingError, read.value->Line(0).toString()};
    } else {
        SortListing(*read.value, observer);
        model.SetTree(ContentTree());  // the old tree goes before the new one takes memory
        model.SetTree(BuildTree(std::move(*read.value), observer));
    }
    if (QFileInfo::exists(contentsFile))
        QFile::remove(contentsFile);
    return result;
}

} // namespace zelq
