#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/base/result.h"
#include "core/changes/file_changes.h"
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

// What the packages of one folder held at one "Load contents": the entries of a long listing
// in listing order. It is saved beside the executable after each load, one file per packages
// folder, and is the baseline of the next load of that folder; with it goes the difference
// that the folder's packages showed when they last changed (KeptChanges).
//
// The saved file is UTF-8 with a byte-order mark, every line ended by CR LF:
//   #snapshot <tab> 2 <tab> <packages folder>
//   <size> <tab> <crc-32 as 8 hex digits> <tab> <path>    one per file, as the long listing has it
//   #changes <tab> <when found: ISO 8601, UTC, with ms>    only when changes are kept, then
//   <new|changed|removed> <tab> <size> <tab> <path>        one per changed file
//   #end <tab> <number of lines before it> <tab> <CRC-32 of their UTF-8 bytes, 8 hex digits>
// The closing line is the snapshot's own check: a file without it, or whose lines do not match
// it, was cut short or written in part and is refused. Files of the first form (the long
// listing's lines alone, no folder, nothing kept) still load when they end with a line break.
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
    // Reads a snapshot saved by Save, or one of the first form. An empty snapshot (packages
    // without files) loads. Fails on a file that is not whole or not a snapshot.
    static Result<PackageSnapshot> Load(const QString &file, const std::function<bool()> &keepGoing = {});
    // Writes the snapshot atomically: the old file stays whole until the new one is complete.
    Result<> Save(const QString &file) const;

    // The file beside the executable that keeps the snapshot of `packagesFolder`: the
    // executable's path with the extension ".<8 hex digits>.snapshot", the digits a hash of
    // the folder's absolute path (letter case ignored on Windows).
    static QString FileBeside(const QString &executablePath, const QString &packagesFolder);
    // The one file of the first form, which served every packages folder alike: the
    // executable's path with the extension ".snapshot".
    static QString SharedFileBeside(const QString &executablePath);
    // Removes the snapshot files beside the executable but the `count` most recently written.
    static void KeepNewestBeside(const QString &executablePath, int count);
    // Whether two texts name the same packages folder.
    static bool SameFolder(const QString &first, const QString &second);

    // The packages folder the snapshot was taken of; empty when not known (a long listing
    // before it is taken, a file of the first form).
    const QString &PackagesFolder() const { return packagesFolder_; }
    void SetPackagesFolder(QString folder) { packagesFolder_ = std::move(folder); }
    // What the folder's packages showed when they last changed; empty when nothing is kept.
    const KeptChanges &LastChanges() const { return lastChanges_; }
    void SetLastChanges(KeptChanges changes) { lastChanges_ = std::move(changes); }

    // The entries as the long listing writes them (UTF-8, no byte-order mark, CR LF).
    QByteArray LongListingLines() const;

    const std::vector<SnapshotEntry> &Entries() const { return entries_; }
    qsizetype Count() const { return qsizetype(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }

    // The short listing of the same files (paths only, one per line, in listing order), ready
    // for SortListing and BuildTree.
    Listing ShortListing() const;

private:
    std::vector<SnapshotEntry> entries_;
    QString packagesFolder_;
    KeptChanges lastChanges_;
};

} // namespace zelq
