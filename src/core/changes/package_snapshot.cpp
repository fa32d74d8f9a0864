/*
 * Reads, checks and writes the text files that record the size, CRC-32 and path of packed files. A
 * file is decoded whole, its lines go one by one to a parser, and the first bad line fails the
 * whole read. Two forms are read: bare entry lines, and a form framed by a header with the folder
 * and a closing line with a line count and checksum. Save writes only the framed form, and has to
 * count lines and sum bytes just as Load does.
 */
#include "core/changes/package_snapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/base/hex_digit.h"
#include "core/merge/brx_getcrc32.h"
#include "core/settings/program_paths.h"
#include "core/text/text_file.h"

namespace zelq {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// Line places are 32-bit, as in every listing the program reads.
constexpr qsizetype kMaxListingUnits = 0x7FFFFFFF;
// Also the number of hash digits in a folder's file name, which the eight question marks in
// KeepNewestBeside must match.
constexpr int kCrcDigits = 8;

// Decimal digits only, with no sign or spaces; nothing for an empty text or a number beyond 64
// bits.
std::optional<quint64> ParseNumber(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 number = 0;
    for (const QChar c : digits) {
        // A character below '0' wraps round to a huge unsigned value, so the one comparison with
        // 10 refuses both sides.
        const unsigned digit = unsigned(c.unicode() - u'0');
        // The limit is tested before multiplying. After 1844674407370955161 a further 5 gives
        // exactly the largest value and passes, while a 6 lowers the limit to 1844674407370955160
        // and is refused.
        if (digit >= 10u || number > (~quint64(0) - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

// Exactly eight digits are taken, so the shifts below never push a digit out of the 32 bits.
std::optional<quint32> ParseHex(QStringView digits)
{
    if (digits.size() != kCrcDigits)
        return std::nullopt;
    quint32 number = 0;
    for (const QChar c : digits) {
        const int value = HexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        number = (number << 4) | quint32(value);
    }
    return number;
}

// One line "<size>\t<crc-32 in 8 hex digits>\t<path>"; nothing when the line has another form.
std::optional<SnapshotEntry> ParseLine(QStringView line)
{
    const qsizetype tab = line.indexOf(u'\t');
    // With "12\t0000abcd\ta.png" the first tab is at 2, the second must be at 11 and the path
    // starts at 12. The length is tested first, which keeps the index in range. An empty path
    // passes, and further tabs belong to the path.
    if (tab < 0 || tab + kCrcDigits + 2 > line.size() || line[tab + kCrcDigits + 1] != u'\t')
        return std::nullopt;
    const std::optional<quint64> size = ParseNumber(line.first(tab));
    const std::optional<quint32> crc = ParseHex(line.sliced(tab + 1, kCrcDigits));
    if (!size || !crc)
        return std::nullopt;
    return SnapshotEntry{*size, *crc, line.sliced(tab + kCrcDigits + 2).toString()};
}

// Entry lines must begin with a digit, so the leading # keeps these lines apart from them.
constexpr QStringView kHeaderTag = u"#snapshot\t2\t";
constexpr QStringView kChangesTag = u"#changes\t";
constexpr QStringView kEndTag = u"#end\t";
// A change's word in the file, by FileChange; never translated.
constexpr QStringView kChangeWords[] = {u"new", u"changed", u"removed"};
// How often a long read asks whether to go on, in lines.
constexpr qsizetype kLinesBetweenAsks = 4096;

// Calls `take(lineNumber, line)` with every line of `text` from the first, and asks `keepGoing`
// every few thousand lines. Returns the first problem that `take` names (a non-empty text), or
// `stopped` when asked to stop; nothing when every line was taken. `lines` gets their number.
template <typename Take>
QString TakeLines(QStringView text, const std::function<bool()> &keepGoing, const QString &stopped, qsizetype &lines,
                  Take &&take)
{
    QString problem;
    lines = 0;
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        // The walk goes on after a problem, but the remaining lines are only counted, not taken.
        ++lines;
        if (!problem.isEmpty())
            return;
        if (lines % kLinesBetweenAsks == 0 && keepGoing && !keepGoing()) {
            problem = stopped;
            return;
        }
        problem = take(lines, text.sliced(start, length));
    });
    return problem;
}

QString NotLongForm(qsizetype lineNumber, const QString &file)
{
    return QStringLiteral("Line %1 of %2 is not \"size, tab, CRC-32, tab, path\".").arg(lineNumber).arg(file);
}

QString NotKeptChanges(qsizetype lineNumber, const QString &file)
{
    return QStringLiteral("Line %1 of %2 is not a change that was found.").arg(lineNumber).arg(file);
}

QString StoppedText(const QString &file) { return QStringLiteral("Reading %1 was stopped.").arg(file); }

// Takes a listing line of `file` into `entries`; the problem with it, or an empty text.
QString TakeEntry(QStringView line, qsizetype lineNumber, const QString &file, std::vector<SnapshotEntry> &entries)
{
    std::optional<SnapshotEntry> entry = ParseLine(line);
    if (!entry)
        return NotLongForm(lineNumber, file);
    entries.push_back(std::move(*entry));
    return {};
}

// The long listing's lines, which are also a snapshot of the first form.
Result<PackageSnapshot> ParseLongListing(QStringView text, const QString &file, const std::function<bool()> &keepGoing)
{
    std::vector<SnapshotEntry> entries;
    qsizetype lines = 0;
    const QString problem =
        TakeLines(text, keepGoing, StoppedText(file), lines, [&](qsizetype lineNumber, QStringView line) -> QString {
            // The whole line becomes the error text, so the message in it reaches the caller
            // instead of a complaint about the line's form.
            if (lineNumber == 1 && line.contains(QStringLiteral("[ERROR]")))
                return line.toString();
            return TakeEntry(line, lineNumber, file, entries);
        });
    if (!problem.isEmpty())
        return Fail(problem);
    // A text without lines is a failure, not a snapshot with no entries.
    if (lines == 0)
        return Fail(QStringLiteral("%1 holds no lines.").arg(file));
    return PackageSnapshot(std::move(entries));
}

Result<DecodedText> ReadWhole(const QString &file, const std::function<bool()> &keepGoing)
{
    Result<std::optional<DecodedText>> read = ReadText(file, keepGoing, kMaxListingUnits);
    // Two outcomes are told apart here: a failed read keeps its own error, while a successful
    // result without a text means that the read was stopped.
    if (!read.Ok())
        return Fail(read.Error());
    if (!read.Value())
        return Fail(StoppedText(file));
    return std::move(*read.Value());
}

// The CRC-32 of the UTF-8 bytes of `text`, encoded a piece at a time rather than all at once.
quint32 Utf8Crc(QStringView text)
{
    constexpr qsizetype kPiece = 64 * 1024;
    // One encoder serves all the pieces because it keeps state: a surrogate pair cut at a piece's
    // edge is completed by the next piece. Encoding each piece on its own would spoil such a
    // character and change the sum.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype at = 0; at < text.size(); at += kPiece) {
        const QByteArray piece = toUtf8(text.sliced(at, std::min(kPiece, text.size() - at)));
        crc = UpdateCRC32(crc, piece.constData(), std::size_t(piece.size()));
    }
    return ~crc;
}

// A snapshot's closing line: where it starts, and how many lines it says come before it.
struct ClosingLine {
    qsizetype start = 0;
    quint64 linesBefore = 0;
};

// The closing line that `text` ends with, when it is whole and the CRC-32 it holds is that of
// the lines before it; nothing otherwise.
std::optional<ClosingLine> CheckedClosingLine(QStringView text)
{
    // The closing line must have its own line break, so a file cut anywhere in its last line is
    // refused.
    if (!text.endsWith(u"\r\n"))
        return std::nullopt;
    const qsizetype end = text.size() - 2;
    qsizetype start = end;
    // Goes back to just after the previous line break, or to the start of the text when there is
    // none.
    while (start > 0 && text[start - 1] != u'\n' && text[start - 1] != u'\r')
        --start;
    const QStringView closing = text.sliced(start, end - start);
    if (!closing.startsWith(kEndTag))
        return std::nullopt;
    const QStringView fields = closing.sliced(kEndTag.size());
    const qsizetype tab = fields.indexOf(u'\t');
    if (tab < 0)
        return std::nullopt;
    const std::optional<quint64> lines = ParseNumber(fields.first(tab));
    // ParseHex wants exactly eight digits, so anything extra after the checksum refuses the line.
    const std::optional<quint32> crc = ParseHex(fields.sliced(tab + 1));
    // The sum over the whole text comes last, after the cheap tests have passed. It covers
    // everything before the closing line, the last line break included.
    if (!lines || !crc || *crc != Utf8Crc(text.first(start)))
        return std::nullopt;
    return ClosingLine{start, *lines};
}

// One kept change: "<new|changed|removed>\t<size>\t<path>".
std::optional<ChangedFile> ParseChange(QStringView line)
{
    // The place of a word in the table becomes the FileChange value, so "changed\t5\ta.png"
    // matches at 1 and gives Changed, size 5 and path "a.png". The tab after the word is required,
    // so a longer word with the same beginning doesn't match.
    for (std::size_t change = 0; change < std::size(kChangeWords); ++change) {
        const QStringView word = kChangeWords[change];
        if (!line.startsWith(word) || line.size() <= word.size() || line[word.size()] != u'\t')
            continue;
        const QStringView rest = line.sliced(word.size() + 1);
        const qsizetype tab = rest.indexOf(u'\t');
        const std::optional<quint64> size = tab < 0 ? std::nullopt : ParseNumber(rest.first(tab));
        if (!size)
            return std::nullopt;
        return ChangedFile{FileChange(change), *size, rest.sliced(tab + 1).toString()};
    }
    return std::nullopt;
}

// The lines of a snapshot before its closing line, which has been checked; `notWhole` when
// they are not as many as it says.
Result<PackageSnapshot> ParseChecked(QStringView text, quint64 linesBefore, const QString &notWhole,
                                     const QString &file, const std::function<bool()> &keepGoing)
{
    QString folder;
    std::vector<SnapshotEntry> entries;
    KeptChanges kept;
    bool inChanges = false;
    qsizetype lines = 0;
    const QString problem =
        TakeLines(text, keepGoing, StoppedText(file), lines, [&](qsizetype lineNumber, QStringView line) -> QString {
            if (lineNumber == 1) {
                // Load has already found the header tag at the start of the text, so the first
                // line is at least that long.
                folder = line.sliced(kHeaderTag.size()).toString();
                return {};
            }
            // There is no way back from this section: every later line must be a change, and an
            // entry line there fails the load.
            if (!inChanges && line.startsWith(kChangesTag)) {
                inChanges = true;
                kept.found = QDateTime::fromString(line.sliced(kChangesTag.size()).toString(), Qt::ISODateWithMs);
                return kept.found.isValid() ? QString() : NotKeptChanges(lineNumber, file);
            }
            if (inChanges) {
                std::optional<ChangedFile> change = ParseChange(line);
                if (!change)
                    return NotKeptChanges(lineNumber, file);
                kept.difference.files.push_back(std::move(*change));
                return {};
            }
            return TakeEntry(line, lineNumber, file, entries);
        });
    if (!problem.isEmpty())
        return Fail(problem);
    // The count includes the header and the changes line, but not the closing line, which was cut
    // off before the call.
    if (quint64(lines) != linesBefore)
        return Fail(notWhole);
    PackageSnapshot parsed(std::move(entries));
    parsed.SetPackagesFolder(std::move(folder));
    // Without a changes section, `kept` is still empty and its time invalid, which stands for
    // nothing kept.
    parsed.SetLastChanges(std::move(kept));
    return parsed;
}

void AppendNumber(QByteArray &bytes, quint64 number)
{
    // The largest 64-bit number has 20 digits, so the conversion always has room and its error
    // code needs no look.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    bytes.append(digits, end - digits);
}

void AppendHex(QByteArray &bytes, quint32 crc)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    // Goes from the highest four bits down and keeps leading zeros: 0xABCD becomes "0000abcd", the
    // fixed width that ParseHex and ParseLine rely on.
    for (int shift = 28; shift >= 0; shift -= 4)
        bytes.append(kHexDigits[(crc >> shift) & 0xFu]);
}

void AppendKeptChanges(QByteArray &bytes, const KeptChanges &kept)
{
    bytes.append(kChangesTag.toString().toUtf8());
    // Written in UTC with milliseconds, so the moment doesn't depend on the time zone of the
    // reader. The time must be valid: ParseChecked refuses a snapshot whose changes line has no
    // readable time.
    bytes.append(kept.found.toUTC().toString(Qt::ISODateWithMs).toUtf8());
    bytes.append("\r\n");
    for (const ChangedFile &file : kept.difference.files) {
        bytes.append(kChangeWords[int(file.change)].toString().toUtf8());
        bytes.append('\t');
        AppendNumber(bytes, file.size);
        bytes.append('\t');
        bytes.append(file.path.toUtf8());
        bytes.append("\r\n");
    }
}

// The absolute path of a folder as compared: letter case ignored where the system ignores it.
QString FolderKey(const QString &folder)
{
    // Both the file name and SameFolder are made from this key, so the two agree on what one
    // folder is. Changing it would give folders other file names, and their saved baselines would
    // no longer be found.
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
#ifdef Q_OS_WIN
    return absolute.toCaseFolded();
#else
    return absolute;
#endif
}

} // namespace

Result<PackageSnapshot> PackageSnapshot::FromLongListing(const QString &file, const std::function<bool()> &keepGoing)
{
    const Result<DecodedText> read = ReadWhole(file, keepGoing);
    if (!read.Ok())
        return Fail(read.Error());
    // The result has neither a packages folder nor kept changes, as the listing holds neither; the
    // folder has to be set before the snapshot is saved for it.
    return ParseLongListing(read.Value().text, file, keepGoing);
}

Result<PackageSnapshot> PackageSnapshot::Load(const QString &file, const std::function<bool()> &keepGoing)
{
    const Result<DecodedText> read = ReadWhole(file, keepGoing);
    if (!read.Ok())
        return Fail(read.Error());
    // A view into `read`, which therefore has to live until parsing ends. The parsers copy the
    // folder and paths they keep.
    const QStringView text = read.Value().text;
    const QString notWhole = QStringLiteral("%1 is not a whole snapshot.").arg(file);
    if (!text.startsWith(kHeaderTag)) {
        // The first form has no check of its own; but every line it wrote ended with a line
        // break, so one cut inside a line is still told.
        if (!text.endsWith(u'\n') && !text.endsWith(u'\r'))
            return Fail(notWhole);
        return ParseLongListing(text, file, keepGoing);
    }
    // The closing line is checked before any other line is parsed, so a damaged file fails as a
    // whole and not at some line inside it.
    const std::optional<ClosingLine> closing = CheckedClosingLine(text);
    if (!closing)
        return Fail(notWhole);
    return ParseChecked(text.first(closing->start), closing->linesBefore, notWhole, file, keepGoing);
}

Result<> PackageSnapshot::Save(const QString &file) const
{
    QByteArray bytes(kByteOrderMark);
    bytes.append(kHeaderTag.toString().toUtf8());
    bytes.append(packagesFolder_.toUtf8());
    bytes.append("\r\n");
    bytes.append(LongListingLines());
    // The header and the entries; kept changes add their tag line and one line each. With 3
    // entries and 2 changes that makes 1 + 3 + 1 + 2 = 7.
    qsizetype lines = 1 + Count();
    if (!lastChanges_.IsEmpty()) {
        AppendKeptChanges(bytes, lastChanges_);
        lines += 1 + qsizetype(lastChanges_.difference.files.size());
    }
    // The array's size counts its final zero byte, hence 4 - 1 = 3. The mark stays out of the sum
    // because Load sums the decoded text, which begins at the header tag.
    const qsizetype markSize = qsizetype(sizeof kByteOrderMark) - 1;
    const quint32 crc = ~UpdateCRC32(0xFFFFFFFFu, bytes.constData() + markSize, std::size_t(bytes.size() - markSize));
    // Appended only after the sum is taken, since the closing line can't cover itself.
    bytes.append(kEndTag.toString().toUtf8());
    AppendNumber(bytes, quint64(lines));
    bytes.append('\t');
    AppendHex(bytes, crc);
    bytes.append("\r\n");
    return WriteFileAtomically(file, bytes);
}

// Writes the form that ParseLine reads, in the order of the entries. Save puts these lines into
// the file as they are, so a change here has to be matched there.
QByteArray PackageSnapshot::LongListingLines() const
{
    QByteArray bytes;
    for (const SnapshotEntry &entry : entries_) {
        AppendNumber(bytes, entry.size);
        bytes.append('\t');
        AppendHex(bytes, entry.crc);
        bytes.append('\t');
        bytes.append(entry.path.toUtf8());
        bytes.append("\r\n");
    }
    return bytes;
}

QString PackageSnapshot::FileBeside(const QString &executablePath, const QString &packagesFolder)
{
    // Hashing the key rather than the path as given lets different spellings of one folder lead to
    // the same file.
    const QByteArray hash = QCryptographicHash::hash(FolderKey(packagesFolder).toUtf8(), QCryptographicHash::Sha1);
    return ReplaceExtension(executablePath,
                            u'.' + QString::fromLatin1(hash.toHex().first(kCrcDigits)) + QStringLiteral(".snapshot"));
}

QString PackageSnapshot::SharedFileBeside(const QString &executablePath)
{
    return ReplaceExtension(executablePath, QStringLiteral(".snapshot"));
}

void PackageSnapshot::KeepNewestBeside(const QString &executablePath, int count)
{
    const QFileInfo stem(ReplaceExtension(executablePath, QString()));
    // The pattern asks for exactly eight characters between the stem and the ending, so the shared
    // file, which has none, is not counted or deleted. Hidden and system files are listed too, as
    // they would otherwise escape the limit.
    const QFileInfoList files = stem.dir().entryInfoList({stem.fileName() + QStringLiteral(".????????.snapshot")},
                                                         QDir::Files | QDir::Hidden | QDir::System, QDir::Time);
    // Sorting by time puts the newest first, so with a count of 8 and ten files those at 8 and 9
    // go. A file that can't be deleted is passed over.
    for (qsizetype index = count; index < files.size(); ++index)
        QFile::remove(files[index].filePath());
}

bool PackageSnapshot::SameFolder(const QString &first, const QString &second)
{
    return FolderKey(first) == FolderKey(second);
}

Listing PackageSnapshot::ShortListing() const
{
    Listing listing;
    qsizetype units = 0;
    // A first pass adds up the exact length, one more per path for its line break, so the text is
    // allocated once.
    for (const SnapshotEntry &entry : entries_)
        units += entry.path.size() + 1;
    listing.text.reserve(units);
    listing.lines.reserve(entries_.size());
    for (const SnapshotEntry &entry : entries_) {
        // The start is taken before the path is appended, and the length leaves out the line
        // break. Paths "a" and "bc" give the text "a\nbc\n" with the lines {0, 1} and {2, 2}.
        listing.lines.push_back({quint32(listing.text.size()), quint32(entry.path.size())});
        listing.text += entry.path;
        listing.text += u'\n';
    }
    return listing;
}

} // namespace zelq
