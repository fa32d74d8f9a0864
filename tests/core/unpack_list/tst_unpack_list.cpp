/*
 * Follows the unpack list from the making of an entry to its storage in a file. MakeListPath
 * builds entries from node names, TypedEntry and SplitPastedText take them from user text,
 * MergeSorted joins lists, and ClipboardText writes them out for copying. Rememberedlist saves and
 * restores the entries in the encoding it found, so a Restore before a Save affects the bytes
 * written. Collation and the ANSI code page are shared settings: the first is set once, the second
 * before each case and reset after it.
 */
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

#include "core/text/code_page.h"
#include "core/text/collation.h"
#include "core/unpack_list/unpack_filters.h"
#include "core/unpack_list/unpack_list.h"

using namespace zelq;

class TestUnpackList : public QObject {
    Q_OBJECT

    static QByteArray ReadBytes(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so the caller's comparison with expected
        // bytes fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // On failure QVERIFY returns from this helper only, which is why it has to be void; the
        // calling case runs on with the failure recorded.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private Q_SLOTS:
    // The expected orders below need a fixed collation that does not depend on the machine's
    // locale.
    void initTestCase() { Collation::SetLocale("C"); }
    // This code page has Cyrillic letters but no Japanese ones, and the encoding cases rely on
    // both.
    void init() { CodePage::SetAnsi("windows-1251"); }
    void cleanup() { CodePage::ResetToSystem(); }

    void listPath_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("hasChildren");
        QTest::addColumn<QString>("path");
        QTest::newRow("top node") << QStringList{u"res"_qs} << true << u"res\\*.*"_qs;
        QTest::newRow("folder") << QStringList{u"res"_qs, u"gui"_qs} << true << u"res\\gui\\*.*"_qs;
        QTest::newRow("file") << QStringList{u"res"_qs, u"gui"_qs, u"icon.png"_qs} << false << u"res\\gui\\icon.png"_qs;
        // The empty name still gets its separator, so res, a and an empty name give a path that
        // ends in a backslash.
        QTest::newRow("empty name below a folder")
            << QStringList{u"res"_qs, u"a"_qs, QString()} << false << u"res\\a\\"_qs;
        QTest::newRow("no node") << QStringList{} << false << QString();
    }
    void listPath()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, hasChildren);
        QFETCH(QString, path);
        QCOMPARE(MakeListPath(names, hasChildren), path);
    }

    void merge_data()
    {
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("additions");
        QTest::addColumn<QStringList>("merged");
        // The asterisk sorts before letters, which puts gui\*.* ahead of gui\icon.png.
        // ReduceToFilters depends on this order, as it compares an entry only with the one kept
        // before it.
        QTest::newRow("sorted, folder before its entries")
            << QStringList{u"res\\gui\\icon.png"_qs} << QStringList{u"res\\gui\\*.*"_qs, u"res\\a.xml"_qs}
            << QStringList{u"res\\a.xml"_qs, u"res\\gui\\*.*"_qs, u"res\\gui\\icon.png"_qs};
        // Entries that differ only in letter case count as the same, and the one already in the
        // list wins.
        QTest::newRow("existing letter case kept")
            << QStringList{u"res\\GUI\\*.*"_qs} << QStringList{u"res\\gui\\*.*"_qs} << QStringList{u"res\\GUI\\*.*"_qs};
        // Merging sorts and removes repeats even when nothing is added: b, a, b becomes a, b.
        QTest::newRow("duplicates already in the list dropped")
            << QStringList{u"b"_qs, u"a"_qs, u"b"_qs} << QStringList{} << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("entry with a line break becomes lines")
            << QStringList{u"x\ny"_qs} << QStringList{} << QStringList{u"x"_qs, u"y"_qs};
        QTest::newRow("empty list, empty additions") << QStringList{} << QStringList{} << QStringList{};
    }
    void merge()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, additions);
        QFETCH(QStringList, merged);
        QCOMPARE(MergeSorted(current, additions), merged);
    }

    void paste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("cr") << u"a\rb"_qs << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("cr lf from other programs") << u"a\r\nb\r\n"_qs << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("own copy text") << ClipboardText({u"a"_qs, u"b"_qs}) << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("empty pieces dropped") << u"a\r\r\rb\r"_qs << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("lf from other programs") << u"a\nb\n"_qs << QStringList{u"a"_qs, u"b"_qs};
        // CR, LF and CR LF all end a line here, and the empty pieces between them are dropped,
        // which leaves three entries.
        QTest::newRow("mixed line ends, empty lines")
            << u"a\n\n\r\nb\r\rc"_qs << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
        QTest::newRow("blanks kept") << u" a \r"_qs << QStringList{u" a "_qs};
        // Slashes are exchanged one for one and the path is not tidied: the doubled slash in
        // /a//b/ stays doubled and the outer ones remain.
        QTest::newRow("slashes taken as backslashes")
            << u"res/gui/*.*\r\nres\\maps/x.map\r\n/a//b/"_qs
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\maps\\x.map"_qs, u"\\a\\\\b\\"_qs};
    }
    void paste()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QCOMPARE(SplitPastedText(text), entries);
    }

    // A typed entry is kept as typed, but for its slashes, which the list's paths and the
    // unpacker's filters made of them never hold.
    void typedEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("filter");
        QTest::newRow("slashes") << u"res/gui/*.*"_qs << u"res\\gui\\*.*"_qs << u"gui\\*.*"_qs;
        QTest::newRow("slashes and backslashes")
            << u"res\\gui/icons\\*.png"_qs << u"res\\gui\\icons\\*.png"_qs << u"gui\\icons\\*.png"_qs;
        // The leading blank means that the entry does not start with res, so its filter keeps that
        // folder.
        QTest::newRow("backslashes, blanks kept")
            << u" res\\a b.xml "_qs << u" res\\a b.xml "_qs << u" res\\a b.xml "_qs;
    }
    void typedEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, entry);
        QFETCH(QString, filter);
        QCOMPARE(TypedEntry(typed), entry);
        // The unpack's filter loses the top folder, as for an entry added from the tree.
        QCOMPARE(ReduceToFilters({TypedEntry(typed)}), QStringList{filter});
    }

    // The last entry gets its CR too; SplitPastedText drops the empty piece this leaves at the
    // end.
    void clipboardText() { QCOMPARE(ClipboardText({u"a"_qs, u"b"_qs}), u"a\rb\r"_qs); }

    void restoreKeepsFileOrderAndEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("savedStart");
        // The byte C8 is the letter И in windows-1251, the code page set by init, so a file
        // without a mark has to be read as ANSI.
        QTest::newRow("ansi") << QByteArray("b\r\na\r\n\xC8\r\n") << QStringList{u"b"_qs, u"a"_qs, u"И"_qs}
                              << QByteArray("b\r\n");
        // The expected start includes the mark, which shows that Save writes in the encoding that
        // Restore found.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBFz\r\n") << QStringList{u"z"_qs}
                                   << QByteArray("\xEF\xBB\xBFz");
        // The length is given because the text holds zero bytes, and without it QByteArray would
        // stop at the first one.
        QTest::newRow("utf-16 le bom") << QByteArray("\xFF\xFEz\0\r\0\n\0", 8) << QStringList{u"z"_qs}
                                       << QByteArray("\xFF\xFEz\0", 4);
        QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\0z", 4) << QStringList{u"z"_qs}
                                       << QByteArray("\xFE\xFF\0z", 4);
        // The empty line inside is an entry of its own, while the missing last break adds none.
        // Save ends every line, so b gains a CR LF.
        QTest::newRow("last line without break, empty line inside")
            << QByteArray("a\r\n\r\nb") << QStringList{u"a"_qs, QString(), u"b"_qs} << QByteArray("a\r\n\r\nb\r\n");
    }
    void restoreKeepsFileOrderAndEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, savedStart);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gui.fv"_qs);
        WriteBytes(path, bytes);

        RememberedList list(path);
        // Restore comes first because it is what teaches this object the file's encoding for the
        // Save below.
        QCOMPARE(list.Restore().Value(), entries);
        QVERIFY(list.Save(entries).Ok());
        QVERIFY(ReadBytes(path).startsWith(savedStart));

        // Once the encoding is forgotten, each row has to end in the same plain ANSI bytes without
        // a mark, whatever the file held before.
        list.ForgetEncoding();
        QVERIFY(list.Save({u"z"_qs}).Ok());
        QCOMPARE(ReadBytes(path), QByteArray("z\r\n"));
    }

    void entryOutsideTheCodePageIsNotLost()
    {
        QTemporaryDir dir;
        RememberedList list(dir.filePath(u"gui.fv"_qs));
        // Игра fits windows-1251 but 日本 does not, and this one entry is enough to turn the whole
        // file into UTF-8 with a mark.
        const QStringList entries{u"res\\日本\\*.*"_qs, u"res\\Игра.xml"_qs};
        QVERIFY(list.Save(entries).Ok());
        QVERIFY(ReadBytes(list.Path()).startsWith("\xEF\xBB\xBF"));
        // A new object knows nothing of the first one's encoding, so the mark in the file has to
        // be enough to read it.
        RememberedList again(list.Path());
        QCOMPARE(again.Restore().Value(), entries);
    }

    // A full disk in the middle of a save: the file size limit makes the write fail, even for root.
    void failedSaveKeepsThePreviousList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gui.fv"_qs);
        WriteBytes(path, "old\r\n");
        RememberedList list(path);

#ifdef Q_OS_LINUX
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write returns an error instead, which Save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // afterwards without special rights.
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        // Each entry has 29 characters and a CR LF, so 200 of them need 6200 bytes, well over the
        // 1024 allowed.
        const Result<> saveResult = list.Save(QStringList(200, u"res\\gui\\a_long_entry_name.png"_qs));
        // The limit goes back before any check, since a failing QVERIFY leaves the function at
        // once and later cases would then run with the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);

        QVERIFY(!saveResult.Ok());
        QVERIFY(saveResult.Error().endsWith(path));
        // The old bytes survive only if Save leaves the existing file alone until the new content
        // has been written completely.
        QCOMPARE(ReadBytes(path), QByteArray("old\r\n"));
#else
        QSKIP("a full disk is made with the process's file size limit, which only Linux has");
#endif
    }

    void missingFileRestoresNothing()
    {
        // The folder is missing as well as the file. Restore has to report a failure that ends
        // with the path, so a caller can tell it from an empty list.
        RememberedList list(u"/nonexistent/zelq/gui.fv"_qs);
        const Result<QStringList> restored = list.Restore();
        QVERIFY(!restored.Ok());
        QVERIFY(restored.Error().endsWith(list.Path()));
    }
};

QTEST_APPLESS_MAIN(TestUnpackList)
#include "tst_unpack_list.moc"
