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

// The user locale's comparison that ignores letter case and nothing else: the order of the
// content listing, of the unpack list and of the new files list. Texts are case-folded one
// character to one, then compared at tertiary strength, so character width, kana type and
// compatibility variants still tell texts apart; texts that still compare equal (ignorable
// characters such as a zero-width space, other control characters) are told apart by their
// folded code units. Texts that differ only in letter case are equal, and where letter case is
// not all that differs the order is the locale's. Keys and comparisons always agree. Under the
// C/POSIX locale the language-neutral order is used, where punctuation such as '*' and '\'
// sorts before digits and letters.
class Collation {
public:
    // Negative, zero or positive as `a` sorts before, equal to or after `b`.
    static int Compare(QStringView a, QStringView b);
    // A byte string whose memcmp order is the order of Compare; equal keys mean equal texts.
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

    // Appends the key of `text` to `keys`. A key holds no zero byte but its last one.
    void Append(QStringView text, std::vector<unsigned char> &keys);

private:
#ifdef Q_OS_WIN
    std::wstring locale_;
#else
    UCollator *collator_;
#endif
    std::vector<char16_t> folded_;
};

} // namespace zelq
