#include "core/tree/listing_loader.h"

#include <QFile>

#include <algorithm>
#include <optional>

#include "core/base/huge_pages.h"
#include "core/base/prefetch.h"
#include "core/base/system_error.h"
#include "core/base/worker_thread.h"
#include "core/text/interface_texts.h"
#include "core/text/text_file.h"
#include "core/tree/content_tree_model.h"
#include "core/tree/listing_sort.h"

namespace zelq {

namespace {

// Line places and node numbers are 32-bit; a listing this long could not be held anyway.
constexpr qsizetype MaxListingUnits = 0x7FFFFFFF;

// Sorted lines lie all over the text: passes over them in order ask for the first bytes of a
// line a few lines ahead of the one at `index`.
void PrefetchAhead(const Listing &listing, std::size_t index)
{
    constexpr std::size_t kLinesAhead = 16;
    if (index + kLinesAhead < listing.lines.size())
        Prefetch(listing.text.constData() + listing.lines[index + kLinesAhead].start);
}

// The most nodes that building the lines can add, "res" included, where the sort did not count
// them: every line adds at most one node per part, and it has one part more than it has
// slashes. One pass over the text in its own order, a piece at a time.
qsizetype NewNodesAtMost(const Listing &listing, EventThrottle &pump)
{
    constexpr qsizetype kPieceUnits = 1 << 20;
    const QStringView text(listing.text);
    qsizetype bound = 1 + qsizetype(listing.lines.size());
    for (qsizetype start = 0; start < text.size(); start += kPieceUnits) {
        const QStringView piece = text.sliced(start, std::min(kPieceUnits, text.size() - start));
        bound += qsizetype(std::count(piece.begin(), piece.end(), u'/'));
        // Between pieces only: tests that count the event handling of the build, line by
        // line, see none of this on their small listings.
        if (start + kPieceUnits < text.size())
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

// The steps of a load share one throttle, so that the interval between two rounds of events
// runs on from one step to the next. `refused` tells a file refused for what it holds (too long
// to be held, a NUL in a line) from one that could not be read.
Result<std::optional<Listing>> ReadListing(const QString &path, JobProgress &progress, EventThrottle &pump,
                                           bool &refused)
{
    Result<std::optional<DecodedText>> read = ReadText(
        path,
        [&] {
            pump.Step();
            return !progress.Cancelled();
        },
        MaxListingUnits);
    refused = !read.Ok() && read.Error() == TextTooLongError(path);
    if (!read.Ok())
        return Fail(read.Error());
    if (!read.Value())
        return std::optional<Listing>();
    // A NUL is no part of any path: cutting the listing there would pass for a shorter one.
    if (read.Value()->endedAtNul) {
        refused = true;
        return Fail(sListingLineHasNul.arg(NumberOfLastLine(read.Value()->text)).arg(path));
    }
    return std::optional<Listing>(MakeListing(std::move(read.Value()->text), pump));
}

ContentTree BuildTree(Listing listing, JobProgress &progress, EventThrottle &pump)
{
    const std::size_t count = listing.lines.size();
    progress.SetMaximum(int(std::max<std::size_t>(count, 1) - 1));
    const qsizetype maxNewNodes = listing.maxNewNodes > 0 ? listing.maxNewNodes : NewNodesAtMost(listing, pump);
    ContentTreeBuilder builder(maxNewNodes, listing.text.size() + 3);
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

} // namespace

Result<std::optional<Listing>> ReadListing(const QString &path, JobProgress &progress)
{
    EventThrottle pump(progress);
    bool refused = false;
    return ReadListing(path, progress, pump, refused);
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

ContentTree BuildTree(Listing listing, JobProgress &progress)
{
    EventThrottle pump(progress);
    return BuildTree(std::move(listing), progress, pump);
}

Result<TreeLoad> LoadContentTree(const QString &contentsFile, ContentTreeModel &model, JobProgress &progress)
{
    if (Result<> exists = CheckExists(contentsFile); !exists.Ok())
        return Fail(exists.Error());
    EventThrottle pump(progress);
    bool refused = false;
    Result<std::optional<Listing>> read = ReadListing(contentsFile, progress, pump, refused);
    if (!read.Ok()) {
        // Such a listing is of no use to the next load either, and it may take gigabytes; one
        // that could not be read is left where it is.
        if (refused)
            QFile::remove(contentsFile);
        return Fail(read.Error());
    }
    // The system takes a while to delete a long file: that goes on beside the sort, and is
    // over before the load returns.
    const WorkerThread remover([&contentsFile] { QFile::remove(contentsFile); });
    std::optional<Listing> &listing = read.Value();
    if (!listing)
        return TreeLoad::Cancelled;
    if (ListingReportsError(*listing))
        return Fail(listing->Line(0).toString());
    SortListing(*listing, progress, pump);
    model.SetTree(ContentTree()); // the old tree goes before the new one takes memory
    model.SetTree(BuildTree(std::move(*listing), progress, pump));
    return TreeLoad::Replaced;
}

} // namespace zelq
