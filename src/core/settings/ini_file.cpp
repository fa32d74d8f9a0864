/*
 * Holds an INI file as a list of lines, each with its decoded text, its line end and its raw
 * bytes. Lookups read the text alone and Serialize joins the raw bytes alone, so a change to a
 * line must renew both; an untouched line goes back byte for byte. Parse picks the encoding from
 * the leading mark, and FindKey serves reads and writes alike. A write can turn the whole file
 * into UTF-16 before it changes its line. Save writes to the path that Load stored.
 */
#include "core/settings/ini_file.h"

#include <QFile>
#include <QtEndian>

#include "core/base/atomic_file.h"
#include "core/base/hex_digit.h"
#include "core/base/system_error.h"
#include "core/text/code_page.h"

namespace zelq {

namespace {

constexpr QByteArrayView kUtf16LittleEndianMark("\xFF\xFE", 2);
constexpr QByteArrayView kUtf16BigEndianMark("\xFE\xFF", 2);
const QString kNewLineEnd = QStringLiteral("\r\n");

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The name of a section header line, "[name]"; nullopt for any other line.
std::optional<QStringView> SectionName(QStringView line)
{
    const QStringView text = TrimBlanks(line);
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    // The "[" is at 0, so `close` is at least 1 and "[]" gives an empty name. Text after the "]"
    // is ignored: " [ Main ] x" is the section "Main".
    return TrimBlanks(text.sliced(1, close - 1));
}

// The key of a "key=value" line; nullopt for headers, comments and lines without "=".
std::optional<QStringView> KeyName(QStringView line)
{
    // Headers are ruled out first, so "[a=b]" is a section and not a key.
    if (SectionName(line) || TrimBlanks(line).startsWith(u';'))
        return std::nullopt;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return TrimBlanks(line.first(equals));
}

// Splits at the first "=", so "a=b=c" has the value "b=c"; quotes stay part of the value. Meant
// for lines that KeyName accepted.
QStringView ValueOf(QStringView line) { return TrimBlanks(line.sliced(line.indexOf(u'=') + 1)); }

bool SameName(QStringView a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

Failure<QString> WriteError(const QString &path) { return Fail(QStringLiteral("Unable to write to ") + path); }

} // namespace

std::optional<int> ParseProfileInteger(const QString &value)
{
    QString text = value;
    // "0x1F" becomes "$1F". A bare "0x" is left alone and fails below for want of digits.
    if (text.size() > 2 && text.startsWith(u"0x", Qt::CaseInsensitive))
        text.replace(0, 2, u'$');

    qsizetype i = 0;
    const qsizetype size = text.size();
    // Only spaces are skipped here; a leading tab makes the text invalid.
    while (i < size && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < size && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        // Serves a prefix that follows a space or a sign, as in "-0x1F", which the replacement at
        // the top doesn't reach.
        base = 16;
        i += 2;
    }
    // Nothing is left after the sign or prefix. ReadInteger relies on this for an empty text.
    if (i == size)
        return std::nullopt;

    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    // Hexadecimal gets no wrap-around either, so "$FFFFFFFF" is refused.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (; i < size; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit magnitude can't overflow however long the text
        // is.
        if (magnitude > limit)
            return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}

IniFile IniFile::Load(const QString &path)
{
    QFile file(path);
    // OpenFile opens only a file: a named pipe would hold the start-up for good, a device
    // would never end.
    IniFile ini = OpenFile(file, QIODevice::ReadOnly).Ok() ? Parse(file.readAll()) : IniFile();
    // Set even when nothing could be read, so that Save knows where to write.
    ini.path_ = path;
    return ini;
}

IniFile IniFile::Parse(const QByteArray &bytes)
{
    IniFile ini;
    if (bytes.startsWith(kUtf16LittleEndianMark))
        ini.encoding_ = Encoding::Utf16LittleEndian;
    else if (bytes.startsWith(kUtf16BigEndianMark))
        ini.encoding_ = Encoding::Utf16BigEndian;
    if (ini.encoding_ == Encoding::Ansi) {
        ini.lines_ = SplitAnsi(bytes);
        return ini;
    }
    // The mark is kept out of the lines, or it would become part of the first line's text and hide
    // a header there.
    ini.byteOrderMark_ = bytes.first(2);
    QByteArrayView body = QByteArrayView(bytes).sliced(2);
    // A file of 7 bytes has a body of 5: four are decoded as two code units and the last is kept
    // for Serialize to put back.
    if (body.size() % 2 != 0) {
        ini.oddByte_ = body.last(1).toByteArray();
        body.chop(1);
    }
    ini.lines_ = SplitUtf16(body, ini.encoding_);
    return ini;
}

QList<IniFile::Line> IniFile::SplitAnsi(QByteArrayView bytes)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        qsizetype next = end;
        // "\r\n" counts as one line end, a lone "\r" or "\n" as one too. A break at the very end
        // of the file adds no empty line after it.
        if (next < bytes.size())
            next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
        lines.append({CodePage::FromAnsi(bytes.sliced(start, end - start)),
                      QString::fromLatin1(bytes.sliced(end, next - end)),
                      bytes.sliced(start, next - start).toByteArray()});
        start = next;
    }
    return lines;
}

QList<IniFile::Line> IniFile::SplitUtf16(QByteArrayView bytes, Encoding encoding)
{
    // `unit` counts 16-bit units, not bytes. The Qt readers take an address of any alignment.
    const auto unitAt = [&](qsizetype unit) {
        const void *at = bytes.data() + 2 * unit;
        return QChar(encoding == Encoding::Utf16LittleEndian ? qFromLittleEndian<char16_t>(at)
                                                             : qFromBigEndian<char16_t>(at));
    };
    const qsizetype units = bytes.size() / 2;
    QList<Line> lines;
    qsizetype start = 0;
    while (start < units) {
        Line line;
        qsizetype next = start;
        while (next < units && unitAt(next) != u'\r' && unitAt(next) != u'\n')
            line.text.append(unitAt(next++));
        if (next < units) {
            line.end.append(unitAt(next++));
            // "\n" joins only a "\r" before it; in "\n\r" the "\r" ends a second, empty line.
            if (line.end == u"\r" && next < units && unitAt(next) == u'\n')
                line.end.append(unitAt(next++));
        }
        line.raw = bytes.sliced(2 * start, 2 * (next - start)).toByteArray();
        lines.append(line);
        start = next;
    }
    return lines;
}

qsizetype IniFile::FindSection(const QString &section) const
{
    // The first section of that name wins; a later one with the same name is not looked at.
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const std::optional<QStringView> name = SectionName(lines_[i].text);
        if (name && SameName(*name, section))
            return i;
    }
    return -1;
}

IniFile::KeyLine IniFile::FindKey(const QString &section, const QString &key) const
{
    KeyLine found;
    const qsizetype header = FindSection(section);
    if (header < 0)
        return found;
    // With the header at 0, "a=1" at 1, a blank line at 2 and the next header at 3, a new key goes
    // to 2. In a section without entries it goes right after the header. Comment lines count as
    // filled.
    qsizetype lastFilled = header;
    for (qsizetype i = header + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
        const std::optional<QStringView> name = KeyName(lines_[i].text);
        if (name && SameName(*name, key)) {
            // insertAt stays -1 here, just as for a missing section, so callers must test `index`
            // first.
            found.index = i;
            return found;
        }
        if (!TrimBlanks(lines_[i].text).isEmpty())
            lastFilled = i;
    }
    // A new key joins the section's last entry, before the blank lines that part it from
    // the next section.
    found.insertAt = lastFilled + 1;
    return found;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const KeyLine found = FindKey(section, key);
    // A key that is there with an empty value gives an empty text, not the default. The view
    // points into the line or the default until toString copies it.
    const QStringView value = found.index >= 0 ? ValueOf(lines_[found.index].text) : QStringView(defaultValue);
    return value.first(qMin(value.size(), kMaxValueLength)).toString();
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // The empty default makes a missing key fail to parse, which brings in `defaultValue`.
    return ParseProfileInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    qsizetype lineBreak = value.indexOf(u'\r');
    // The earlier of the two breaks counts: "a\nb\rc" is stored as "a".
    if (const qsizetype lf = value.indexOf(u'\n'); lf >= 0 && (lineBreak < 0 || lf < lineBreak))
        lineBreak = lf;
    const QString plainValue = lineBreak < 0 ? value : value.first(lineBreak);

    // A text that the 8-bit code page can't hold would be saved with replacement
    // characters; the file becomes UTF-16, which the profile functions read as well.
    bool lossless = true;
    // Section and key are tested too, since either may have to be written as a new line.
    if (encoding_ == Encoding::Ansi)
        CodePage::ToAnsi(QString(section + key + plainValue), &lossless);
    // Must precede the edits below, because Encode follows the current encoding and one file can't
    // mix two.
    if (!lossless)
        SwitchToUtf16();

    KeyLine found = FindKey(section, key);
    if (found.index >= 0) {
        Line &line = lines_[found.index];
        // The key keeps the letter case it has in the file, but blanks around it and the "=" go:
        // "Key = 1" becomes "Key=2". The line end stays, even an empty one.
        line.text = KeyName(line.text)->toString() + u'=' + plainValue;
        line.raw = Encode(line.text + line.end);
        return;
    }
    if (found.insertAt < 0) {
        // Worked out before the header is inserted: in a file of 5 lines the header goes to 5 and
        // the key to 6.
        found.insertAt = lines_.size() + 1;
        InsertLine(lines_.size(), u'[' + section + u']');
    }
    InsertLine(found.insertAt, key + u'=' + plainValue);
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::InsertLine(qsizetype index, const QString &text)
{
    // A last line without a line end would otherwise run together with the new one.
    if (index > 0)
        EnsureLineEnd(index - 1);
    lines_.insert(index, {text, kNewLineEnd, Encode(text + kNewLineEnd)});
}

void IniFile::EnsureLineEnd(qsizetype index)
{
    Line &line = lines_[index];
    if (!line.end.isEmpty())
        return;
    line.end = kNewLineEnd;
    // Appended rather than encoded anew, so the line's original bytes stay as they were.
    line.raw += Encode(kNewLineEnd);
}

QByteArray IniFile::Encode(const QString &text) const
{
    switch (encoding_) {
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian: {
        // Two bytes for each code unit, all filled by the loop; surrogate pairs pass through as
        // two units.
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            void *at = bytes.data() + 2 * i;
            if (encoding_ == Encoding::Utf16LittleEndian)
                qToLittleEndian<char16_t>(text[i].unicode(), at);
            else
                qToBigEndian<char16_t>(text[i].unicode(), at);
        }
        return bytes;
    }
    case Encoding::Ansi:
        break;
    }
    return CodePage::ToAnsi(text);
}

void IniFile::SwitchToUtf16()
{
    // Set before the loop, since Encode reads it. Only an 8-bit file gets here, so there is no odd
    // byte to care for.
    encoding_ = Encoding::Utf16LittleEndian;
    byteOrderMark_ = kUtf16LittleEndianMark.toByteArray();
    for (Line &line : lines_)
        line.raw = Encode(line.text + line.end);
}

QByteArray IniFile::Serialize() const
{
    // Mark, lines, odd byte: the order in which Parse took them apart, so an unchanged file gives
    // back the bytes it was read from.
    QByteArray bytes = byteOrderMark_;
    for (const Line &line : lines_)
        bytes += line.raw;
    return bytes + oddByte_;
}

Result<> IniFile::Save() const
{
    if (!ReplaceFileContents(path_, Serialize()).Ok())
        return WriteError(path_);
    return {};
}

} // namespace zelq
