/*
 * Packs a small file tree, lists the package, packs an altered tree over the same package path,
 * lists it again, and follows the difference through to the files on disk. Both listings come from
 * one path, so the first has to be taken before the second pack. The current snapshot gives the
 * tree, the difference marks it, the marks give the unpack list, and its filters drive the
 * unpacker. All working files sit in one temporary folder, and the tools come from the folder
 * named by ZELQ_BIN_DIR.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/changes/change_marking.h"
#include "core/changes/entry_matches.h"
#include "core/changes/package_snapshot.h"
#include "core/changes/snapshot_difference.h"
#include "core/text/collation.h"
#include "core/tree/change_marks.h"
#include "core/tree/listing_loader.h"
#include "core/tree/listing_sort.h"
#include "core/unpack_list/unpack_filters.h"
#include "file_bytes.h"

using namespace zelq;
using zelq::test::WriteFile;

namespace {

QString BinDir() { return qEnvironmentVariable("ZELQ_BIN_DIR"); }

bool Run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(BinDir() + u'/' + program, arguments);
    // Waits up to 60 seconds. A program that could not be started also ends here, since
    // waitForFinished then returns false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    // Output is handed over before the exit code is looked at, so `out` is filled even when the
    // result is false.
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitCode() == 0;
}

QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so the paths are sorted to be comparable with a fixed list.
    files.sort();
    return files;
}

} // namespace

// The whole way from the unpacker's long listings to the files written, with the real
// unpacker: the packages change (two files changed, one new in a new folder, one removed), the
// difference names exactly those, the tree marks them, and the unpack list made of them
// extracts exactly the new and changed files, run by run as the unpack job runs it.
class TestChangedFilesUnpack : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString Path(const QString &relative) const { return work_.filePath(relative); }

    Result<PackageSnapshot> LongListing(const QString &name)
    {
        QByteArray listing;
        // The listing is written only after the unpacker has succeeded. It lies beside the
        // packages folder, not in it, so the next listing does not meet it.
        if (!Run(QStringLiteral("zelqunpack"), {QStringLiteral("-L"), Path(QStringLiteral("packages"))}, &listing)
            || !WriteFile(Path(name), listing))
            return Fail(QStringLiteral("no long listing"));
        return PackageSnapshot::FromLongListing(Path(name));
    }

    bool Pack(const QString &tree)
    {
        return Run(QStringLiteral("zelqpack"),
                   {QStringLiteral("pack"), Path(tree), Path(QStringLiteral("packages/game.pkg"))});
    }

private Q_SLOTS:
    // Runs once before the test. The expected lists below have a fixed order, so the collation
    // must not depend on the machine's locale.
    void initTestCase() { Collation::SetLocale("C"); }

    void onlyTheChangedFilesAreUnpacked()
    {
        const QStringList files{QStringLiteral("gui/a.png"),        QStringLiteral("gui/b.png"),
                                QStringLiteral("maps/m1/x.xml"),    QStringLiteral("maps/m1/y.xml"),
                                QStringLiteral("maps/m2/z.xml"),    QStringLiteral("maps/m2/Z2.xml"),
                                QStringLiteral("text/ru/Меню.txt"), QStringLiteral("text/t.txt")};
        for (const QString &file : files)
            QVERIFY(WriteFile(Path(QStringLiteral("before/") + file), "content of " + file.toUtf8()));
        QVERIFY(QDir().mkpath(Path(QStringLiteral("packages"))));
        QVERIFY(Pack(QStringLiteral("before")));
        const Result<PackageSnapshot> baseline = LongListing(QStringLiteral("baseline"));
        QVERIFY(baseline.Ok());

        // The update: the same files, but two changed, one new and one removed.
        for (const QString &file : files) {
            // The removal is made by leaving text/t.txt out of the second tree, which is a folder
            // of its own.
            if (file != QLatin1String("text/t.txt"))
                QVERIFY(WriteFile(Path(QStringLiteral("after/") + file), "content of " + file.toUtf8()));
        }
        QVERIFY(WriteFile(Path(QStringLiteral("after/gui/b.png")), "new content of gui/b.png"));
        QVERIFY(WriteFile(Path(QStringLiteral("after/text/ru/Меню.txt")), "Новое меню"));
        QVERIFY(WriteFile(Path(QStringLiteral("after/maps/m3/new.xml")), "a new map"));
        QVERIFY(Pack(QStringLiteral("after")));
        const Result<PackageSnapshot> current = LongListing(QStringLiteral("current"));
        QVERIFY(current.Ok());

        const SnapshotDifference difference = CompareSnapshots(baseline.Value(), current.Value());
        QStringList described;
        for (const ChangedFile &file : difference.files)
            described << QStringLiteral("%1 %2 %3").arg(int(file.change)).arg(file.size).arg(file.path);
        // Each line is change, size, path: 0 is new, 1 changed, 2 removed. Sizes are UTF-8 bytes:
        // "Новое меню" is nine letters of two bytes and a space, so 19. The removed file shows its
        // old size, 21.
        QCOMPARE(described, (QStringList{QStringLiteral("1 24 gui/b.png"), QStringLiteral("0 9 maps/m3/new.xml"),
                                         QStringLiteral("1 19 text/ru/Меню.txt"), QStringLiteral("2 21 text/t.txt")}));

        SilentProgress observer;
        Listing listing = current.Value().ShortListing();
        SortListing(listing, observer);
        const ContentTree tree = BuildTree(std::move(listing), observer);
        const ChangeMarks marks = MarkChanges(tree, difference);
        // The difference has four files but the marks count three: the tree is built from the
        // current listing, where the removed file has no node.
        QCOMPARE(marks.ChangedFileCount(), 3);
        // Once text/t.txt is gone, all that text holds is changed: one folder entry.
        const QStringList list = ChangedFilesUnpackList(tree, marks);
        // gui still holds the unchanged a.png, so b.png is named alone. All of maps/m3 is new and
        // becomes one folder mask, while maps itself cannot, because m1 and m2 are unchanged.
        QCOMPARE(list, (QStringList{QStringLiteral("res\\gui\\b.png"), QStringLiteral("res\\maps\\m3\\*.*"),
                                    QStringLiteral("res\\text\\*.*")}));
        // One file per entry shows that the folder masks take in nothing unchanged.
        for (const EntryMatch &match : MatchEntries(tree, &current.Value(), list))
            QCOMPARE(match.files, quint64(1));

        const QString output = Path(QStringLiteral("out"));
        // One unpacker run per filter, all into the same output folder, so the check below sees
        // their sum.
        for (const QString &filter : ReduceToFilters(list))
            QVERIFY(Run(QStringLiteral("zelqunpack"),
                        ExtractionArguments(Path(QStringLiteral("packages")), output, filter)));
        QCOMPARE(FilesBelow(output),
                 (QStringList{QStringLiteral("res/gui/b.png"), QStringLiteral("res/maps/m3/new.xml"),
                              QStringLiteral("res/text/ru/Меню.txt")}));
    }
};

// No widgets are used, so an application object without a GUI is enough. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestChangedFilesUnpack)
#include "tst_changed_files_unpack.moc"
