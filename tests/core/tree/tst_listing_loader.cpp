/*
 * Checks the way from a listing file on disk to the tree held by a model. ReadListing reads and
 * decodes the bytes and keeps the places of the lines, SortListing orders them, BuildTree adds
 * them, and LoadContentTree does the whole job and puts the result in the model. Meanwhile the
 * observer handles events, and some tests use its hook to press Cancel at a chosen round. A load
 * ends as replaced, cancelled or failed, and the listing file is gone afterwards. The locale, code
 * page and message texts are shared state, set before the first test.
 */
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "content_tree_fixture.h"
#include "core/base/system_error_text.h"
#include "core/text/code_page.h"
#include "core/text/collation.h"
#include "core/text/interface_texts.h"
#include "core/text/text_file.h"
#include "core/tree/content_tree_model.h"
#include "core/tree/listing_loader.h"
#include "core/tree/listing_sort.h"
#include "threads_refused.h"

using namespace zelq;
using namespace zelq::test;

class TestListingLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The C locale fixes the sort order, windows-1251 the meaning of the ANSI rows, and text
        // set 1 the English messages the tests compare with.
        Collation::SetLocale("C");
        CodePage::SetAnsi("windows-1251");
        ApplyProgramTexts(1);
    }
    void listingLinesFollowTheLineRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n");
        // Cuts into seven lines: a, empty, b, empty, c, empty, d. LF CR and CR CR are two breaks
        // each, CR LF is one.
        QTest::newRow("mixed ends, empty lines inside") << QByteArray("a\n\rb\r\rc\r\n\r\nd");
        QTest::newRow("only breaks") << QByteArray("\r\n\n");
        QTest::newRow("empty") << QByteArray();
    }

    // The listing keeps places instead of strings; they must cut as SplitLines does.
    void listingLinesFollowTheLineRules()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        WriteFile(path, bytes);
        RecordingProgress observer;
        QCOMPARE(LinesOf(ReadListing(path, observer)), SplitLines(QString::fromLatin1(bytes)));
    }

    void largeListingsAreReadWhole_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("crOnly");
        for (const bool crOnly : {false, true}) {
            const char *breaks = crOnly ? "CR" : "CR LF";
            QTest::addRow("ansi, %s", breaks) << int(TextEncoding::Ansi) << crOnly;
            QTest::addRow("utf-8, %s", breaks) << int(TextEncoding::Utf8Bom) << crOnly;
            QTest::addRow("utf-16 le, %s", breaks) << int(TextEncoding::Utf16LeBom) << crOnly;
            QTest::addRow("utf-16 be, %s", breaks) << int(TextEncoding::Utf16BeBom) << crOnly;
        }
    }

    // Megabytes of listing are read and decoded in pieces, handling events between them: no
    // character may be cut, and a NUL in a later piece is still found, by its line.
    void largeListingsAreReadWhole()
    {
        QFETCH(int, encoding);
        QFETCH(bool, crOnly);
        QStringList lines;
        for (int i = 0; i < 60000; ++i)
            lines.append(QStringLiteral("текстуры/ландшафт/плитка_%1.dds").arg(i));
        lines[50000] = u"a"_qs + QChar(u'\0') + u"b"_qs; // megabytes into the file
        // EncodeLines ends lines with CR LF, so the CR rows are made by cutting the LF out of the
        // bytes afterwards. In UTF-16 each break is four bytes, searched for with its size given
        // because it holds zero bytes.
        QByteArray bytes = EncodeLines(lines, TextEncoding(encoding));
        if (crOnly && encoding == int(TextEncoding::Utf16LeBom))
            bytes.replace(QByteArray("\r\0\n\0", 4), QByteArray("\r\0", 2));
        else if (crOnly && encoding == int(TextEncoding::Utf16BeBom))
            bytes.replace(QByteArray("\0\r\0\n", 4), QByteArray("\0\r", 2));
        else if (crOnly)
            bytes.replace("\r\n", "\r");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        WriteFile(path, bytes);
        RecordingProgress observer;
        const Result<std::optional<Listing>> read = ReadListing(path, observer);
        QVERIFY(!read.Ok());
        QCOMPARE(read.Error(), u"Line 50001 of %1 holds a NUL character."_qs.arg(path));
    }

    void nulInALineFailsTheLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::newRow("first line") << QByteArray("a\0b\r\nc\r\n", 8) << 1;
        QTest::newRow("inside a later line") << QByteArray("a\r\nb\0c\r\n", 8) << 2;
        QTest::newRow("at the start of a line") << QByteArray("a\r\n\0", 4) << 2;
        QTest::newRow("after lines ended by CR alone") << QByteArray("a\rb\r\rc\0", 7) << 4;
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE"
                                              "a\0\n\0\0\0b\0",
                                              10)
                                << 2;
    }

    // A NUL cuts no listing short: the load fails naming its line, keeps the tree, and the
    // listing goes.
    void nulInALineFailsTheLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        WriteFile(path, bytes);
        ContentTreeModel model;
        // An earlier tree is put in so that the check below can tell a kept tree from an emptied
        // one.
        model.SetTree(TreeOf({u"old"_qs}));
        RecordingProgress observer;
        const Result<TreeLoad> result = LoadContentTree(path, model, observer);
        QCOMPARE(Described(result), u"failed: Line %1 of %2 holds a NUL character."_qs.arg(line).arg(path));
        QCOMPARE(PreOrderPaths(model.Tree()), (QStringList{u"res"_qs, u"res/old"_qs}));
        QVERIFY(!QFile::exists(path));
    }

    void treeOfListing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("tree");
        // Sorted without regard to case, the lines run a.xml, b.xml, c.xml, switching from gui to
        // GUI and back. The third line finds gui again, so c.xml joins a.xml there and GUI comes
        // after.
        const QStringList caseFolders{u"res"_qs,           u"res/gui"_qs, u"res/gui/a.xml"_qs,
                                      u"res/gui/c.xml"_qs, u"res/GUI"_qs, u"res/GUI/b.xml"_qs};
        QTest::newRow("folders differing in case stay apart, in sorted order")
            << QStringList{u"gui/a.xml"_qs, u"GUI/b.xml"_qs, u"gui/c.xml"_qs} << caseFolders;
        QTest::newRow("the listing's own order does not matter")
            << QStringList{u"gui/c.xml"_qs, u"GUI/b.xml"_qs, u"gui/a.xml"_qs} << caseFolders;
        // '.' sorts before '/' in every locale's order, ICU's and the Windows system's alike ('_'
        // does only in ICU's).
        QTest::newRow("whole lines are sorted, not parts: '.' sorts before '/'")
            << QStringList{u"gui/y"_qs, u"gui.old/x"_qs}
            << QStringList{u"res"_qs, u"res/gui.old"_qs, u"res/gui.old/x"_qs, u"res/gui"_qs, u"res/gui/y"_qs};
        // Both lines have the same sort key, so the stable order puts GUI first here, as in the
        // file.
        QTest::newRow("lines equal but for case keep the file's order")
            << QStringList{u"GUI/a"_qs, u"gui/a"_qs}
            << QStringList{u"res"_qs, u"res/GUI"_qs, u"res/GUI/a"_qs, u"res/gui"_qs, u"res/gui/a"_qs};
        QTest::newRow("a line listed twice gives one node")
            << QStringList{u"a/x"_qs, u"a/x"_qs} << QStringList{u"res"_qs, u"res/a"_qs, u"res/a/x"_qs};
        QTest::newRow("a and a/b give one node a with child b")
            << QStringList{u"a/b"_qs, u"a"_qs} << QStringList{u"res"_qs, u"res/a"_qs, u"res/a/b"_qs};
        QTest::newRow("an empty line gives an empty name that sorts first")
            << QStringList{u"b"_qs, QString(), u"a"_qs} << QStringList{u"res"_qs, u"res/"_qs, u"res/a"_qs, u"res/b"_qs};
        QTest::newRow("a trailing slash gives an empty name below the folder")
            << QStringList{u"gui/"_qs} << QStringList{u"res"_qs, u"res/gui"_qs, u"res/gui/"_qs};
        // /c has an empty first part, so c hangs below a nameless node, giving res//c; a//b has
        // its empty part in the middle.
        QTest::newRow("two slashes in a row and a leading slash give empty parts")
            << QStringList{u"a//b"_qs, u"/c"_qs}
            << QStringList{u"res"_qs, u"res/"_qs, u"res//c"_qs, u"res/a"_qs, u"res/a/"_qs, u"res/a//b"_qs};
        QTest::newRow("a backslash is part of the name")
            << QStringList{u"x\\y"_qs} << QStringList{u"res"_qs, u"res/x\\y"_qs};
        QTest::newRow("parts are not trimmed")
            << QStringList{u" a /b "_qs} << QStringList{u"res"_qs, u"res/ a "_qs, u"res/ a /b "_qs};
        // Not even the top node res exists when no line was added.
        QTest::newRow("no lines, no nodes") << QStringList() << QStringList();
    }

    void treeOfListing()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, tree);
        QCOMPARE(PreOrderPaths(TreeOf(lines)), tree);
    }

    // Enough lines for the sort to distribute large groups by key bytes before sorting small
    // ones, on two threads; shared folders, case variants and duplicates make long equal
    // prefixes and ties. Without a second thread the calling thread does all of it.
    void largeListingSortsLikeAStableSortByKeys_data() { test::AddThreadsRefusedRows(); }

    void largeListingSortsLikeAStableSortByKeys()
    {
        QFETCH(bool, threadsRefused);
        // Declared before the sort and kept in a named variable, so that it lives until the
        // function ends and covers the whole sort.
        const test::ThreadsRefused refused(threadsRefused);
        QRandomGenerator random(11);
        const QStringList parts{u"Textures"_qs, u"textures"_qs, u"terrain"_qs,  u"gui"_qs, u"gui_old"_qs,
                                u"атлас"_qs,    u"a"_qs,        u"tile.dds"_qs, u""_qs};
        QStringList lines;
        for (int i = 0; i < 150000; ++i) {
            // One part, then up to four more, and in about two of three cases a number from 0 to
            // 49 at the end.
            QString line = parts[random.bounded(int(parts.size()))];
            for (int depth = random.bounded(5); depth > 0; --depth)
                line += u'/' + parts[random.bounded(int(parts.size()))];
            lines.append(random.bounded(3) == 0 ? line : line + QString::number(random.bounded(50)));
        }
        RecordingProgress observer;
        Listing listing = ListingOf(lines);
        SortListing(listing, observer);

        // The reference pairs each line's sort key with its place in the input. The sort below
        // compares keys alone, so lines with equal keys keep their input order, and SortListing
        // has to do the same.
        std::vector<std::pair<QByteArray, qsizetype>> expected;
        for (qsizetype i = 0; i < lines.size(); ++i)
            expected.emplace_back(Collation::SortKey(lines[i]), i);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Comparing the text rather than the key shows a swapped tie between Textures and
        // textures.
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(listing.Line(i), lines[expected[i].second]);
    }

    void sortingFollowsTheLocale()
    {
        // Set for this tree alone. The C locale comes back before the comparison, since a failing
        // QCOMPARE returns at once and would leave ru_RU to later tests.
        Collation::SetLocale("ru_RU");
        const ContentTree tree = TreeOf({u"ящик"_qs, u"Банк"_qs, u"азбука"_qs});
        Collation::SetLocale("C");
        // By code point the capital Б would come before the small а; the Russian order puts азбука
        // first.
        QCOMPARE(PreOrderPaths(tree), (QStringList{u"res"_qs, u"res/азбука"_qs, u"res/Банк"_qs, u"res/ящик"_qs}));
    }

    void progressCoversTheLines()
    {
        RecordingProgress observer;
        BuildTree(ListingOf({u"a"_qs, u"b"_qs, u"c"_qs}), observer);
        // The maximum is the index of the last line, not the number of lines: three lines give 2.
        // For no lines it is 0 and does not drop to -1.
        QCOMPARE(observer.maximum, 2);
        QCOMPARE(observer.position, 2);

        RecordingProgress emptyObserver;
        BuildTree(Listing(), emptyObserver);
        QCOMPARE(emptyObserver.maximum, 0);
    }

    void cancelStopsBeforeTheNextLine_data()
    {
        QTest::addColumn<int>("cancelDuringLine");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("during the first line") << 0 << QStringList{u"res"_qs, u"res/a"_qs};
        QTest::newRow("during the second line") << 1 << QStringList{u"res"_qs, u"res/a"_qs, u"res/b"_qs, u"res/b/x"_qs};
    }

    // Cancel pressed while line n is handled (its events are processed before it is added):
    // line n is still added, and the build stops before line n + 1.
    void cancelStopsBeforeTheNextLine()
    {
        QFETCH(int, cancelDuringLine);
        QFETCH(QStringList, tree);
        RecordingProgress observer;
        // Rounds count from 1 and lines from 0, hence the + 1. With 1, the second round cancels
        // while b/x is in hand, so b and x still go in and c does not.
        observer.onEvents = [&] {
            if (observer.eventRounds == cancelDuringLine + 1)
                observer.cancelled = true;
        };
        const ContentTree built = BuildTree(ListingOf({u"a"_qs, u"b/x"_qs, u"c"_qs}), observer);
        QCOMPARE(PreOrderPaths(built), tree);
        QCOMPARE(observer.position, cancelDuringLine);
    }

    void cancelSetBeforeTheBuildAddsNothing()
    {
        RecordingProgress observer;
        observer.cancelled = true;
        Listing listing = ListingOf({u"b"_qs, u"a"_qs});
        SortListing(listing, observer);
        QVERIFY(BuildTree(std::move(listing), observer).IsEmpty());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("answer");   // see Described
        QTest::addColumn<QStringList>("tree"); // after a load over the tree of "old"
        const QString loaded = u"replaced"_qs;
        const QStringList oldTree{u"res"_qs, u"res/old"_qs};
        QTest::newRow("listing replaces the tree")
            << QByteArray("gui/b.xml\r\ngui/a.xml\r\n") << loaded
            << QStringList{u"res"_qs, u"res/gui"_qs, u"res/gui/a.xml"_qs, u"res/gui/b.xml"_qs};
        QTest::newRow("utf-16 listing") << QByteArray("\xFF\xFEx\0/\0\x18\x04\r\0\n\0", 12) << loaded
                                        << QStringList{u"res"_qs, u"res/x"_qs, u"res/x/И"_qs};
        QTest::newRow("ansi listing") << QByteArray("\xC8\xE3\xF0\xE0") << loaded
                                      << QStringList{u"res"_qs, u"res/Игра"_qs};
        // The first line holds the marker, so the whole line becomes the message and the path on
        // the second line is not used.
        QTest::newRow("[ERROR] line is shown whole, tree kept")
            << QByteArray("[ERROR] no packages found in D:\\game\r\nx\r\n")
            << u"failed: [ERROR] no packages found in D:\\game"_qs << oldTree;
        QTest::newRow("[ERROR] anywhere in the first line")
            << QByteArray("zelqunpack: [ERROR]\r\n") << u"failed: zelqunpack: [ERROR]"_qs << oldTree;
        QTest::newRow("[error] in small letters is a path")
            << QByteArray("[error]\r\n") << loaded << QStringList{u"res"_qs, u"res/[error]"_qs};
        QTest::newRow("[ERROR] on a later line is a path")
            << QByteArray("a\r\n[ERROR]\r\n") << loaded << QStringList{u"res"_qs, u"res/[ERROR]"_qs, u"res/a"_qs};
        QTest::newRow("empty listing gives an empty tree") << QByteArray() << loaded << QStringList();
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, answer);
        QFETCH(QStringList, tree);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        WriteFile(path, file);
        ContentTreeModel model;
        model.SetTree(TreeOf({u"old"_qs}));
        // Created after the first SetTree, so it counts only resets made by the load.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        RecordingProgress observer;

        const Result<TreeLoad> result = LoadContentTree(path, model, observer);

        QCOMPARE(Described(result), answer);
        QCOMPARE(PreOrderPaths(model.Tree()), tree);
        // A reset has to come exactly when the tree was replaced, which leaves views of the model
        // undisturbed after a failure.
        QCOMPARE(resets.isEmpty(), answer != u"replaced"_qs);
        QVERIFY(!QFile::exists(path));
    }

    void cancelledLoadKeepsWhatWasBuilt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        WriteFile(path, "c\r\nb\r\na\r\n");
        ContentTreeModel model;
        RecordingProgress observer;
        observer.onEvents = [&] {
            if (observer.maximum == 2) // the build has begun: cancel during its first line
                observer.cancelled = true;
        };
        const Result<TreeLoad> result = LoadContentTree(path, model, observer);
        // The sort has finished, so the first line built is a although the file starts with c.
        // Cancelling here still replaces the tree, with what was built so far.
        QCOMPARE(Described(result), u"replaced"_qs);
        QCOMPARE(PreOrderPaths(model.Tree()), (QStringList{u"res"_qs, u"res/a"_qs}));
        QVERIFY(!QFile::exists(path));
    }

    void cancelBeforeTheBuild_data()
    {
        QTest::addColumn<int>("cancelAtRound"); // the round of event handling that presses Cancel
        QTest::addColumn<QStringList>("tree");
        // The file has not been read to its end yet, so there is no listing to build from and the
        // answer is cancelled.
        QTest::newRow("while the file is read: the old tree stays") << 1 << QStringList{u"res"_qs, u"res/old"_qs};
        // The listing is already read, so the load goes on to a build that stops at once, and the
        // model gets an empty tree.
        QTest::newRow("while the lines are cut and sorted: the build adds no line") << 2 << QStringList();
    }

    void cancelBeforeTheBuild()
    {
        QFETCH(int, cancelAtRound);
        QFETCH(QStringList, tree);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        WriteFile(path, "c\r\nb\r\na\r\n");
        ContentTreeModel model;
        model.SetTree(TreeOf({u"old"_qs}));
        RecordingProgress observer;
        observer.onEvents = [&] {
            if (observer.eventRounds == cancelAtRound)
                observer.cancelled = true;
        };
        const Result<TreeLoad> result = LoadContentTree(path, model, observer);
        // An empty expected tree stands for the second row, whose answer is replaced although
        // Cancel was pressed.
        QCOMPARE(Described(result), tree.isEmpty() ? u"replaced"_qs : u"cancelled"_qs);
        QCOMPARE(PreOrderPaths(model.Tree()), tree);
        QVERIFY(!QFile::exists(path));
    }

#ifdef Q_OS_UNIX
    // A listing too long to be held is refused by its size, before any of it is read, and it
    // goes: it may take gigabytes.
    void listingOverTheLimitIsNotReadAndGoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"contents.txt"_qs);
        {
            // The inner block closes the file before the load opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 2^31 is 2147483648 bytes. The shift is done in qint64 because the value does not fit
            // a 32-bit int.
            QVERIFY(file.resize(qint64(1) << 31)); // sparse: takes no room on the disk
        }
        ContentTreeModel model;
        model.SetTree(TreeOf({u"old"_qs}));
        RecordingProgress observer;
        const Result<TreeLoad> result = LoadContentTree(path, model, observer);
        QCOMPARE(Described(result), u"failed: File too large "_qs + path);
        // No round of events means the load stopped before the first piece was read.
        QCOMPARE(observer.eventRounds, 0);
        QCOMPARE(PreOrderPaths(model.Tree()), (QStringList{u"res"_qs, u"res/old"_qs}));
        QVERIFY(!QFile::exists(path));
    }
#endif

    void missingOrUnreadableListingKeepsTheTree()
    {
        QTemporaryDir dir;
        ContentTreeModel model;
        model.SetTree(TreeOf({u"old"_qs}));
        RecordingProgress observer;

        const Result<TreeLoad> missing = LoadContentTree(dir.filePath(u"none.txt"_qs), model, observer);
        QCOMPARE(Described(missing), u"failed: "_qs + SystemErrorText(ENOENT) + u' ' + dir.filePath(u"none.txt"_qs));

        // A directory in the listing's place exists but cannot be read as a file; it stays.
        const QString folder = dir.filePath(u"folder"_qs);
        QVERIFY(QDir().mkdir(folder));
        const Result<TreeLoad> unreadable = LoadContentTree(folder, model, observer);
        QCOMPARE(Described(unreadable), u"failed: Is a directory "_qs + folder);
        // The load removes a listing file after a failure, but a directory must survive.
        QVERIFY(QFileInfo(folder).isDir());

        QCOMPARE(PreOrderPaths(model.Tree()), (QStringList{u"res"_qs, u"res/old"_qs}));
    }

private:
    // A load's answer in words: "replaced", "cancelled" or "failed: " and the message.
    static QString Described(const Result<TreeLoad> &result)
    {
        // The error is looked at first because Value has meaning only for a successful result.
        if (!result.Ok())
            return u"failed: "_qs + result.Error();
        return result.Value() == TreeLoad::Replaced ? u"replaced"_qs : u"cancelled"_qs;
    }

    // Works only for a read that succeeded and was not cancelled, since the optional inside the
    // result is dereferenced without a check.
    static QStringList LinesOf(const Result<std::optional<Listing>> &read)
    {
        QStringList lines;
        const Listing &listing = *read.Value();
        for (std::size_t i = 0; i < listing.lines.size(); ++i)
            lines.append(listing.Line(i).toString());
        return lines;
    }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        // The file is closed and its buffer written out when the local QFile goes out of scope, so
        // a test can hand the path to the loader right after the call.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

QTEST_GUILESS_MAIN(TestListingLoader)
#include "tst_listing_loader.moc"
