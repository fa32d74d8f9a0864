/*
 * Drives the window that lists what a compare step found new, first by itself and then at the end
 * of real merges on disk. Tests fill the list either straight through ShowEntries or through
 * CompareAndShow, which runs a merge and hands its outcome to ShowMergeResult. They then click,
 * press keys and read back the entries, the scroll range, the clipboard, the recorded prompts and
 * the folders. Paths, mode and message texts are global variables, so a test has to set them
 * before the call that reads them, and init starts each test from reset state with new widgets.
 */
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/merge/brx_files.h"
#include "core/merge/temporary_names.h"
#include "core/text/interface_texts.h"
#include "file_bytes.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/list_box_tools.h"
#include "gui/merge_result_view.h"
#include "gui/program_state.h"
#include "gui/progress_panel.h"
#include "list_pixels.h"
#include "test_doubles.h"
#include "window_doubles.h"

using namespace zelq;
using namespace zelq::test;

namespace {

// The texts come in row order, so comparing them with a list checks the sorting as well as the
// content.
QStringList Entries(const QListWidget *list)
{
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->item(row)->text());
    return entries;
}

// An entry as the compare step lists it: with the platform's folder separator.
QString Shown(const QString &entry) { return QDir::toNativeSeparators(entry); }

// Whether `message` names `path`, whichever separators either uses.
bool Names(const QString &message, const QString &path)
{
    // A substring test: a message that names something deeper below `path` passes too.
    return QDir::fromNativeSeparators(message).contains(QDir::fromNativeSeparators(path));
}

// An entry wider than the list: `folders` folders of a long name below `start`.
QString WideEntry(const QString &start, int folders)
{
    // With start "a" and 2 folders this gives
    // /res/a/a_rather_long_folder_name/a_rather_long_folder_name/file.png. Each folder adds 26
    // characters, so 7 folders make an entry of 197 characters and 6 make one of 171.
    return u"/res/"_qs + start + u"/"_qs + u"a_rather_long_folder_name/"_qs.repeated(folders) + u"file.png"_qs;
}

} // namespace

class TestDetailsWindow : public QObject {
    Q_OBJECT

    QWidget *owner_ = nullptr;
    TF_Details *details_ = nullptr;
    QLabel *label_ = nullptr;
    QProgressBar *bar_ = nullptr;

    QListWidget *List() const { return FindControl<QListWidget>(*details_, u"LB_Details"_qs); }

    void DoubleClickRow(int row)
    {
        // The rectangle is in viewport coordinates, which is why the mouse events go to the
        // viewport and not to the list. The row must exist.
        const QPoint at = List()->visualItemRect(List()->item(row)).center();
        // Qt's item views take a double-click as one only on the index that was pressed before;
        // without this single click the next event would count as a mere press.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    // The comparison at the end of an unpack, as the main window has it run: merged off the
    // window thread with its progress on the panel, then shown. `source`: the unpack's
    // temporary folder, or the alternative folder in CompareMode.
    void CompareAndShow(const QString &source, bool keepBackups)
    {
        // The globals are read here, at the time of the call: a test that changes UnpackDir,
        // CompareMode or sKeptFolderName afterwards no longer affects this merge.
        MergeRequest request;
        request.sourceRoot = source;
        request.destinationRoot = UnpackDir;
        // CompareMode sets two flags in opposite ways. An alternative folder belongs to the user,
        // so it is copied from and left standing; a temporary folder is moved from and then
        // removed.
        request.copyInsteadOfMove = CompareMode;
        request.keepBackups = keepBackups;
        request.removeSourceTree = !CompareMode;
        request.keptFolderName = sKeptFolderName;
        ProgressPanel progress(bar_, label_);
        // The merge has to return before ShowMergeResult gets its outcome, so the tests can check
        // the list, the prompts and the disk right after this helper without waiting.
        ShowMergeResult(owner_, details_, CompareAndMergeInBackground(request, progress));
    }

private Q_SLOTS:
    void init()
    {
        // Tests overwrite globals such as UnpackDir, CompareMode and MaxItemWidth and don't put
        // them back, hence the reset ahead of everything else.
        ResetProgramState();
        owner_ = new QWidget;
        // A fixed place on the screen gives the centring test a known target: the middle of this
        // rectangle is (449, 349).
        owner_->setGeometry(100, 100, 700, 500);
        label_ = new QLabel(owner_);
        bar_ = new QProgressBar(owner_);
        details_ = new TF_Details(owner_);
        owner_->show();
    }

    // The label, the bar and the details window were created with owner_ as parent and go with it,
    // so none of them may be deleted separately. The member pointers dangle until the next init.
    void cleanup() { delete owner_; }

    void entriesAreSortedIgnoringCase()
    {
        // Lower and upper case are mixed in the folder as well as in the file name. Compared
        // without case, b.png comes before B2.png because the dot sorts before the digit 2; a
        // comparison by character code would put /RES/B2.png first.
        details_->ShowEntries({QStringLiteral("/res/b.png"), QStringLiteral("/Res/C.png"), QStringLiteral("/res/a.png"),
                               QStringLiteral("/RES/B2.png")});
        QCOMPARE(Entries(List()), (QStringList{QStringLiteral("/res/a.png"), QStringLiteral("/res/b.png"),
                                               QStringLiteral("/RES/B2.png"), QStringLiteral("/Res/C.png")}));
    }

    void shownOnTopWithoutBlockingCentredOnlyTheFirstTime()
    {
        details_->ShowEntries({QStringLiteral("/res/a.png")});
        QVERIFY(details_->isVisible());
        QVERIFY(!details_->isModal());
        QVERIFY(details_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Its frame, title bar included, over the owner's middle.
        QCOMPARE(details_->frameGeometry().center(), owner_->geometry().center());

        // A position away from the owner's middle, so that centring again on the second showing
        // would be noticed.
        const QPoint movedTo(30, 40);
        details_->move(movedTo);
        details_->ShowEntries({QStringLiteral("/res/b.png")});
        QCOMPARE(details_->pos(), movedTo);
        // The second call replaces the list: the entry of the first one is gone.
        QCOMPARE(Entries(List()), QStringList{QStringLiteral("/res/b.png")});
    }

    void okAndClosingHideTheWindowAndKeepTheList()
    {
        // A QPointer turns null when its object is destroyed, so it tells a hidden window from a
        // deleted one without touching freed memory.
        const QPointer<TF_Details> alive(details_);
        details_->ShowEntries({QStringLiteral("/res/a.png")});
        QTest::mouseClick(FindControl<QPushButton>(*details_, u"Btn_OK"_qs), Qt::LeftButton);
        QVERIFY(!details_->isVisible());
        // Shown again with another entry, so that closing is tested on a visible window and the
        // list kept at the end is known to be the latest one.
        details_->ShowEntries({QStringLiteral("/res/b.png")});
        QVERIFY(details_->close());
        QCoreApplication::processEvents();
        QVERIFY(alive);
        QVERIFY(!details_->isVisible());
        QCOMPARE(Entries(List()), QStringList{QStringLiteral("/res/b.png")});
    }

    void doubleClickRevealsTheEntryBelowTheOutputFolderOfThatMoment()
    {
        RecordingServices services;
        UnpackDir = QStringLiteral("/out");
        details_->ShowEntries({QStringLiteral("/res/a b,c.png"), QStringLiteral("/res/z.png")});
        // Changed after the list was filled: the expected path starts with the new folder, so the
        // window must join folder and entry at the double-click and not when it is filled. The
        // blank and the comma in the entry have to arrive unaltered.
        UnpackDir = QStringLiteral("/changed in settings");
        DoubleClickRow(0);
        QCOMPARE(services.revealedFiles, QStringList{QStringLiteral("/changed in settings/res/a b,c.png")});
    }

    void doubleClickOnAnEmptyListDoesNothing()
    {
        RecordingServices services;
        details_->ShowEntries({QStringLiteral("/res/a.png")});
        // Emptied behind the window's back, so that the double-click falls on a visible list with
        // no item under the mouse.
        List()->clear();
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(services.revealedFiles, QStringList());
    }

    void deleteRemovesTheSelectionAndLowersTheScrollWidth_data()
    {
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<QStringList>("remaining");
        const QString narrow = QStringLiteral("/res/n.png");
        const QString middle = QStringLiteral("/res/middle/entry.png");
        const QString wide = QStringLiteral("/res/a/very/long/path/of/the/widest/entry/of/the/list.png");
        // Sorting leaves the rows as wide, middle, narrow, so row 0 is the widest entry and its
        // removal must shrink the scroll range to that of the middle one.
        QTest::newRow("the widest") << QList<int>{0} << QStringList{middle, narrow};
        QTest::newRow("nothing selected") << QList<int>{} << QStringList{wide, middle, narrow};
        QTest::newRow("all") << QList<int>{0, 1, 2} << QStringList{};
    }

    void deleteRemovesTheSelectionAndLowersTheScrollWidth()
    {
        QFETCH(QList<int>, selectedRows);
        QFETCH(QStringList, remaining);
        details_->ShowEntries({QStringLiteral("/res/a/very/long/path/of/the/widest/entry/of/the/list.png"),
                               QStringLiteral("/res/middle/entry.png"), QStringLiteral("/res/n.png")});
        // Starts from no selection, so that exactly the rows of the data row are selected,
        // whatever ShowEntries leaves selected.
        List()->clearSelection();
        for (const int row : selectedRows)
            List()->item(row)->setSelected(true);
        // A marker value, checked again at the end: recomputing this list's scroll range must
        // leave the global alone.
        MaxItemWidth = 5000;

        QTest::keyClick(List(), Qt::Key_Delete);
        QCoreApplication::processEvents();

        QCOMPARE(Entries(List()), remaining);
        int widest = 0;
        for (const QString &entry : remaining)
            widest = qMax(widest, EntryWidth(List(), entry));
        // The range is the widest entry plus 10 pixels, less what the viewport shows. In a
        // viewport of 300 pixels an entry of 400 gives 110, while one of 250 would give -40 and is
        // raised to 0. With every entry deleted `widest` stays 0, which gives 0 too.
        QCOMPARE(List()->horizontalScrollBar()->maximum(), qMax(0, widest + 10 - List()->viewport()->width()));
        QVERIFY(details_->isVisible());
        // The unpack list's width is not this list's business.
        QCOMPARE(MaxItemWidth, 5000);
    }

    // Nothing added to the unpack list yet: the bar still stays while an entry is wider than the
    // box, and goes when none is.
    void scrollBarStaysWhileAnEntryIsWiderThanTheBox()
    {
        const QString wide = WideEntry(u"a"_qs, 7);
        const QString alsoWide = WideEntry(u"b"_qs, 6);
        details_->ShowEntries({wide, alsoWide, QStringLiteral("/res/n.png")});
        // A precondition of the test: if the second entry fitted into the box, nothing would be
        // left to keep the bar after the first deletion.
        QVERIFY(EntryWidth(List(), alsoWide) > List()->viewport()->width());
        QScrollBar *bar = List()->horizontalScrollBar();
        QCOMPARE(bar->maximum(), EntryWidth(List(), wide) + 10 - List()->viewport()->width());

        List()->clearSelection();
        // Row 0 is the entry below "a", the wider of the two. Its deletion must lower the range to
        // that of the entry below "b", not to 0.
        List()->item(0)->setSelected(true);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(bar->maximum(), EntryWidth(List(), alsoWide) + 10 - List()->viewport()->width());
        QCoreApplication::processEvents();
        // The range is checked before events run, the bar's visibility only after them.
        QVERIFY(bar->isVisible());

        List()->clearSelection();
        // The rows have moved up, so row 0 is now the second wide entry and only the narrow one
        // remains.
        List()->item(0)->setSelected(true);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(bar->maximum(), 0);
    }

    // A deletion narrows the bar of this comparison's list only; the next comparison's list
    // scrolls over its own widest entry.
    void scrollWidthStartsAfreshForEachComparison()
    {
        const QString wide = WideEntry(u"a"_qs, 7);
        details_->ShowEntries({wide, QStringLiteral("/res/n.png")});
        List()->clearSelection();
        List()->item(0)->setSelected(true);
        QTest::keyClick(List(), Qt::Key_Delete);
        QCOMPARE(List()->horizontalScrollBar()->maximum(), 0);

        // The same wide entry again must get its full range back, although the deletion before had
        // brought it down to 0.
        details_->ShowEntries({wide});
        QCOMPARE(List()->horizontalScrollBar()->maximum(), EntryWidth(List(), wide) + 10 - List()->viewport()->width());
        // The other direction: the range of the wide entry must not linger over a list that fits.
        details_->ShowEntries({QStringLiteral("/res/n.png")});
        QCOMPARE(List()->horizontalScrollBar()->maximum(), 0);
    }

    // A long entry above a short last one is drawn in full up to the scroll extent.
    void longEntryIsDrawnInFull()
    {
        const QString wide = WideEntry(u"a"_qs, 7);
        details_->ShowEntries({wide, QStringLiteral("/res/n.png")});
        // No row is highlighted in the picture, so only the text itself should tell where the
        // entry ends.
        List()->clearSelection();
        QScrollBar *bar = List()->horizontalScrollBar();
        // Scrolled fully to the right, the end of the long entry should lie in the viewport, just
        // left of the 10 pixels of margin.
        bar->setValue(bar->maximum());
        const QImage drawn = DrawnViewport(List());
        const int end = RightmostInk(drawn, 0, 12);
        // Text cut off at the width of the short entry would leave the right half blank, so its
        // end must lie beyond the middle. Text running into the last pixels would be cut by the
        // edge instead of ending before the margin. In a viewport of 300 pixels the end must lie
        // from 151 to 296.
        QVERIFY2(end > List()->viewport()->width() / 2, qPrintable(QString::number(end)));
        QVERIFY2(end < List()->viewport()->width() - 3, qPrintable(QString::number(end)));
    }

    void ctrlASelectsEverything()
    {
        details_->ShowEntries(
            {QStringLiteral("/res/a.png"), QStringLiteral("/res/b.png"), QStringLiteral("/res/c.png")});
        List()->clearSelection();
        QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(List()->selectedItems().size(), 3);
    }

    void ctrlCCopiesTheSelectionInListOrder_data()
    {
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<QString>("clipboard");
        // The rows are selected as 2, then 0, yet the text follows the list's order. Each entry
        // ends with a carriage return, the last one included.
        QTest::newRow("two entries") << QList<int>{2, 0} << QStringLiteral("/res/a.png\r/res/c.png\r");
        QTest::newRow("nothing selected") << QList<int>{} << QStringLiteral("untouched");
    }

    void ctrlCCopiesTheSelectionInListOrder()
    {
        QFETCH(QList<int>, selectedRows);
        QFETCH(QString, clipboard);
        details_->ShowEntries(
            {QStringLiteral("/res/a.png"), QStringLiteral("/res/b.png"), QStringLiteral("/res/c.png")});
        // Makes row 1 current and then drops the selection, which leaves the current item in
        // place. The row with nothing selected thus shows that being current isn't enough to be
        // copied.
        List()->setCurrentRow(1);
        List()->clearSelection();
        for (const int row : selectedRows)
            List()->item(row)->setSelected(true);
        // A known text put there before the key press: if it is still there afterwards, the
        // shortcut wrote nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // Window events run while the widths are measured; entries they remove must not be read.
    void scrollWidthSurvivesEntriesRemovedMeanwhile()
    {
        QListWidget list;
        list.addItem(QStringLiteral("first"));
        for (int i = 0; i < 500; ++i)
            list.addItem(QStringLiteral("a rather long entry number %1 of the list").arg(i));
        // The timer can fire only when events run, which here means inside MyHScroll. It then
        // deletes all but the first of the 501 items, and deleting an item also takes it out of
        // the list.
        QTimer::singleShot(0, &list, [&list] {
            while (list.count() > 1)
                delete list.item(list.count() - 1);
        });
        MaxItemWidth = 5000;
        MyHScroll(&list);
        // Also proves that the timer did fire during the call; otherwise 501 items would be left
        // and the next check would mean nothing.
        QCOMPARE(list.count(), 1);
        // The result is the width of the one surviving entry: the earlier 5000 is replaced, not
        // kept as a maximum.
        QCOMPARE(MaxItemWidth, EntryWidth(&list, QStringLiteral("first")));
    }

    void compareStepShowsTheTransferredEntries_data()
    {
        QTest::addColumn<bool>("alternativeFolder");
        QTest::newRow("normal") << false;
        QTest::newRow("alternative folder") << true;
    }

    void compareStepShowsTheTransferredEntries()
    {
        QFETCH(bool, alternativeFolder);
        RecordingPrompts prompts;
        RecordingServices services;
        QTemporaryDir root;
        UnpackDir = root.filePath(QStringLiteral("out"));
        CompDir = root.filePath(QStringLiteral("alt"));
        CompareMode = alternativeFolder;
        const QString temporaryFolder = CreateTemporaryOutputFolder(UnpackDir).Value();
        const QString source = alternativeFolder ? CompDir : temporaryFolder;
        // new.png exists only in the source and must be listed; same.txt has equal content on both
        // sides and must not be.
        QVERIFY(WriteFile(source + QStringLiteral("/res/gui/new.png"), "new"));
        QVERIFY(WriteFile(source + QStringLiteral("/res/same.txt"), "same"));
        QVERIFY(WriteFile(UnpackDir + QStringLiteral("/res/same.txt"), "same"));

        CompareAndShow(source, false);

        QCOMPARE(bar_->maximum(), 4);
        QCOMPARE(bar_->value(), 4);
        QCOMPARE(prompts.messages, QStringList());
        QVERIFY(details_->isVisible());
        QCOMPARE(Entries(List()), QStringList{Shown(QStringLiteral("/res/gui/new.png"))});
        // The temporary folder is gone after the merge, the alternative one is still there.
        QCOMPARE(QFileInfo::exists(source), alternativeFolder);
        DoubleClickRow(0);
        QCOMPARE(services.revealedFiles, QStringList{UnpackDir + Shown(QStringLiteral("/res/gui/new.png"))});
        // The revealed path leads to a real file, so the entry was put in place before the window
        // offered it.
        QVERIFY(QFileInfo::exists(services.revealedFiles.constFirst()));
    }

    // What could not be put in place is new all the same: listed, and kept in a folder of the
    // output folder that the message names.
    void compareStepReportsFailuresAndSaysWhereTheFilesAre()
    {
        RecordingPrompts prompts;
        QTemporaryDir root;
        // The texts are set to known patterns, because the checks below take the kept folder's
        // path out of the message by its wording.
        sKeptFolderName = QStringLiteral("Not put in place");
        sFilesKeptIn = QStringLiteral("Kept in %1");
        UnpackDir = root.filePath(QStringLiteral("out"));
        const QString temporaryFolder = CreateTemporaryOutputFolder(UnpackDir).Value();
        QVERIFY(WriteFile(temporaryFolder + QStringLiteral("/res/gui/blocked.png"), "new"));
        QVERIFY(WriteFile(temporaryFolder + QStringLiteral("/res/fine.png"), "fine"));
        // A plain file takes the name that the folder /res/gui needs, so blocked.png can't be put
        // in place while fine.png beside it can.
        QVERIFY(WriteFile(UnpackDir + QStringLiteral("/res/gui"), "a file where a folder must go"));

        CompareAndShow(temporaryFolder, true);

        QCOMPARE(Entries(List()),
                 (QStringList{Shown(QStringLiteral("/res/fine.png")), Shown(QStringLiteral("/res/gui")),
                              Shown(QStringLiteral("/res/gui/blocked.png"))}));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(Names(prompts.messages.constFirst(), UnpackDir + QStringLiteral("/res/gui")));
        // Section -1 is the last line of the message, the one that says where the files are kept.
        const QString keptLine = prompts.messages.constFirst().section(u'\n', -1);
        QVERIFY2(keptLine.startsWith(QStringLiteral("Kept in ")), qPrintable(keptLine));
        const QString kept = keptLine.mid(QStringLiteral("Kept in ").size());
        // Only the beginning of the name is compared, so the folder may carry something after it.
        QVERIFY2(QFileInfo(kept).fileName().startsWith(sKeptFolderName), qPrintable(kept));
        QFile blocked(kept + QStringLiteral("/res/gui/blocked.png"));
        QVERIFY(blocked.open(QIODevice::ReadOnly));
        // The content outlives the merge even though the request asks for the source tree to be
        // removed.
        QCOMPARE(blocked.readAll(), QByteArray("new"));
    }

    // Every entry below a link fails: one message lists the first twenty and the count.
    void manyFailuresMakeOneMessage()
    {
        RecordingPrompts prompts;
        QTemporaryDir root;
        sFailuresListed = QStringLiteral("%1 of %2");
        sFilesKeptIn = QStringLiteral("Kept in %1");
        UnpackDir = root.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(UnpackDir + QStringLiteral("/res")));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
        // The output's /res/gui is a link to a folder outside the output; the last check of the
        // test makes sure that nothing was written through it.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), UnpackDir + QStringLiteral("/res/gui")));
        const QString temporaryFolder = CreateTemporaryOutputFolder(UnpackDir).Value();
        for (int i = 0; i < 30; ++i)
            QVERIFY(WriteFile(temporaryFolder + QStringLiteral("/res/gui/%1.png").arg(i), "new"));

        CompareAndShow(temporaryFolder, false);

        QCOMPARE(prompts.messages.size(), 1);
        const QStringList lines = prompts.messages[0].split(u'\n');
        // The twenty, the count, and after a blank line where the files are.
        QCOMPARE(lines.size(), 23);
        QVERIFY(QDir::fromNativeSeparators(lines[0]).endsWith(u' ' + QDir::fromNativeSeparators(UnpackDir)
                                                              + u"/res/gui"_qs));
#ifdef Q_OS_WIN
        // Windows' link is a shortcut file where the folder must go: the folder fails as well.
        QCOMPARE(lines[20], QStringLiteral("20 of 31"));
#else
        QCOMPARE(lines[20], QStringLiteral("20 of 30"));
#endif
        QVERIFY(lines[22].startsWith(QStringLiteral("Kept in ")));
        QVERIFY(QDir(root.filePath(QStringLiteral("elsewhere"))).isEmpty());
    }

    // One pair of large files takes a while to sum: the window handles its events meanwhile.
    // The files are holes in memory, quick to make and to read, yet long enough to sum.
    void windowHandlesEventsWhileALargePairIsSummed()
    {
        RecordingPrompts prompts;
        // Memory-backed storage is used where the system has it and it is writable, otherwise the
        // usual temporary place. The X's are replaced by Qt to make the name unique.
        QTemporaryDir root(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm/tst_details_window-XXXXXX")
                               : QString());
        UnpackDir = root.filePath(QStringLiteral("out"));
        const QString temporaryFolder = CreateTemporaryOutputFolder(UnpackDir).Value();
        // 536,870,912 bytes, or 512 MiB, for each of the two files.
        constexpr qint64 kSize = qint64(1) << 29;
        for (const QString &path :
             {temporaryFolder + QStringLiteral("/res/big.bin"), UnpackDir + QStringLiteral("/res/big.bin")}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            // Growing the file by resize writes no data. Both files have the same length and read
            // as zeros, so the pair counts as equal and the merge ends with the message for no new
            // files.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kSize));
        }
        int ticks = 0;
        QTimer ticker;
        // The ticker lives on the window thread, so it counts only while that thread gets to its
        // events. It has to be started before the compare.
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(1);
        QElapsedTimer clock;
        clock.start();

        CompareAndShow(temporaryFolder, false);
        const qint64 elapsedMs = clock.elapsed();

        QCOMPARE(prompts.messages, QStringList{sNoNewFiles});
        // Ticks came through while the pair was summed (hundreds, on an idle machine); a
        // window that waited for the sum sees none.
        QVERIFY2(ticks >= 3, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(elapsedMs)));
    }

    void nothingNewKeepsTheOldList()
    {
        RecordingPrompts prompts;
        QTemporaryDir root;
        sNoNewFiles = QStringLiteral("No new files.");
        details_->ShowEntries({QStringLiteral("/res/earlier.png")});
        // Hidden beforehand, so that the check at the end can tell whether the compare step opened
        // the window.
        details_->hide();
        UnpackDir = root.filePath(QStringLiteral("out"));
        const QString temporaryFolder = CreateTemporaryOutputFolder(UnpackDir).Value();
        QVERIFY(WriteFile(temporaryFolder + QStringLiteral("/res/same.txt"), "same"));
        QVERIFY(WriteFile(UnpackDir + QStringLiteral("/res/same.txt"), "same"));

        CompareAndShow(temporaryFolder, true);

        QCOMPARE(prompts.messages, QStringList{sNoNewFiles});
        QVERIFY(!details_->isVisible());
        QCOMPARE(Entries(List()), QStringList{QStringLiteral("/res/earlier.png")});
        // The temporary folder is cleared away even when nothing in it was new.
        QVERIFY(!QFileInfo::exists(temporaryFolder));
    }

    // The output folder's own name may occur inside an entry: it stays as it is.
    void entriesStayUnchangedBelowARelativeOutputFolder()
    {
        RecordingPrompts prompts;
        QTemporaryDir root;
        // The current folder belongs to the whole process, so it is remembered here and put back
        // after the merge.
        const QString previousCurrent = QDir::currentPath();
        QDir::setCurrent(root.path());
        UnpackDir = QStringLiteral("out");
        const QString temporaryFolder = CreateTemporaryOutputFolder(UnpackDir).Value();
        // "outline" begins with the output folder's name "out". Cutting that name out of the path
        // as mere text would turn the entry into /res/gui/line.png.
        QVERIFY(WriteFile(temporaryFolder + QStringLiteral("/res/gui/outline.png"), "new"));

        CompareAndShow(temporaryFolder, false);
        // Put back ahead of the comparison, because a failing QCOMPARE returns from the test at
        // once.
        QDir::setCurrent(previousCurrent);

        QCOMPARE(Entries(List()), QStringList{Shown(QStringLiteral("/res/gui/outline.png"))});
    }
};

// Generates a main function that runs the slots above. The class is declared in a source file, so
// the moc output has to be included after it.
QTEST_MAIN(TestDetailsWindow)
#include "tst_details_window.moc"
