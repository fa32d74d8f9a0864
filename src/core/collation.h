#pragma once

#include <QByteArray>
#include <QStringList>
#include <QStringView>

#include <string>
#include <vector>

#ifndef Q_OS_WIN
struct UCollator;
#endif

namespace zelq {

// The user locale's comparison that ignores letter case: the order of the content listing and
// of the unpack list. Keys and comparisons always agree. Under the C/POSIX locale the
// language-neutral order is used, where punctuation such as '*' and '\' sorts before digits
// and letters.
class Collation {
public:
    // Negative, zero or positive as `a` sorts before, equal to or after `b`.
    static int Compare(QStringView a, QStringView b);
    // A byte string whose memcmp order is the order of Compare.
    static QByteArray SortKey(QStringView text);

    // Chooses the locale by name ("ru_RU", "en_US"; "C" or "POSIX" for the neutral order).
    // The system's locale is used until this is called.
    static void SetLocale(const QByteArray &localeName);
};

// Makes sort keys on one thread: threads that make keys at the same time need one each. Its
// keys are those of Collation::SortKey for the locale in use when it was made.
class SortKeyMaker {
public:
    SortKeyMaker();
    ~SortKeyMaker();
    SortKeyMaker(const SortKeyMaker &) = delete;
    SortKeyMaker &operator=(const SortKeyMaker &) = delete;

    // Appends the key of `text`, its closing zero byte included, to `keys`.
    void Append(QStringView text, std::vector<unsigned char> &keys);

private:
#ifdef Q_OS_WIN
    std::wstring locale_;
#else
    UCollator *collator_;
#endif
};

} // namespace zelq
