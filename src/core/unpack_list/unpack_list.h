#pragma once

#include <QString>
#include <QStringList>

#include "core/base/result.h"
#include "core/text/text_file.h"

namespace zelq {

// The unpack list's path of a tree node from its names, top first: a folder (a node with
// children) as "res\gui\*.*", a file as "res\gui\icon.png".
QString MakeListPath(const QStringList &namesFromTop, bool hasChildren);

// The working list: `current` entries (entries holding line breaks are cut into lines) then
// `additions`, sorted by the user locale's case-insensitive order; of entries that compare
// equal the first one stays, in its letter case.
QStringList MergeSorted(const QStringList &current, const QStringList &additions);

// An entry typed by the user as the list takes it: every '/' becomes '\'. The list's paths
// and the filters the unpack makes of them part their names by '\' alone, so an entry with '/'
// would only ever match nothing.
QString TypedEntry(const QString &typed);

// Pasted text cut into entries at every line break (CR LF, CR or LF, whichever program the
// text comes from), empty pieces dropped, each piece taken as TypedEntry takes it: an entry
// never holds a line break, and the list's own copy text pastes back as the same entries.
QStringList SplitPastedText(const QString &text);

// The clipboard text of entries: each followed by one CR.
QString ClipboardText(const QStringList &entries);

// The remembered unpack list beside the executable.
class RememberedList {
public:
    explicit RememberedList(QString path);

    // Reads the file's entries; fails when there is no readable file. Remembers the file's
    // byte-order mark for the next saves.
    Result<QStringList> Restore();
    // The entries were rebuilt (added from the tree, pasted): saves go back to the ANSI code page.
    void ForgetEncoding();
    // Writes the entries, replacing the file atomically. In the ANSI code page unless a restored
    // mark is remembered; when an entry can't be represented there, in UTF-8 with a mark.
    Result<> Save(const QStringList &entries) const;

    const QString &Path() const { return path_; }
    TextEncoding Encoding() const { return encoding_; }

private:
    QString path_;
    TextEncoding encoding_ = TextEncoding::Ansi;
};

} // namespace zelq
