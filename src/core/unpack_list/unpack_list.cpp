/*
 * Makes the entries of the unpack list and keeps them between runs. Paths of tree nodes, typed
 * text and pasted text are brought to a form with backslashes, and MergeSorted() joins two lists
 * without duplicates. RememberedList stores entries in a file: Restore() sets the encoding that
 * later Save() calls use, until ForgetEncoding() resets it.
 */
#include "core/unpack_list/unpack_list.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/text/collation.h"

namespace zelq {

QString MakeListPath(const QStringList &namesFromTop, bool hasChildren)
{
    if (namesFromTop.isEmpty())
        return {};
    const QString treePath = namesFromTop.join(u'\\') + u'\\';
    // Without children the closing backslash is cut off again: "res" and "icon.png" give
    // "res\icon.png".
    return hasChildren ? treePath + QStringLiteral("*.*") : treePath.chopped(1);
}

QStringList MergeSorted(const QStringList &current, const QStringList &additions)
{
    QString joined;
    // Joined and split again, so that an entry holding line breaks becomes several candidates; the
    // additions skip this.
    for (const QString &entry : current)
        joined += entry + QStringLiteral("\r\n");
    QStringList candidates = SplitLines(joined);
    candidates += additions;

    std::vector<QByteArray> keys;
    keys.reserve(candidates.size());
    for (const QString &candidate : candidates)
        keys.push_back(Collation::SortKey(candidate));
    std::vector<qsizetype> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so that of equal entries the one that came first leads its run.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });

    QStringList merged;
    merged.reserve(candidates.size());
    const QByteArray *lastKey = nullptr;
    for (qsizetype index : order) {
        // Equal keys lie side by side after sorting, so comparing with the last kept key finds
        // each duplicate.
        if (lastKey && *lastKey == keys[index])
            continue;
        merged.append(candidates[index]);
        lastKey = &keys[index];
    }
    return merged;
}

QString TypedEntry(const QString &typed) { return QString(typed).replace(u'/', u'\\'); }

QStringList SplitPastedText(const QString &text)
{
    QStringList entries = SplitLines(text);
    entries.removeAll(QString());
    for (QString &entry : entries)
        entry = TypedEntry(entry);
    return entries;
}

QString ClipboardText(const QStringList &entries)
{
    QString text;
    for (const QString &entry : entries)
        text += entry + u'\r';
    return text;
}

RememberedList::RememberedList(QString path) : path_(std::move(path)) {}

Result<QStringList> RememberedList::Restore()
{
    Result<TextLines> read = ReadTextLines(path_);
    if (!read.Ok())
        return Fail(read.Error());
    encoding_ = read.Value().encoding;
    return std::move(read.Value().lines);
}

void RememberedList::ForgetEncoding() { encoding_ = TextEncoding::Ansi; }

Result<> RememberedList::Save(const QStringList &entries) const
{
    bool lossless = true;
    QByteArray bytes = EncodeLines(entries, encoding_, &lossless);
    // encoding_ stays as it was: the next save tries it again and goes back to it when the entries
    // fit.
    if (!lossless)
        bytes = EncodeLines(entries, TextEncoding::Utf8Bom);
    return WriteFileAtomicallyThroughLink(path_, bytes);
}

} // namespace zelq
