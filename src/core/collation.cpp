#include "collation.h"

#include <QLocale>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <memory>

namespace zelq {

namespace {

struct CollatorCloser {
    void operator()(UCollator *collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

QByteArray SystemLocaleName()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return {};
    return system.name().toLatin1();
}

CollatorPtr OpenCollator(const QByteArray &localeName)
{
    // The empty name is ICU's root collation: the language-neutral order.
    const bool neutral = localeName.isEmpty() || localeName == "C" || localeName == "POSIX";
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open(neutral ? "" : localeName.constData(), &status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
    }
    // Case is folded away before; tertiary strength keeps width, kana and variants apart.
    ucol_setStrength(collator.get(), UCOL_TERTIARY);
    return collator;
}

CollatorPtr &Current()
{
    static CollatorPtr collator = OpenCollator(SystemLocaleName());
    return collator;
}

// Simple case folding, one character to one: "ß" stays "ß", "ẞ" becomes "ß", "Σ" becomes "σ".
void FoldCase(QStringView text, std::vector<char16_t> &folded)
{
    folded.resize(std::size_t(text.size()));
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype out = 0;
    for (qsizetype at = 0; at < size;) {
        const char16_t unit = units[at];
        if (unit < 0x80) {
            folded[std::size_t(out++)] = unsigned(unit) - u'A' < 26u ? char16_t(unit + 32) : unit;
            ++at;
            continue;
        }
        UChar32 c;
        U16_NEXT(units, at, size, c);
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U16_LENGTH(c) == 2 && std::size_t(out + 2) > folded.size())
            folded.resize(folded.size() + 1);  // a BMP letter whose fold lies beyond it
        U16_APPEND_UNSAFE(folded.data(), out, c);
    }
    folded.resize(std::size_t(out));
}

// Whether the collator may find the folded text equal to another folded text: printable ASCII
// characters all carry weights of their own, anything else might be ignorable.
bool NeedsTieBreak(const std::vector<char16_t> &folded)
{
    for (const char16_t unit : folded) {
        if (unit < 0x20 || unit > 0x7E)
            return true;
    }
    return false;
}

// The folded code units after the collator's key, in an encoding without zero bytes that keeps
// their order: units below 0x7F take one byte, the others three.
void AppendTieBreak(const std::vector<char16_t> &folded, std::vector<unsigned char> &keys)
{
    keys.back() = 0x01;  // the collator's closing zero becomes a level separator
    for (const char16_t unit : folded) {
        if (unit < 0x7F) {
            keys.push_back(static_cast<unsigned char>(unit + 1));
        } else {
            keys.push_back(static_cast<unsigned char>(0x80 | (unit >> 12)));
            keys.push_back(static_cast<unsigned char>(((unit >> 6) & 0x3F) + 1));
            keys.push_back(static_cast<unsigned char>((unit & 0x3F) + 1));
        }
    }
    keys.push_back(0);
}

void AppendKey(const UCollator *collator, QStringView text, std::vector<char16_t> &folded,
               std::vector<unsigned char> &keys)
{
    FoldCase(text, folded);
    const auto *units = reinterpret_cast<const UChar *>(folded.data());
    const auto length = int32_t(folded.size());
    const std::size_t start = keys.size();
    std::size_t room = folded.size() * 3 + 16;
    for (;;) {
        keys.resize(start + room);
        const int32_t keyLength = ucol_getSortKey(collator, units, length, keys.data() + start, int32_t(room));
        if (std::size_t(keyLength) <= room) {
            keys.resize(start + std::size_t(keyLength));
            break;
        }
        room = std::size_t(keyLength);
    }
    if (NeedsTieBreak(folded))
        AppendTieBreak(folded, keys);
}

} // namespace

int Collation::Compare(QStringView a, QStringView b)
{
    return SortKey(a).compare(SortKey(b));
}

QByteArray Collation::SortKey(QStringView text)
{
    std::vector<char16_t> folded;
    std::vector<unsigned char> key;
    AppendKey(Current().get(), text, folded, key);
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size()));
}

void Collation::SetLocale(const QByteArray &localeName) { Current() = OpenCollator(localeName); }

SortKeyMaker::SortKeyMaker()
{
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_clone(Current().get(), &status);
}

SortKeyMaker::~SortKeyMaker() { ucol_close(collator_); }

void SortKeyMaker::Append(QStringView text, std::vector<unsigned char> &keys)
{
    AppendKey(collator_, text, folded_, keys);
}

} // namespace zelq
