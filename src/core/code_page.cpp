/*
 * Converts between UTF-16 text and 8-bit bytes with a fresh Qt converter for every call. One
 * process-wide encoding name steers the ANSI conversions, while the OEM one ignores it. Nothing
 * locks that name, so it must not change while another thread converts.
 */
#include "code_page.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zelq {

namespace {

// Empty stands for the system's encoding.
QByteArray &AnsiName()
{
    static QByteArray name;
    return name;
}

// Stateless: a surrogate half ending the text is not held over for another call.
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
    if (lossless) {
        // Decoding back exposes replacements: windows-1251 has no "é", so its substitute decodes
        // to different text.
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

QByteArray CodePage::ToAnsi(QStringView text, bool *lossless)
{
    return Encode(AnsiName(), text, lossless);
}

QByteArray CodePage::ToOem(QStringView text)
{
    bool lossless = false;
    // The empty name bypasses whatever SetAnsi chose.
    QByteArray bytes = Encode(QByteArray(), text, &lossless);
    return lossless ? bytes : QByteArray();
}

} // namespace zelq
