#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

namespace zelq {

// The system's two 8-bit encodings: the "ANSI" one for text files and the "OEM" one for
// the command interpreter. On Linux both are the locale's encoding; tests set a named ANSI
// one (windows-1251) to check the conversions.
class CodePage {
public:
    static void SetAnsi(const QByteArray &encodingName);
    static void ResetToSystem();

    static QString FromAnsi(QByteArrayView bytes);
    // The same, appended to `text` in place: a text decoded piece by piece into reserved room
    // needs no copy of each piece.
    static void AppendFromAnsi(QByteArrayView bytes, QString &text);
    // Unmappable characters become the encoding's replacement; `lossless` tells whether any did.
    static QByteArray ToAnsi(QStringView text, bool *lossless = nullptr);
    // Nothing when the text can't be written in the OEM encoding.
    static std::optional<QByteArray> ToOem(QStringView text);
};

// Appends the text that `decoder` makes of `bytes` to `text`, in place when the room reserved
// after the text holds the decoder's worst case.
void AppendDecoded(QStringDecoder &decoder, QByteArrayView bytes, QString &text);

} // namespace zelq
