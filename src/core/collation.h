#pragma once

#include <QByteArray>
#include <QStringList>
#include <QStringView>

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
    // Sorts in place by precomputed keys.
    static void Sort(QStringList &lines);

    // Chooses the locale by name ("ru_RU", "en_US"; "C" or "POSIX" for the neutral order).
    // The system's locale is used until this is called.
    static void SetLocale(const QByteArray &localeName);
};

} // namespace zelq
