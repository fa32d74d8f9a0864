#include "collation.h"

#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unicode/ucol.h>
#endif

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace zelq {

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
const wchar_t *Units(QStringView text)
{
    return text.isNull() ? L"" : reinterpret_cast<const wchar_t *>(text.utf16());
}

// Appends the key of `text` under `locale` to `keys`, its closing zero byte included.
template <typename Bytes>
void AppendKey(const std::wstring &locale, QStringView text, Bytes &keys)
{
    const auto start = keys.size();
    const int length = int(text.size());
    const int needed = ::LCMapStringEx(locale.c_str(), LCMAP_SORTKEY | kIgnoreCase, Units(text), length, nullptr, 0,
                                       nullptr, nullptr, 0);
    if (needed <= 0) {
        // Only on failure: the smallest key.
        keys.resize(start + 1);
        keys[start] = 0;
        return;
    }
    keys.resize(start + decltype(start)(needed));
    const int written =
        ::LCMapStringEx(locale.c_str(), LCMAP_SORTKEY | kIgnoreCase, Units(text), length,
                        reinterpret_cast<wchar_t *>(keys.data() + start), needed, nullptr, nullptr, 0);
    keys.resize(start + decltype(start)(written > 0 ? written : 0));
}

} // namespace

int Collation::Compare(QStringView a, QStringView b)
{
    // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER are 1, 2, 3.
    const int result = ::CompareStringEx(CurrentLocale().c_str(), kIgnoreCase, Units(a), int(a.size()), Units(b),
                                         int(b.size()), nullptr, nullptr, 0);
    return result == 0 ? 0 : result - CSTR_EQUAL;
}

QByteArray Collation::SortKey(QStringView text)
{
    QByteArray key;
    AppendKey(CurrentLocale(), text, key);
    return key;
}

void Collation::SetLocale(const QByteArray &localeName)
{
    // The empty name is the invariant locale: the language-neutral order.
    const bool neutral = localeName.isEmpty() || localeName == "C" || localeName == "POSIX";
    CurrentLocale() = neutral ? std::wstring() : QString::fromLatin1(localeName).replace(u'_', u'-').toStdWString();
}

SortKeyMaker::SortKeyMaker() : locale_(CurrentLocale()) {}

SortKeyMaker::~SortKeyMaker() = default;

void SortKeyMaker::Append(QStringView text, std::vector<unsigned char> &keys) { AppendKey(locale_, text, keys); }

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
    // Secondary strength: letters and accents count, letter case does not.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

CollatorPtr &Current()
{
    static CollatorPtr collator = OpenCollator(SystemLocaleName());
    return collator;
}

const UChar *Units(QStringView text) { return reinterpret_cast<const UChar *>(text.utf16()); }

} // namespace

int Collation::Compare(QStringView a, QStringView b)
{
    return ucol_strcoll(Current().get(), Units(a), int32_t(a.size()), Units(b), int32_t(b.size()));
}

QByteArray Collation::SortKey(QStringView text)
{
    QByteArray key(int(text.size()) * 2 + 16, Qt::Uninitialized);
    int32_t length = ucol_getSortKey(Current().get(), Units(text), int32_t(text.size()),
                                     reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(Current().get(), Units(text), int32_t(text.size()),
                                 reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.resize(length);
    return key;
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
    const std::size_t start = keys.size();
    std::size_t room = std::size_t(text.size()) * 3 + 16;
    for (;;) {
        keys.resize(start + room);
        const int32_t length = ucol_getSortKey(collator_, Units(text), int32_t(text.size()), keys.data() + start,
                                               int32_t(room));
        if (std::size_t(length) <= room) {
            keys.resize(start + std::size_t(length));
            return;
        }
        room = std::size_t(length);
    }
}

#endif

} // namespace zelq
