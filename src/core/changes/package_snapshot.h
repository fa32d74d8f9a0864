#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/base/result.h"
#include "core/tree/listing_loader.h"

namespace zelq {

// One file of the packages as the unpacker's long listing (`-L`) describes it, read from the
// packages' central directories: its size in bytes, its CRC-32 and its path below res/, with
// '/' between the parts, as the short listing (`-l`) writes it.
struct SnapshotEntry {
    quint64 size = 0;
    quint32 crc = 0;
    QString path;
};

// What the packages held at one "Load contents": the entries of a long listing in listing
// order. It is saved beside the executable after each load and is the baseline of the next.
// The saved file has the long listing's own form (UTF-8 with a byte-order mark, one
// "<size>\t<crc-32 as 8 hex digits>\t<path>" line per file, CR LF), so one reader serves both.
class PackageSnapshot {
public:
    PackageSnapshot() = default;
    explicit PackageSnapshot(std::vector<SnapshotEntry> entries) : entries_(std::move(entries)) {}

    // Parses a long listing file (the unpacker's `-L` output). Fails when a line does not have
    // the long form, when the file has no line at all (an unpacker that does not know `-L` may
    // write nothing), when its first line reports "[ERROR]" (ListingFileReportsError tells this
    // case apart) or when it cannot be read: the caller then falls back to the short listing.
    // `keepGoing`, when given, is called between pieces of the file and every few thousand
    // lines, so that a window can handle its events; when it returns false the reading stops
    // and fails.
    static Result<PackageSnapshot> FromLongListing(const QString &file, const std::function<bool()> &keepGoing = {});
    // Reads a snapshot saved by Save. An empty snapshot (packages without files) loads.
    static Result<PackageSnapshot> Load(const QString &file, const std::function<bool()> &keepGoing = {});
    // Writes the snapshot atomically: the old file stays whole until the new one is complete.
    Result<> Save(const QString &file) const;

    // The snapshot's file beside the executable: its path with the extension ".snapshot".
    static QString FileBeside(const QString &executablePath);

    const std::vector<SnapshotEntry> &Entries() const { return entries_; }
    qsizetype Count() const { return qsizetype(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }

    // The short listing of the same files (paths only, one per line, in listing order), ready
    // for SortListing and BuildTree.
    Listing ShortListing() const;

private:
    std::vector<SnapshotEntry> entries_;
};

} // namespace zelq
