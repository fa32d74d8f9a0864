#include "text_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "code_page.h"

namespace zelq {

namespace {

QString DecodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

void CutAtNul(QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
}

} // namespace

DecodedText DecodeText(QByteArrayView bytes)
{
    DecodedText decoded;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        decoded = {DecodeWith(QStringConverter::Utf8, bytes.sliced(3)), TextEncoding::Utf8Bom};
    } else if (bytes.startsWith("\xFF\xFE")) {
        decoded = {DecodeWith(QStringConverter::Utf16LE, bytes.sliced(2)), TextEncoding::Utf16LeBom};
    } else if (bytes.startsWith("\xFE\xFF")) {
        decoded = {DecodeWith(QStringConverter::Utf16BE, bytes.sliced(2)), TextEncoding::Utf16BeBom};
    } else {
        decoded = {CodePage::FromAnsi(bytes), TextEncoding::Ansi};
    }
    CutAtNul(decoded.text);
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
