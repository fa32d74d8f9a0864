#include "core/changes/package_snapshot.h"

#include <charconv>
#include <iterator>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/hex_digit.h"
#include "core/settings/program_paths.h"
#include "core/text/text_file.h"

namespace zelq {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// Line places are 32-bit, as in every listing the program reads.
constexpr qsizetype kMaxListingUnits = 0x7FFFFFFF;
constexpr int kCrcDigits = 8;

// One line "<size>\t<crc-32 in 8 hex digits>\t<path>"; nothing when the line has another form.
std::optional<SnapshotEntry> ParseLine(QStringView line)
{
    SnapshotEntry entry;
    qsizetype at = 0;
    for (; at < line.size() && unsigned(line[at].unicode() - u'0') < 10u; ++at) {
        const quint64 digit = line[at].unicode() - u'0';
        if (entry.size > (~quint64(0) - digit) / 10)
            return std::nullopt;
        entry.size = entry.size * 10 + digit;
    }
    if (at == 0 || at + kCrcDigits + 2 > line.size() || line[at] != u'\t' || line[at + kCrcDigits + 1] != u'\t')
        return std::nullopt;
    for (int i = 1; i <= kCrcDigits; ++i) {
        const int value = HexDigitValue(line[at + i]);
        if (value < 0)
            return std::nullopt;
        entry.crc = (entry.crc << 4) | quint32(value);
    }
    entry.path = line.sliced(at + kCrcDigits + 2).toString();
    return entry;
}

enum class EmptyFile { Refused, Accepted };

Result<PackageSnapshot> Parse(const QString &file, EmptyFile empty, const std::function<bool()> &keepGoing)
{
    const QString stopped = QStringLiteral("Reading %1 was stopped.").arg(file);
    const Result<std::optional<DecodedText>> read = ReadText(file, keepGoing, kMaxListingUnits);
    if (!read.Ok())
        return Fail(read.Error());
    if (!read.Value())
        return Fail(stopped);
    const QString &text = read.Value()->text;
    std::vector<SnapshotEntry> entries;
    QString problem;
    qsizetype lineNumber = 0;
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        ++lineNumber;
        if (!problem.isEmpty())
            return;
        if ((lineNumber & 4095) == 0 && keepGoing && !keepGoing()) {
            problem = stopped;
            return;
        }
        const QStringView line = QStringView(text).sliced(start, length);
        if (lineNumber == 1 && line.contains(QStringLiteral("[ERROR]"))) {
            problem = line.toString();
            return;
        }
        std::optional<SnapshotEntry> entry = ParseLine(line);
        if (!entry) {
            problem =
                QStringLiteral("Line %1 of %2 is not \"size, tab, CRC-32, tab, path\".").arg(lineNumber).arg(file);
            return;
        }
        entries.push_back(std::move(*entry));
    });
    if (!problem.isEmpty())
        return Fail(problem);
    if (lineNumber == 0 && empty == EmptyFile::Refused)
        return Fail(QStringLiteral("%1 holds no lines.").arg(file));
    return PackageSnapshot(std::move(entries));
}

void AppendNumber(QByteArray &bytes, quint64 number)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    bytes.append(digits, end - digits);
}

void AppendCrc(QByteArray &bytes, quint32 crc)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        bytes.append(kHexDigits[(crc >> shift) & 0xFu]);
}

} // namespace

Result<PackageSnapshot> PackageSnapshot::FromLongListing(const QString &file, const std::function<bool()> &keepGoing)
{
    return Parse(file, EmptyFile::Refused, keepGoing);
}

Result<PackageSnapshot> PackageSnapshot::Load(const QString &file, const std::function<bool()> &keepGoing)
{
    return Parse(file, EmptyFile::Accepted, keepGoing);
}

Result<> PackageSnapshot::Save(const QString &file) const
{
    QByteArray bytes(kByteOrderMark);
    for (const SnapshotEntry &entry : entries_) {
        AppendNumber(bytes, entry.size);
        bytes.append('\t');
        AppendCrc(bytes, entry.crc);
        bytes.append('\t');
        bytes.append(entry.path.toUtf8());
        bytes.append("\r\n");
    }
    return WriteFileAtomically(file, bytes);
}

QString PackageSnapshot::FileBeside(const QString &executablePath)
{
    return ReplaceExtension(executablePath, QStringLiteral(".snapshot"));
}

Listing PackageSnapshot::ShortListing() const
{
    Listing listing;
    qsizetype units = 0;
    for (const SnapshotEntry &entry : entries_)
        units += entry.path.size() + 1;
    listing.text.reserve(units);
    listing.lines.reserve(entries_.size());
    for (const SnapshotEntry &entry : entries_) {
        listing.lines.push_back({quint32(listing.text.size()), quint32(entry.path.size())});
        listing.text += entry.path;
        listing.text += u'\n';
    }
    return listing;
}

} // namespace zelq
