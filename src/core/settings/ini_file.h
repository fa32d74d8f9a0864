#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "core/base/result.h"

namespace zelq {

// An INI file handled the way the system's profile functions handle it: section and key
// names match whatever their letter case, a missing file, section or key gives the caller's
// default, and writing a key touches only that key's line, so comments, unknown keys, other
// sections and line ends keep their bytes. A file that begins with a UTF-16 byte-order mark
// stays UTF-16; any other is 8-bit text in the system's code page.
//
// The file is read once by Load and written once by Save; the reads and writes in between
// work on the copy in memory.
class IniFile {
public:
    // Longest value handed back by the reads; a longer one is cut.
    static constexpr qsizetype kMaxValueLength = 2047;

    // Reads `path`; a missing or unreadable file reads as an empty one.
    static IniFile Load(const QString &path);
    // The contents of a file as read from disk, not tied to any path.
    static IniFile Parse(const QByteArray &bytes);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The default also stands for a value that is not a whole 32-bit integer.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // Any non-zero integer is true; a value that is not an integer gives the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Replaces the key's value where it stands, or adds the key at the end of its section,
    // adding the section at the end of the file when it is missing. A value ends at its
    // first line break, which would otherwise start a line of its own in the file.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    QByteArray Serialize() const;
    // Writes the whole file to a temporary file beside it and renames that over the old
    // one, so a failed write leaves the old file whole; in a folder that takes no new file,
    // a writable file is rewritten where it stands (see ReplaceFileContents). A link is
    // followed, so the user's link stays a link; a file its owner made read-only is not
    // replaced. The error names the file.
    Result<> Save() const;

private:
    enum class Encoding { Ansi, Utf16LittleEndian, Utf16BigEndian };

    struct Line {
        QString text;   // without its line end
        QString end;    // "\r\n", "\n", "\r", or empty on a last line without one
        QByteArray raw; // the bytes of text and end as they are in the file
    };

    struct KeyLine {
        qsizetype index = -1;    // the key's line, or -1
        qsizetype insertAt = -1; // where a missing key goes, or -1 when the section is missing
    };

    static QList<Line> SplitAnsi(QByteArrayView bytes);
    static QList<Line> SplitUtf16(QByteArrayView bytes, Encoding encoding);

    qsizetype FindSection(const QString &section) const;
    KeyLine FindKey(const QString &section, const QString &key) const;
    void InsertLine(qsizetype index, const QString &text);
    void EnsureLineEnd(qsizetype index);
    QByteArray Encode(const QString &text) const;
    void SwitchToUtf16();

    QString path_;
    Encoding encoding_ = Encoding::Ansi;
    QByteArray byteOrderMark_;
    QList<Line> lines_;
    QByteArray oddByte_; // a UTF-16 file's last byte when the byte count is odd
};

// Converts the text of an integer value: optional leading blanks, an optional sign, then
// decimal digits or a hexadecimal prefix ("$", "x", "0x", either letter case) with
// hexadecimal digits. The whole text must be used and the number must fit 32 bits.
std::optional<int> ParseProfileInteger(const QString &text);

} // namespace zelq
