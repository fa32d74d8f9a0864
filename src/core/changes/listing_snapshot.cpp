#include "core/changes/listing_snapshot.h"

#include <QFile>

#include "core/base/atomic_file.h"

namespace zelq {

namespace {

// The snapshot's paths as a listing file the tree loader reads: UTF-8 with its mark, CR LF.
QByteArray ShortListingFile(const PackageSnapshot &snapshot)
{
    const Listing listing = snapshot.ShortListing();
    QString text;
    text.reserve(listing.text.size() + 2 * qsizetype(listing.lines.size()));
    for (std::size_t line = 0; line < listing.lines.size(); ++line) {
        text += listing.Line(line);
        text += u"\r\n";
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

std::optional<PackageSnapshot> TakeLongListing(const QString &contentsFile)
{
    Result<PackageSnapshot> snapshot = PackageSnapshot::FromLongListing(contentsFile);
    if (!snapshot.Ok() || !WriteFileAtomically(contentsFile, ShortListingFile(snapshot.Value())).Ok()) {
        QFile::remove(contentsFile);
        return std::nullopt;
    }
    return std::move(snapshot.Value());
}

} // namespace zelq
