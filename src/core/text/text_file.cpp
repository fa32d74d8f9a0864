#include "core/text/text_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

#include "core/base/huge_pages.h"
#include "core/base/system_error.h"
#include "core/text/code_page.h"

namespace zelq {

namespace {

// Text is decoded in pieces of about this many bytes: each step of a long decode stays short,
// and the decoded copy of a piece is small enough to be reused by the allocator rather than
// mapped afresh each time.
constexpr qsizetype PieceBytes = 1 << 15;

struct ByteOrderMark {
    TextEncoding encoding;
    qsizetype size;
};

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

// Decodes straight into the end of `text`: a long text is decoded in many pieces, and a fresh
// copy of each piece would cycle memory through the allocator, which hands it back to the
// system and takes it again, page by page.
void AppendPiece(TextEncoding encoding, QByteArrayView bytes, QString &text)
{
    if (encoding == TextEncoding::Ansi) {
        CodePage::AppendFromAnsi(bytes, text);
        return;
    }
    const QStringConverter::Encoding unicode = encoding == TextEncoding::Utf8Bom      ? QStringConverter::Utf8
                                               : encoding == TextEncoding::Utf16LeBom ? QStringConverter::Utf16LE
                                                                                      : QStringConverter::Utf16BE;
    QStringDecoder decoder(unicode, QStringConverter::Flag::Stateless);
    AppendDecoded(decoder, bytes, text);
}

// Decodes text that comes in pieces. Only whole lines are decoded: a CR or LF is never part of
// a longer character in any of the encodings (UTF-16 is looked at in whole code units), so
// every character is decoded whole; the rest of a piece waits for the next one.
class PieceDecoder {
public:
    PieceDecoder(TextEncoding encoding, qsizetype byteCount) : decoded_{QString(), encoding}
    {
        // A little beyond the text: a decoder asks for room for its worst case.
        constexpr qsizetype kDecoderSlack = 16;
        decoded_.text.reserve((IsUtf16(encoding) ? byteCount / 2 : byteCount) + kDecoderSlack);
        // A long listing's text takes tens of megabytes of fresh memory, written once front to
        // back: on huge pages its first touch costs a few faults instead of one per small page.
        AskForHugePages(decoded_.text.constData(), std::size_t(decoded_.text.capacity()) * sizeof(QChar));
    }

    // False once a NUL has ended the text: later pieces don't matter.
    bool Add(QByteArrayView bytes)
    {
        if (ended_)
            return false;
        pending_ += bytes;
        const qsizetype whole = AfterLastLineBreak();
        if (whole > 0) {
            Decode(QByteArrayView(pending_).first(whole));
            pending_.remove(0, whole);
        }
        return !ended_;
    }

    DecodedText Finish()
    {
        if (!ended_)
            Decode(pending_);
        return std::move(decoded_);
    }

private:
    qsizetype AfterLastLineBreak() const
    {
        if (!IsUtf16(decoded_.encoding))
            return std::max(pending_.lastIndexOf('\n'), pending_.lastIndexOf('\r')) + 1;
        const int high = decoded_.encoding == TextEncoding::Utf16LeBom ? 1 : 0;
        for (qsizetype unit = (pending_.size() & ~qsizetype(1)) - 2; unit >= 0; unit -= 2) {
            const char low = pending_[unit + 1 - high];
            if ((low == '\n' || low == '\r') && pending_[unit + high] == '\0')
                return unit + 2;
        }
        return 0;
    }

    void Decode(QByteArrayView bytes)
    {
        const qsizetype decodedBefore = decoded_.text.size();
        AppendPiece(decoded_.encoding, bytes, decoded_.text);
        const qsizetype nul = decoded_.text.indexOf(QChar(u'\0'), decodedBefore);
        if (nul >= 0) {
            decoded_.text.truncate(nul);
            decoded_.endedAtNul = true;
            ended_ = true;
        }
    }

    DecodedText decoded_;
    QByteArray pending_;
    bool ended_ = false;
};

} // namespace

DecodedText DecodeText(QByteArrayView bytes)
{
    const ByteOrderMark mark = MarkOf(bytes);
    const QByteArrayView body = bytes.sliced(mark.size);
    PieceDecoder decoder(mark.encoding, body.size());
    for (qsizetype start = 0; start < body.size(); start += PieceBytes) {
        if (!decoder.Add(body.sliced(start, std::min(PieceBytes, body.size() - start))))
            break;
    }
    return decoder.Finish();
}

Result<std::optional<DecodedText>> ReadText(const QString &path, const std::function<bool()> &betweenPieces,
                                            qsizetype maxUnits)
{
    QFile file(path);
    if (const Result<> opened = OpenFile(file, QIODevice::ReadOnly); !opened.Ok())
        return Fail(opened.Error());
    int readError = 0;
    // One buffer for every piece, for the reason AppendPiece gives.
    QByteArray buffer(PieceBytes, Qt::Uninitialized);
    const auto readPiece = [&] {
        errno = 0;
        const qint64 got = file.read(buffer.data(), PieceBytes);
        if (file.error() != QFileDevice::NoError && readError == 0)
            readError = errno != 0 ? errno : EIO;
        return QByteArrayView(buffer.constData(), std::max<qint64>(got, 0));
    };
    QByteArrayView piece = readPiece();
    const ByteOrderMark mark = MarkOf(piece);
    const qint64 bodyBytes = file.size() - mark.size;
    // An 8-bit byte gives at most one code unit, two UTF-16 bytes give one.
    if (maxUnits >= 0 && (IsUtf16(mark.encoding) ? bodyBytes / 2 : bodyBytes) > maxUnits)
        return Fail(TextTooLongError(path));
    PieceDecoder decoder(mark.encoding, bodyBytes);
    piece = piece.sliced(mark.size);
    while (!piece.isEmpty() && decoder.Add(piece)) {
        if (betweenPieces && !betweenPieces())
            return std::optional<DecodedText>();
        piece = readPiece();
    }
    if (readError != 0)
        return Fail(SystemErrorText(readError) + u' ' + path);
    return std::optional<DecodedText>(decoder.Finish());
}

QString TextTooLongError(const QString &path) { return SystemErrorText(EFBIG) + u' ' + path; }

qsizetype NumberOfLastLine(QStringView text)
{
    qsizetype lines = 0;
    qsizetype end = 0;
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        ++lines;
        end = start + length;
    });
    // After a final line break a new line begins.
    return end < text.size() || text.isEmpty() ? lines + 1 : lines;
}

QStringList SplitLines(QStringView text)
{
    QStringList lines;
    ForEachLine(text, [&](qsizetype start, qsizetype length) { lines.append(text.sliced(start, length).toString()); });
    return lines;
}

Result<TextLines> ReadTextLines(const QString &path)
{
    const Result<std::optional<DecodedText>> read = ReadText(path);
    if (!read.Ok())
        return Fail(read.Error());
    const DecodedText &decoded = *read.Value();
    return TextLines{SplitLines(decoded.text), decoded.encoding};
}

QByteArray EncodeLines(const QStringList &lines, TextEncoding encoding, bool *lossless)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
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
