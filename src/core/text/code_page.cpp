/*
 * Converts between UTF-16 text and the ANSI and OEM encodings, with the Windows code page
 * functions there and Qt's converters elsewhere. The ANSI choice is one static for the whole
 * process: SetAnsi and ResetToSystem overwrite it and the ANSI conversions read it on each call
 * without a lock, so it must not change while another thread converts. ToOem ignores that choice.
 * Whether an encoding lost anything is found by decoding the bytes again and comparing.
 */
#include "core/text/code_page.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace zelq {

#ifdef Q_OS_WIN

// The system's conversions: a Qt without ICU knows no code page by name, and these are the
// very tables that the rest of the system (cmd, the file system's short names) uses.
namespace {

UINT &AnsiCodePage()
{
    static UINT codePage = CP_ACP;
    return codePage;
}

// The code page of an encoding name: "windows-1251", "cp866", "IBM866", "UTF-8", "ISO-8859-5",
// or a plain number. The system's ANSI page for names it doesn't know.
UINT CodePageNumber(const QByteArray &encodingName)
{
    const QByteArray name = encodingName.toLower();
    if (name == "utf-8" || name == "utf8")
        return CP_UTF8;
    bool ok = false;
    // The empty prefix matches every name and so comes last, to admit a plain number. toUInt
    // rejects leftover letters: "cp866" gives 866, while "koi8-r" passes through the whole loop
    // without a number.
    for (const char *prefix : {"windows-", "cp", "ibm", ""}) {
        if (name.startsWith(prefix)) {
            const uint number = name.mid(qsizetype(qstrlen(prefix))).toUInt(&ok);
            if (ok)
                return number;
        }
    }
    if (name.startsWith("iso-8859-")) {
        const uint part = name.mid(9).toUInt(&ok);
        // Windows numbers these pages by their part: "iso-8859-5" gives 28590 + 5 = 28595.
        if (ok)
            return 28590 + part;
    }
    return CP_ACP;
}

void AppendDecoded(UINT codePage, QByteArrayView bytes, QString &text)
{
    // The system call fails on a size of zero.
    if (bytes.isEmpty())
        return;
    const int size = int(bytes.size());
    // The first call only counts the UTF-16 units, so the text grows once by that length and the
    // second call writes behind what was already there. A failed count is 0 and leaves the text as
    // it was.
    const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    const qsizetype start = text.size();
    text.resize(start + length);
    ::MultiByteToWideChar(codePage, 0, bytes.data(), size, reinterpret_cast<wchar_t *>(text.data() + start), length);
}

QString Decode(UINT codePage, QByteArrayView bytes)
{
    QString text;
    AppendDecoded(codePage, bytes, text);
    return text;
}

QByteArray Encode(UINT codePage, QStringView text, bool *lossless)
{
    // An empty text can't go through the system call, which fails on zero length, yet it counts as
    // lossless.
    if (text.isEmpty()) {
        if (lossless)
            *lossless = true;
        return {};
    }
    const auto units = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = int(text.size());
    // No "best fit": a character the page lacks becomes the default character, and is reported.
    const bool utf8 = codePage == CP_UTF8;
    // For UTF-8 the system call fails if it gets the best-fit flag or a pointer for the used
    // default, so both are left out.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int length = ::WideCharToMultiByte(codePage, flags, units, size, nullptr, 0, nullptr, usedDefaultOut);
    QByteArray bytes(length, Qt::Uninitialized);
    ::WideCharToMultiByte(codePage, flags, units, size, bytes.data(), length, nullptr, usedDefaultOut);
    // A length of 0 means the conversion failed. The decoding back catches what usedDefault can't
    // report for UTF-8, such as an unpaired surrogate, which returns as U+FFFD.
    if (lossless)
        *lossless = length > 0 && !usedDefault && Decode(codePage, bytes) == text;
    return bytes;
}

} // namespace

void CodePage::SetAnsi(const QByteArray &encodingName) { AnsiCodePage() = CodePageNumber(encodingName); }

void CodePage::ResetToSystem() { AnsiCodePage() = CP_ACP; }

QString CodePage::FromAnsi(QByteArrayView bytes) { return Decode(AnsiCodePage(), bytes); }

void CodePage::AppendFromAnsi(QByteArrayView bytes, QString &text) { AppendDecoded(AnsiCodePage(), bytes, text); }

QByteArray CodePage::ToAnsi(QStringView text, bool *lossless) { return Encode(AnsiCodePage(), text, lossless); }

std::optional<QByteArray> CodePage::ToOem(QStringView text)
{
    bool lossless = false;
    QByteArray bytes = Encode(CP_OEMCP, text, &lossless);
    return lossless ? std::optional(std::move(bytes)) : std::nullopt;
}

#else

namespace {

QByteArray &AnsiName()
{
    static QByteArray name;
    return name;
}

// An empty name selects the locale's encoding. Stateless makes an incomplete sequence at the end
// an error at once, instead of keeping it for a next call.
QStringEncoder MakeEncoder(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringEncoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
}

QStringDecoder MakeDecoder(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringDecoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
}

QByteArray Encode(const QByteArray &encodingName, QStringView text, bool *lossless)
{
    QStringEncoder encoder = MakeEncoder(encodingName);
    QByteArray bytes = encoder.encode(text);
    // The second conversion is spent only on callers that ask about loss.
    if (lossless) {
        QStringDecoder decoder = MakeDecoder(encodingName);
        const QString back = decoder.decode(bytes);
        *lossless = !encoder.hasError() && back == text;
    }
    return bytes;
}

} // namespace

void CodePage::SetAnsi(const QByteArray &encodingName) { AnsiName() = encodingName; }

void CodePage::ResetToSystem() { AnsiName().clear(); }

QString CodePage::FromAnsi(QByteArrayView bytes)
{
    QStringDecoder decoder = MakeDecoder(AnsiName());
    return decoder.decode(bytes);
}

void CodePage::AppendFromAnsi(QByteArrayView bytes, QString &text)
{
    // Each call has a new decoder, which knows nothing of the piece before, so a multi-byte
    // character must not be split between two calls.
    QStringDecoder decoder = MakeDecoder(AnsiName());
    AppendDecoded(decoder, bytes, text);
}

QByteArray CodePage::ToAnsi(QStringView text, bool *lossless) { return Encode(AnsiName(), text, lossless); }

std::optional<QByteArray> CodePage::ToOem(QStringView text)
{
    bool lossless = false;
    // The empty name leads MakeEncoder to the locale's encoding, whatever SetAnsi has chosen.
    QByteArray bytes = Encode(QByteArray(), text, &lossless);
    return lossless ? std::optional(std::move(bytes)) : std::nullopt;
}

#endif

void AppendDecoded(QStringDecoder &decoder, QByteArrayView bytes, QString &text)
{
    const qsizetype start = text.size();
    const qsizetype room = decoder.requiredSpace(bytes.size());
    // With too little reserved room, the text grows by what was really decoded, not by the worst
    // case.
    if (text.capacity() - start < room) {
        text += decoder.decode(bytes);
        return;
    }
    text.resize(start + room);
    const QChar *end = decoder.appendToBuffer(text.data() + start, bytes);
    // Cuts off the unused part of the worst case: with 10 units before, room for 8 and 5 written,
    // the size goes from 18 to 15.
    text.resize(end - text.constData());
}

} // namespace zelq
