// The unpack list at scale: adding 100,000 tree nodes to a list of 100,000 entries, pasting
// 100,000 lines, deleting 100,000 selected entries, each entry matched against the loaded tree
// of 100,000 files. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_unpack_list
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>

#include "core/tree/content_tree_model.h"
#include "core/tree/listing_loader.h"
#include "find_control.h"
#include "gui/brx_main.h"
#include "gui/content_tree_view.h"
#include "gui/unpack_list_box.h"
#include "quiet_progress.h"

using namespace zelq;
using zelq::test::FindControl;

namespace {

// Replaces any earlier contents; if the file can't be opened, nothing is written and the caller
// isn't told.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Only prints the verdict: a missed goal doesn't change the exit code. The goal is strict, so
// exactly 1000 ms against 1000 prints MISSED.
void Report(const char *what, qint64 ms, qint64 goalMs)
{
    std::printf("%-58s %6lld ms  (goal < %lld ms, %s)\n", what, static_cast<long long>(ms),
                static_cast<long long>(goalMs), ms < goalMs ? "met" : "MISSED");
}

} // namespace

// The three timed steps share one list, each starting from what the step before left in it, so
// their order decides the sizes measured.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("zelqunpack")), "#!/bin/sh\n");
    TF_Main window(dir.filePath(QStringLiteral("zelq-unpacker-gui")));
    window.FormCreate();

    // A tree of 100,000 files in 100 folders, and a list of 100,000 other entries.
    QByteArray listing;
    // The remainder picks the folder, so file250 lands in folder50 and each folder gets 1,000
    // files.
    for (int i = 0; i < 100000; ++i)
        listing += "data/folder" + QByteArray::number(i % 100) + "/file" + QByteArray::number(i) + ".bin\r\n";
    const QString contents = dir.filePath(QStringLiteral("listing"));
    WriteFile(contents, listing);
    test::QuietProgress observer;
    LoadContentTree(contents, *FindControl<ContentTreeView>(window, u"VT"_qs)->Model(), observer);
    QStringList entries;
    for (int i = 0; i < 100000; ++i)
        entries.append(QStringLiteral("res\\maps\\map%1.bin").arg(i));
    // Entries are matched against the loaded contents at every change, as after a load.
    UnpackListBox *unpackList = FindControl<UnpackListBox>(window, u"LB_Unpack"_qs);
    // Set before the entries, so that SetEntries already has a tree to match against.
    unpackList->Entries().SetContents(&FindControl<ContentTreeView>(window, u"VT"_qs)->Tree(), nullptr);
    unpackList->Entries().SetEntries(entries);

    ContentTreeView *tree = FindControl<ContentTreeView>(window, u"VT"_qs);
    const ContentTree &content = tree->Tree();
    QItemSelection selection;
    // Nodes with children are skipped, which leaves the files alone selected and not their
    // folders.
    for (NodeId node = content.First(); node != NoNode; node = content.Next(node)) {
        if (!content.HasChildren(node)) {
            const QModelIndex index = tree->Model()->IndexOf(node);
            selection.select(index, index);
        }
    }
    // One call with the whole selection, made before the timer starts, so selecting isn't part of
    // the measured time.
    tree->selectionModel()->select(selection, QItemSelectionModel::Select);

    QElapsedTimer timer;
    timer.start();
    window.AddSelectionToList();
    Report("add 100,000 tree nodes to a list of 100,000 entries", timer.elapsed(), 1000);
    const qsizetype afterAdd = FindControl<UnpackListBox>(window, u"LB_Unpack"_qs)->Entries().rowCount();

    QString pasted;
    for (int i = 0; i < 100000; ++i)
        pasted += QStringLiteral("res\\text\\line%1.txt\r\n").arg(i);
    // The clipboard is filled before the restart, so just the paste is timed.
    QApplication::clipboard()->setText(pasted);
    timer.restart();
    unpackList->PasteClipboardToList();
    Report("paste 100,000 lines", timer.elapsed(), 1000);

    // Kept now because the deletion below changes the count, and the last line prints both.
    const int rows = unpackList->Entries().rowCount();
    // Both ends are included: rows 0 to 99999 make 100,000. The list must hold at least that many,
    // or the second index is invalid.
    unpackList->selectionModel()->select(
        QItemSelection(unpackList->model()->index(0, 0), unpackList->model()->index(99999, 0)),
        QItemSelectionModel::Select);
    timer.restart();
    QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent returns after the list has handled the key, so the elapsed time covers the
    // handler's work; a posted event would still be waiting.
    QApplication::sendEvent(unpackList, &deleteKey);
    Report("delete 100,000 selected entries", timer.elapsed(), 500);

    std::printf("entries: %lld after adding, %d after pasting, %d after deleting\n", static_cast<long long>(afterAdd),
                rows, unpackList->Entries().rowCount());
    return 0;
}
