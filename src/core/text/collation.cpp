#include "core/text/collation.h"

#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>
#endif

#include <memory>

namespace zelq {

namespace {

// Whether the system's comparison may find the folded text equal to another folded text:
// printable ASCII characters all carry weights of their own, anything else might be ignorable
// or equivalent to other characters.
bool NeedsTieBreak(const std::vector<char16_t> &folded)
{
    for (const char16_t unit : folded) {
        if (unit < 0x20 || unit > 0x7E)
            return true;
    }
    return false;
}

// The folded code units after the system's key, in an encoding without zero bytes that keeps
// their order: units below 0x7F take one byte, the others three.
void AppendTieBreak(const std::vector<char16_t> &folded, std::vector<unsigned char> &keys)
{
    keys.back() = 0x01; // the key's closing zero becomes a level separator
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

} // namespace

#ifdef Q_OS_WIN

// The system's own comparison, as the Windows program has always sorted: the user's locale,
// letter case ignored. Its sort keys (LCMapStringEx) agree with CompareStringEx by design.
namespace {

constexpr DWORD kIgnoreCase = NORM_IGNORECASE;

std::wstring UserLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    return ::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 ? std::wstring(name) : std::wstring();
}

std::wstring &CurrentLocale()
{
    static std::wstring locale = UserLocaleName();
    return locale;
}

// The system refuses a null pointer even for no characters.
const wchar_t *Units(QStringView text) { return text.isNull() ? L"" : reinterpret_cast<const wchar_t *>(text.utf16()); }

// Simple case folding, one character to one ("ς" and "σ" meet, "ẞ" becomes "ß"), from Qt's
// own Unicode tables: the system's upper and lower case mappings leave such pairs apart.
void FoldCase(QStringView text, std::vector<char16_t> &folded)
{
    const QString folding = text.toString().toCaseFolded();
    folded.assign(folding.utf16(), folding.utf16() + folding.size());
}

// Appends the key of `text` under `locale` to `keys`, its closing zero byte included. The
// system's comparison finds canonically equivalent texts, "ß" and "ss" and texts differing in
// ignorable characters equal; the folded code units then tell them apart.
void AppendKey(const std::wstring &locale, QStringView text, std::vector<char16_t> &folded,
               std::vector<unsigned char> &keys)
{
    const auto start = keys.size();
    const int length = int(text.size());
    const int needed = ::LCMapStringEx(locale.c_str(), LCMAP_SORTKEY | kIgnoreCase, Units(text), length, nullptr, 0,
                                       nullptr, nullptr, 0);
    if (needed <= 0) {
        // Only on failure: the smallest key.
        keys.resize(start + 1);
        keys[start] = 0;
    } else {
        keys.resize(start + std::size_t(needed));
        const int written =
            ::LCMapStringEx(locale.c_str(), LCMAP_SORTKEY | kIgnoreCase, Units(text), length,
                            reinterpret_cast<wchar_t *>(keys.data() + start), needed, nullptr, nullptr, 0);
        keys.resize(start + std::size_t(written > 0 ? written : 0));
    }
    FoldCase(text, folded);
    if (NeedsTieBreak(folded))
        AppendTieBreak(folded, keys);
}

} // namespace

int Collation::Compare(QStringView a, QStringView b)
{
    // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER are 1, 2, 3.
    const int result = ::CompareStringEx(CurrentLocale().c_str(), kIgnoreCase, Units(a), int(a.size()), Units(b),
                                         int(b.size()), nullptr, nullptr, 0);
    if (result != 0 && result != CSTR_EQUAL)
        return result - CSTR_EQUAL;
    // Equal to the system: the tie-break of the keys decides.
    return SortKey(a).compare(SortKey(b));
}

QByteArray Collation::SortKey(QStringView text)
{
    std::vector<char16_t> folded;
    std::vector<unsigned char> key;
    AppendKey(CurrentLocale(), text, folded, key);
    return QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size()));
}

void Collation::SetLocale(const QByteArray &localeName)
{
    // The empty name is the invariant locale: the language-neutral order.
    const bool neutral = localeName.isEmpty() || localeName == "C" || localeName == "POSIX";
    CurrentLocale() = neutral ? std::wstring() : QString::fromLatin1(localeName).replace(u'_', u'-').toStdWString();
}

SortKeyMaker::SortKeyMaker() : locale_(CurrentLocale()) {}

SortKeyMaker::~SortKeyMaker() = default;

void SortKeyMaker::Append(QStringView text, std::vector<unsigned char> &keys)
{
    AppendKey(locale_, text, folded_, keys);
}

#else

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
            folded.resize(folded.size() + 1); // a BMP letter whose fold lies beyond it
        U16_APPEND_UNSAFE(folded.data(), out, c);
    }
    folded.resize(std::size_t(out));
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

int Collation::Compare(QStringView a, QStringView b) { return SortKey(a).compare(SortKey(b)); }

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

#endif

} // namespace zelq
