#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

#include "content_tree.h"

namespace zelq {

class ContentTreeModel;

// The window's side of a long load: progress, and event handling so that Cancel, Ctrl+C and
// window moves are seen while the load runs inside the button's handler.
class LoadObserver {
public:
    virtual ~LoadObserver() = default;
    // The progress bar over the build: the maximum is the number of lines - 1 (0 for an empty
    // listing) and positions are line indexes from 0.
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // Handles the window events that arrived meanwhile.
    virtual void ProcessEvents() = 0;
    // The longest stretch of work between two ProcessEvents calls. Zero asks for a call before
    // every line, which lets tests act at an exact line.
    virtual std::chrono::milliseconds EventInterval() const { return std::chrono::milliseconds(25); }
};

// The place of one line in a listing's text.
struct ListingLine {
    quint32 start;
    quint32 length;
};

// A listing held as one text and the places of its lines: a string per line would cost more
// than the tree made from them.
struct Listing {
    QString text;
    std::vector<ListingLine> lines;

    QStringView Line(std::size_t index) const
    {
        return QStringView(text).sliced(lines[index].start, lines[index].length);
    }
};

struct ListingReadResult {
    std::optional<Listing> value;
    QString error;           // the system's text and the path when the file could not be read
    bool cancelled = false;  // CancelRequested was set while it was read
};

// Reads a listing file as text (byte-order mark or ANSI code page, NUL ends the text; see
// DecodeText) and cuts it into lines at CR LF, LF or CR, as SplitLines does. The file stays
// where it is. A file too long to be held ("File too large") is refused before it is read;
// setting CancelRequested stops the reading.
ListingReadResult ReadListing(const QString &path, LoadObserver &observer);

// True when the first line holds "[ERROR]" (letter case counts, anywhere in the line): the
// unpacker could not list the packages and said why in that line.
bool ListingReportsError(const Listing &listing);
// The same test on the first line of a listing file; false when it can't be read.
bool ListingFileReportsError(const QString &path);

// Sorts the lines once, ascending by Collation (the user locale's order, letter case ignored).
// Lines that compare equal keep their order in the file; duplicates stay. When CancelRequested
// gets set meanwhile it stops at once and leaves the order unspecified: the build that follows
// then adds nothing.
void SortListing(Listing &listing, LoadObserver &observer);

// Adds every line, in order, below the top-level node "res", as the path "res/" + line. Before
// each line it stops when CancelRequested is set, keeping what was added; afterwards, also
// after a stop, CancelRequested is false. The listing is released before the tree is finished.
ContentTree BuildTree(Listing listing, LoadObserver &observer);

struct ContentLoadResult {
    enum class Outcome {
        Loaded,        // the tree was replaced (maybe partly built, when cancelled)
        ListingError,  // the listing's first line holds "[ERROR]": the tree is unchanged
        ReadFailed,    // missing or unreadable listing file: the tree is unchanged
        Cancelled,     // Cancel while the file was read: the tree is unchanged
    };
    Outcome outcome = Outcome::Loaded;
    QString message;  // for the message box: the listing's first line or the system's text
};

// Loads the listing file into the model, the steps of "Load contents" that need no window:
//  1. a missing file fails with the system's text and the path;
//  2. the file is read (a failure leaves it in place; a file too large is not read at all;
//     Cancel stops the reading and keeps the tree) and deleted;
//  3. a first line holding "[ERROR]" is reported and the tree kept;
//  4. the lines are sorted, the model cleared, the tree built (see BuildTree) and shown;
//  5. the listing file is deleted if it still exists.
// An empty listing gives an empty tree, without the node "res".
// The caller enters busy mode and sets CancelRequested to false before, shows `message` when
// it is not empty, puts SearchNode back to RootNode when the outcome is Loaded, and leaves busy
// mode afterwards, whatever the outcome.
ContentLoadResult LoadContentTree(const QString &contentsFile, ContentTreeModel &model, LoadObserver &observer);

} // namespace zelq
