/*
 * Turns the bytes of a text file into UTF-16 text and lines, and lines back into bytes.
 * ReadTextLines loads the file, DecodeText picks the encoding from the byte-order mark and decodes
 * piece by piece, and SplitLines cuts the result. The encoding found is returned with the lines,
 * so that EncodeLines can write them back in the same one.
 */
#include "text_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include "code_page.h"

namespace zelq {

namespace {

// Pieces of about this many bytes keep each step of a long decode short, and their decoded
// copies small enough to be reused by the allocator rather than mapped afresh each time.
constexpr qsizetype DecodePieceBytes = 1 << 15;

// The encoding a mark stands for and the bytes to skip before the text; size 0 means no mark was
// found.
struct ByteOrderMark {
    TextEncoding encoding;
    qsizetype size;
};

// The three marks differ in their first byte, so the order of the tests doesn't matter. Empty
// input and UTF-8 without a mark both count as Ansi.
ByteOrderMark MarkOf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8Bom, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {TextEncoding::Utf16LeBom, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {TextEncoding::Utf16BeBom, 2};
    return {TextEncoding::Ansi, 0};
}

bool IsUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom;
}

QString DecodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Stateless, because each piece is decoded on its own: nothing is carried over to the next,
    // which is why pieces must end between characters.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString DecodePiece(TextEncoding encoding, QByteArrayView bytes)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return DecodeWith(QStringConverter::Utf8, bytes);
    case TextEncoding::Utf16LeBom:
        return DecodeWith(QStringConverter::Utf16LE, bytes);
    case TextEncoding::Utf16BeBom:
        return DecodeWith(QStringConverter::Utf16BE, bytes);
    case TextEncoding::Ansi:
        break;
    }
    return CodePage::FromAnsi(bytes);
}

// Where the piece starting at `start` ends: just after a line feed, which is never part of a
// longer character in any of the encodings (UTF-16 is looked at in whole code units).
qsizetype PieceEnd(QByteArrayView body, qsizetype start, TextEncoding encoding)
{
    // The search starts a full piece ahead, so a piece runs on to the next line feed. Text without
    // one becomes a single piece.
    if (!IsUtf16(encoding)) {
        const qsizetype lineFeed = body.indexOf('\n', std::min(start + DecodePieceBytes, body.size()));
        return lineFeed < 0 ? body.size() : lineFeed + 1;
    }
    // Offset of the high byte within a code unit. `start` is even, so the steps of two stay on
    // whole units, and a 0x0A byte inside another character isn't mistaken for a line feed.
    const char high = encoding == TextEncoding::Utf16LeBom ? 1 : 0;
    for (qsizetype unit = start + DecodePieceBytes; unit + 1 < body.size(); unit += 2) {
        if (body[unit + 1 - high] == '\n' && body[unit + high] == '\0')
            return unit + 2;
    }
    return body.size();
}

} // namespace

DecodedText DecodeText(QByteArrayView bytes) { return DecodeText(bytes, {}); }

// `bytes` is a view, so the callback must leave the memory behind it alone.
DecodedText DecodeText(QByteArrayView bytes, const std::function<void()> &betweenPieces)
{
    const ByteOrderMark mark = MarkOf(bytes);
    const QByteArrayView body = bytes.sliced(mark.size);
    DecodedText decoded{QString(), mark.encoding};
    // Enough for the whole text: a UTF-8 byte gives at most one code unit, and 1000 bytes of
    // UTF-16 give 500.
    decoded.text.reserve(IsUtf16(mark.encoding) ? body.size() / 2 : body.size());
    for (qsizetype start = 0; start < body.size();) {
        const qsizetype end = PieceEnd(body, start, mark.encoding);
        const qsizetype decodedBefore = decoded.text.size();
        decoded.text += DecodePiece(mark.encoding, body.sliced(start, end - start));
        // Earlier pieces were searched already, so the search begins at the new text.
        const qsizetype nul = decoded.text.indexOf(QChar(u'\0'), decodedBefore);
        if (nul >= 0) {
            decoded.text.truncate(nul);
            break;
        }
        start = end;
        if (betweenPieces && start < body.size())
            betweenPieces();
    }
    return decoded;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    ForEachLine(text, [&](qsizetype start, qsizetype length) { lines.append(text.sliced(start, length).toString()); });
    return lines;
}

TextFileResult ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    // readAll can't report a failure itself and may return part of the file, hence the check after
    // it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    const DecodedText decoded = DecodeText(bytes);
    return {TextLines{SplitLines(decoded.text), decoded.encoding}, {}};
}

QByteArray EncodeLines(const QStringList &lines, TextEncoding encoding, bool *lossless)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // Preset because only the Ansi path can lose characters. The lines "a" and "b" become
    // "a\r\nb\r\n"; an empty list leaves just the mark, if there is one.
    if (lossless)
        *lossless = true;
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LeBom:
        return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text);
    case TextEncoding::Utf16BeBom:
        return QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom).encode(text);
    case TextEncoding::Ansi:
        break;
    }
    return CodePage::ToAnsi(text, lossless);
}

} // namespace zelq
