#pragma once

#include <QByteArray>
#include <QString>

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
    // Unmappable characters become the encoding's replacement; `lossless` tells whether any did.
    static QByteArray ToAnsi(QStringView text, bool *lossless = nullptr);
    // Nothing when the text can't be written in the OEM encoding.
    static std::optional<QByteArray> ToOem(QStringView text);
};

} // namespace zelq
