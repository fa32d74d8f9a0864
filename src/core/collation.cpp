#include "collation.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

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

} // namespace zelq
