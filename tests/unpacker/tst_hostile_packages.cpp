#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "entry_extraction.h"
#include "output_path_limit.h"
#include "test_packages.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace zelq;

using RawDirectory = std::vector<RawDirectoryRecord>;
Q_DECLARE_METATYPE(RawDirectory)

namespace {

std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QByteArray DeepName(int levels, const QByteArray &part) { return "res/" + (part + '/').repeated(levels - 1) + 'x'; }

QStringList LinesOf(const QByteArray &text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

} // namespace

// Packages made to harm the unpacker or its user, and packages that change under it: each
// fails alone, with a message, and never ends the unpacker by a signal.
class TestHostilePackages : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString Packages() const { return work_.filePath(QStringLiteral("packages")); }
    QString Package(const char *name) const { return Packages() + QLatin1Char('/') + QLatin1String(name); }
    // A package as the unpacker names it: the folder as given, the system's separator, the name.
    QString ShownPackage(const char *name) const { return Packages() + QDir::separator() + QLatin1String(name); }
    QString Output() const { return work_.filePath(QStringLiteral("out")); }

    ProgramRun ExtractEverything() const
    {
        return RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), Packages(), QStringLiteral("-o"),
                                                         Output(), QStringLiteral("-I"), QStringLiteral("*.*")});
    }

private Q_SLOTS:
    void init()
    {
        QDir(work_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(Packages()));
    }

    // An entry too deep or too long for the system is refused with one line, while the
    // entries around it are extracted; the exit code tells that something failed.
    void deepEntry_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("15,000 levels") << DeepName(15000, "a") << QStringLiteral("deeper than 128 levels");
        // The folder walk once went down one call per level, and overflowed the stack here.
        QTest::newRow("25,000 levels") << DeepName(25000, "a") << QStringLiteral("deeper than 128 levels");
        QTest::newRow("one level too many") << DeepName(129, "a") << QStringLiteral("deeper than 128 levels");
        QTest::newRow("longer than PATH_MAX")
            << DeepName(25, QByteArray(200, 'n')) << QStringLiteral("longer than the system allows");
#ifdef _WIN32
        // Windows' plain paths end at MAX_PATH, long before 128 levels.
        QTest::newRow("longer than MAX_PATH")
            << DeepName(3, QByteArray(200, 'n')) << QStringLiteral("longer than the system allows");
        // A folder path of 250 units: its file would fit, the folder itself not.
        const auto below = static_cast<int>(QDir::toNativeSeparators(Output() + QStringLiteral("/res/")).size());
        QTest::newRow("folder longer than MAX_PATH less 12")
            << "res/" + QByteArray(250 - below, 'f') + "/x"
            << QStringLiteral("folder's path would be longer than the system allows");
        QTest::newRow("deep within MAX_PATH") << DeepName(60, "a") << QString();
#else
        QTest::newRow("the deepest allowed") << DeepName(128, "a") << QString();
#endif
    }

    void deepEntry()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry("res/before.txt", "before"), FileEntry(name, "deep"),
                                                    FileEntry("res/z/after.txt", "after")}));
        const ProgramRun run = ExtractEverything();
        QCOMPARE(ReadWholeFile(Output() + QStringLiteral("/res/before.txt")), QByteArray("before"));
        QCOMPARE(ReadWholeFile(Output() + QStringLiteral("/res/z/after.txt")), QByteArray("after"));
        if (reason.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(ReadWholeFile(Output() + QLatin1Char('/') + QString::fromUtf8(name)), QByteArray("deep"));
            return;
        }
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = LinesOf(run.err);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
        QCOMPARE(FilesBelow(Output()),
                 QStringList({QStringLiteral("res/before.txt"), QStringLiteral("res/z/after.txt")}));
        // Not one folder of the refused entry was made.
        QVERIFY(!QFile::exists(Output() + QLatin1Char('/') + QString::fromUtf8(name.left(name.indexOf('/', 4)))));
    }

    // A package whose extracted entries share bytes with each other or with its central
    // directory is refused whole, with its name; a good package beside it is extracted.
    void overlappingEntries_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<RawDirectory>("records");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("extracted"); // when the package is not refused

        // 300 records that all point at one deflated stream of 64 KB of zeros.
        RawEntry zeros{"res/bomb/0", QByteArray(64 * 1024, '\0'), true};
        RawDirectory bomb;
        for (int i = 0; i < 300; ++i) {
            RawEntry entry = zeros;
            entry.name = "res/bomb/" + QByteArray::number(i);
            bomb.push_back({entry, 0});
        }
        QTest::newRow("one stream for all entries")
            << LocalRecord(zeros) << bomb << QStringLiteral("*.*") << QStringList();
        QTest::newRow("one entry of the shared stream")
            << LocalRecord(zeros) << bomb << QStringLiteral("bomb/7") << QStringList();

        // A stored entry whose data holds another entry's whole local record: both read fine.
        const RawEntry inner{"res/inner.txt", "inner"};
        const RawEntry outer{"res/outer.bin", LocalRecord(inner)};
        const RawDirectory nested{{outer, 0}, {inner, quint64(30 + outer.name.size())}};
        QTest::newRow("an entry inside another's data")
            << LocalRecord(outer) << nested << QStringLiteral("*.*") << QStringList();
        // Only what is extracted must not overlap.
        QTest::newRow("only the entry inside another's data")
            << LocalRecord(outer) << nested << QStringLiteral("inner.txt")
            << QStringList{QStringLiteral("res/inner.txt")};

        const RawEntry first{"res/first.txt", "first"};
        QTest::newRow("data running into the central directory")
            << LocalRecord(first) << RawDirectory{{first, 0, 10}} << QStringLiteral("*.*") << QStringList();

        const RawEntry one{"res/one.txt", "one", true, true};
        const RawEntry two{"res/two.txt", "two", false, true};
        const QByteArray oneRecord = LocalRecord(one);
        QTest::newRow("adjacent entries with data descriptors")
            << oneRecord + LocalRecord(two) << RawDirectory{{one, 0}, {two, quint64(oneRecord.size())}}
            << QStringLiteral("*.*")
            << QStringList{QStringLiteral("res/good.txt"), QStringLiteral("res/one.txt"),
                           QStringLiteral("res/two.txt")};
    }

    void overlappingEntries()
    {
        QFETCH(QByteArray, body);
        QFETCH(RawDirectory, records);
        QFETCH(QString, filter);
        QFETCH(QStringList, extracted);
        QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry("res/good.txt", "good")}));
        QVERIFY(WriteRawPackage(Package("b.pkg"), body, records));

        const ProgramRun run =
            RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), Packages(), QStringLiteral("-o"), Output(),
                                                      QStringLiteral("-I"), filter});
        if (!extracted.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(FilesBelow(Output()), extracted);
            for (const RawDirectoryRecord &record : records) {
                if (extracted.contains(QString::fromUtf8(record.entry.name)))
                    QCOMPARE(ReadWholeFile(Output() + QLatin1Char('/') + QString::fromUtf8(record.entry.name)),
                             record.entry.content);
            }
            return;
        }
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = LinesOf(run.err);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("refused package ") + ShownPackage("b.pkg"))
                     && lines.first().contains(QStringLiteral("overlap")),
                 qPrintable(lines.first()));
        const bool goodTaken = filter == QStringLiteral("*.*");
        QCOMPARE(FilesBelow(Output()), goodTaken ? QStringList{QStringLiteral("res/good.txt")} : QStringList());
    }

    // A package that becomes shorter while it is read (here between opening it and reading an
    // entry) is an error for that package, with a message; it used to end the unpacker with
    // SIGBUS, as the package was mapped into memory.
    void packageCutShortWhileRead_data()
    {
        QTest::addColumn<bool>("directoryReadFirst");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("before its directory is read again") << false << QStringList();
        QTest::newRow("after its directory was read") << true << QStringList{QStringLiteral("res/a.txt")};
    }

    void packageCutShortWhileRead()
    {
        QFETCH(bool, directoryReadFirst);
        QFETCH(QStringList, written);
        QByteArray large;
        for (quint32 i = 0; i < 300000; ++i)
            large += static_cast<char>(i * 7919 % 251);
        TestEntry stored = FileEntry("res/b.bin", large);
        stored.method = ZIP_CM_STORE;
        QVERIFY(WriteTestPackage(Package("a.pkg"), {FileEntry("res/a.txt", "first"), stored}));
        UnpackResult<std::vector<zelq::Package>> packages = OpenPackages(FsPath(Packages()));
        QVERIFY(packages.Ok());
        if (directoryReadFirst)
            QVERIFY(packages.Value().front().Directory());
        // Cut within the large entry's data.
        std::error_code cut;
        std::filesystem::resize_file(FsPath(Package("a.pkg")), 200000, cut);

        OutputTree output(FsPath(Output()));
        EntryReader reader;
        QStringList errors;
        const ExtractionSummary summary = ExtractMatching(
            packages.Value(), EntryFilter("*.*"), output, reader, [](const std::string &) {},
            [&](const std::string &message) { errors << QString::fromStdString(message); });
#ifdef _WIN32
        // An open package is shared for reading only, so Windows refuses to shorten it and
        // both files come out whole.
        QVERIFY2(cut, "the open package was shortened");
        QCOMPARE(summary.written, std::size_t(2));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(ReadWholeFile(Output() + QStringLiteral("/res/b.bin")), large);
        return;
#endif
        QVERIFY2(!cut, cut.message().c_str());
        QCOMPARE(summary.written, static_cast<std::size_t>(written.size()));
        QCOMPARE(summary.failed, std::size_t(2) - summary.written);
        QVERIFY(!errors.isEmpty());
        QVERIFY2(errors.last().contains(ShownPackage("a.pkg") + QStringLiteral(" any further: it became shorter")),
                 qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(FilesBelow(Output()), written);
    }

    // Whatever way writing a file fails, its temporary file goes with it.
    void temporaryFileRemovedOnFailure_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("the content fails") << false;
        QTest::newRow("the content throws") << true;
    }

    void temporaryFileRemovedOnFailure()
    {
        QFETCH(bool, throws);
        OutputTree output(FsPath(Output()));
        const auto failHalfWay = [&](FileOutput &file) -> std::string {
            if (!file.Write("partial", 7))
                return "write failed";
            if (throws)
                throw std::runtime_error("out of memory");
            return "damaged";
        };
        try {
            QCOMPARE(output.Store("gui/icon.png", failHalfWay), std::string("damaged"));
            QVERIFY(!throws);
        } catch (const std::runtime_error &) {
            QVERIFY(throws);
        }
        QCOMPARE(EntriesBelow(Output()), QStringList({QStringLiteral("res"), QStringLiteral("res/gui")}));
    }

    // A write refused by the system (here the file size limit) leaves no temporary file, and
    // the next entry is still written.
    void temporaryFileRemovedOnWriteFailure()
    {
#ifdef _WIN32
        QSKIP("Windows has no file size limit for a process that would make the system refuse a write; "
              "temporaryFileRemovedOnFailure covers the removal");
#endif
        QByteArray large(256 * 1024, 'x');
        QVERIFY(WriteTestPackage(Package("a.pkg"),
                                 {FileEntry("res/large.bin", large), FileEntry("res/small.txt", "small")}));
        QProcess process;
        // Ignoring SIGXFSZ makes writing past the limit fail with EFBIG instead of ending the process.
        const QString script = QStringLiteral("ulimit -f 100; trap '' XFSZ; exec \"$0\" -x \"$1\" -o \"$2\" -I '*.*'");
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), script, ProgramPath(QStringLiteral("zelqunpack")), Packages(), Output()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(process.readAllStandardError().contains("res/large.bin"), "the failed entry is named");
        QCOMPARE(FilesBelow(Output()), QStringList{QStringLiteral("res/small.txt")});
    }
};

QTEST_APPLESS_MAIN(TestHostilePackages)
#include "tst_hostile_packages.moc"
