#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/base/result.h"

namespace zelq {

// How a text file the program reads was encoded.
enum class TextEncoding { Ansi, Utf8Bom, Utf16LeBom, Utf16BeBom };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
    bool endedAtNul = false; // a NUL ended the text: `text` is what came before it
};

// Decodes by the byte-order mark (UTF-8, UTF-16 either order; the mark is skipped), else in
// the system's ANSI code page. A NUL character ends the text.
DecodedText DecodeText(QByteArrayView bytes);

// Reads a whole text file and decodes it as DecodeText does, some kilobytes at a time, calling
// `betweenPieces` between two pieces: a long file is read while the window handles its events,
// and its bytes are never held all at once. When `betweenPieces` returns false the reading
// stops and gives no text. A file whose text would take more than `maxUnits` UTF-16 code units,
// as far as its size tells, is refused before its text is read. Fails with the system's text,
// a blank and the path (for a file refused by its size: TextTooLongError).
Result<std::optional<DecodedText>> ReadText(const QString &path, const std::function<bool()> &betweenPieces = {},
                                            qsizetype maxUnits = -1);

// How ReadText refuses a file whose text would be too long ("File too large <path>").
QString TextTooLongError(const QString &path);

// The number, from 1, of the line that starts at the end of `text` or runs on to it.
qsizetype NumberOfLastLine(QStringView text);

// Cuts text into lines at CR LF, LF or CR. A line break at the very end adds no empty line;
// empty lines inside the text are kept.
QStringList SplitLines(QStringView text);

// The same cut without copying: calls `visit(start, length)` for each line of `text`, in order.
template <typename Visit>
void ForEachLine(QStringView text, Visit &&visit)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        visit(start, i - start);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        visit(start, size - start);
}

struct TextLines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Reads a whole text file into lines by the rules above; fails with the system's error text.
Result<TextLines> ReadTextLines(const QString &path);

// The bytes of `lines` in `encoding`, each line ended by CR LF, with the encoding's mark.
// For Ansi, `lossless` tells whether every character could be represented.
QByteArray EncodeLines(const QStringList &lines, TextEncoding encoding, bool *lossless = nullptr);

} // namespace zelq
