// Hostile entries in the places of the program's own files beside its executable (the "what
// changed" snapshot, the listing, the listing script and the configuration), and hostile
// listings, against the real program and the real reference unpacker: each ends in a clear
// message, never in a wait for good, and nothing of the user's is written over.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/base/file_place.h"
#include "core/changes/package_snapshot.h"
#include "gui/brx_settings.h"
#include "main_window_fixture.h"
#include "symbolic_link.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace zelq;
using namespace zelq::test;

namespace {

enum class Place { Snapshot, Listing, Script };
enum class Fault { Link, Pipe };

#ifndef Q_OS_WIN
// Ends a wait for good on a named pipe: when the watch is not over within its time, it opens
// and closes the pipe's other end again and again, so that the program's open returns and its
// read meets the end of the data; the test then fails on Hung() instead of hanging itself.
class PipeWatchdog {
public:
    PipeWatchdog(const QString &pipe, std::chrono::seconds patience)
        : pipe_(QFile::encodeName(pipe)), thread_([this, patience] { Watch(patience); })
    {
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool Hung() const { return hung_; }

private:
    void Watch(std::chrono::seconds patience)
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return over_; }))
            return;
        hung_ = true;
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return over_; })) {
            const int fd = ::open(pipe_.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

    QByteArray pipe_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::atomic<bool> hung_ = false;
    std::thread thread_;
};
#endif

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Fault)

class TestProgramFileFaults : public QObject, public MainWindowFixture {
    Q_OBJECT

    QString binDir = qEnvironmentVariable("ZELQ_BIN_DIR");

    ProgramPaths PathsBeforeStart() const { return ProgramPaths::ForExecutable(folder->Executable()); }

    QString PathOf(Place place) const
    {
        const ProgramPaths paths = PathsBeforeStart();
        switch (place) {
        case Place::Snapshot:
            return PackageSnapshot::FileBeside(folder->Executable(), paths.DefaultPackDir);
        case Place::Listing:
            return paths.ContentsFile;
        case Place::Script:
            return paths.ListingScript;
        }
        return {};
    }

    // The real reference unpacker and its demo packages in the test's program folder.
    void PlantRealUnpacker()
    {
#ifdef Q_OS_WIN
        // The copied unpacker finds its DLLs in the build's program folder.
        qputenv("PATH", (QDir::toNativeSeparators(binDir) + u';' + qEnvironmentVariable("PATH")).toLocal8Bit());
        QVERIFY(QFile::copy(binDir + u"/zelqunpack.exe"_qs, folder->Unpacker()));
        const QDir demo(binDir + u"/res_packages"_qs);
        for (const QString &name : demo.entryList(QDir::Files))
            QVERIFY(QFile::copy(demo.filePath(name), folder->File(u"res_packages/"_qs + name)));
#else
        QVERIFY(QFile::copy(binDir + u"/zelqunpack"_qs, folder->Unpacker()));
        QDir(folder->Path()).rmdir(u"res_packages"_qs);
        QVERIFY(QFile::link(binDir + u"/res_packages"_qs, folder->File(u"res_packages"_qs)));
#endif
    }

    // An unpacker of the test's own: a shell script whose output, for every listing, is `script`'s.
    void PlantScriptUnpacker(const QByteArray &script)
    {
        ProgramFolder::WriteFile(folder->Unpacker(), "#!/bin/sh\n" + script);
        QVERIFY(QFile::setPermissions(folder->Unpacker(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The contents are loaded at start-up, where a wait for good would keep the program from
    // ever being used.
    void LoadAtStartUp() { ProgramFolder::WriteFile(PathsBeforeStart().ConfigFile, "[Settings]\r\nAutoTree=1\r\n"); }

    bool TreeLoaded() const { return !FindControl<ContentTreeView>(*window, u"VT"_qs)->Tree().IsEmpty(); }

private Q_SLOTS:
    void init() { SetUp(false, false); }
    void cleanup() { TearDown(); }

    void hostileEntryInAProgramFilesPlace_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // %1 the place; empty for none
        QTest::addColumn<bool>("loaded");
        const QString pipe = u"%1 is a named pipe, not a file."_qs;
        // The link is replaced or goes, the listing's after its load, the snapshot's by the
        // new snapshot. Only Windows writes a listing script; elsewhere its place is never
        // looked at.
        QTest::newRow("link, snapshot") << Place::Snapshot << Fault::Link << QString() << true;
        QTest::newRow("link, listing") << Place::Listing << Fault::Link << QString() << true;
        QTest::newRow("link, script") << Place::Script << Fault::Link << QString() << true;
        // The load reads no named pipe and leaves it: the snapshot's is named once the tree
        // is loaded, the listing's before the unpacker runs.
        QTest::newRow("pipe, snapshot") << Place::Snapshot << Fault::Pipe << pipe << true;
        QTest::newRow("pipe, listing") << Place::Listing << Fault::Pipe << pipe << false;
        QTest::newRow("pipe, script") << Place::Script << Fault::Pipe << QString() << true;
    }

    void hostileEntryInAProgramFilesPlace()
    {
        QFETCH(Place, place);
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(bool, loaded);
        PlantRealUnpacker();
        LoadAtStartUp();
        const QString path = PathOf(place);
        const QString target = folder->File(u"users_own.txt"_qs);
        const QByteArray usersText = "the user's own text\r\n";
        ProgramFolder::WriteFile(target, usersText);
        if (fault == Fault::Link)
            PLANT_LINK(target, path);
#ifdef Q_OS_WIN
        if (fault == Fault::Pipe)
            QSKIP("Windows has no named pipes among the files of a folder");
#else
        if (fault == Fault::Pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const PipeWatchdog watchdog(path, std::chrono::seconds(20));
#endif

        Start();

#ifndef Q_OS_WIN
        QVERIFY2(!watchdog.Hung(), "the program waited on the named pipe for good");
#endif
        QCOMPARE(prompts->messages, message.isEmpty() ? QStringList() : QStringList{message.arg(path)});
        QVERIFY(prompts->errors.isEmpty());
        QCOMPARE(TreeLoaded(), loaded);
        QCOMPARE(ProgramFolder::ReadFile(target), usersText);
        if (fault == Fault::Pipe)
            QCOMPARE(WhatStandsAt(path), PlaceHolds::Pipe);
        else if (place == Place::Snapshot)
            QCOMPARE(WhatStandsAt(path), PlaceHolds::File);
        else if (place == Place::Listing)
            QCOMPARE(WhatStandsAt(path), PlaceHolds::Nothing);
    }

    void pipeInTheUsersFilesPlaceAtStartUp_data()
    {
        QTest::addColumn<bool>("configuration"); // else the remembered unpack list
        QTest::newRow("configuration") << true;
        QTest::newRow("remembered list") << false;
    }

    // The configuration and the remembered list are read at start-up, where reading them
    // reports nothing: a named pipe in their place is not read, it stays, and the program
    // starts as without them.
    void pipeInTheUsersFilesPlaceAtStartUp()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipes among the files of a folder");
#else
        QFETCH(bool, configuration);
        const ProgramPaths paths = PathsBeforeStart();
        const QString path = configuration ? paths.ConfigFile : paths.UnpackListFile;
        if (!configuration)
            ProgramFolder::WriteFile(paths.ConfigFile, "[Settings]\r\nSaveChoice=1\r\n");
        ProgramFolder::WriteFile(folder->Unpacker(), "#!/bin/sh\n");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const PipeWatchdog watchdog(path, std::chrono::seconds(20));

        Start();

        QVERIFY2(!watchdog.Hung(), "the program waited on the named pipe for good");
        QVERIFY(prompts->messages.isEmpty());
        QVERIFY(Entries().isEmpty());
        QCOMPARE(WhatStandsAt(path), PlaceHolds::Pipe);
#endif
    }

    // Its owner made the configuration read-only: OK does not replace it, says so in the error
    // box, and the settings window stays open.
    void readOnlyConfigurationIsNotReplaced()
    {
        const QString config = PathsBeforeStart().ConfigFile;
        const QByteArray text = "[Settings]\r\nUserLang=1\r\n; the user's note\r\n";
        ProgramFolder::WriteFile(config, text);
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(config, readOnly));
        ProgramFolder::WriteFile(folder->Unpacker(), "#!/bin/sh\n");
        TF_Main &main = Start();
        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Settings"_qs), Qt::LeftButton);
        auto *settings = main.findChild<TF_Settings *>();
        QVERIFY(settings && settings->isVisible());

        QTest::mouseClick(FindControl<QPushButton>(*settings, u"Btn_OK"_qs), Qt::LeftButton);

        QCOMPARE(prompts->errors, QStringList{u"Unable to write to "_qs + config + u'.'});
        QVERIFY(settings->isVisible());
        QCOMPARE(ProgramFolder::ReadFile(config), text);
        QCOMPARE(QFile::permissions(config) & 0xF0FF, readOnly); // without the "user" bits
    }

    void hostileListing_data()
    {
        QTest::addColumn<QByteArray>("unpacker"); // its script: what it makes of stdout
        QTest::addColumn<QString>("message");     // %1 the listing file
        QTest::newRow("NUL in a line") << QByteArray("printf 'gui/a.xml\\r\\ngui/b\\000.xml\\r\\nc.xml\\r\\n'\n")
                                       << u"Line 2 of %1 holds a NUL character."_qs;
        // Sparse: it takes no room on the disk.
        QTest::newRow("over the size limit")
            << QByteArray("truncate -s 2147483648 /proc/self/fd/1\n") << u"File too large %1"_qs;
    }

    // A listing the load refuses leaves no tree half made and is not left beside the program.
    void hostileListing()
    {
#ifdef Q_OS_WIN
        QSKIP("the unpacker that writes these listings is a shell script");
#else
        QFETCH(QByteArray, unpacker);
        QFETCH(QString, message);
        PlantScriptUnpacker(unpacker);
        TF_Main &main = Start();

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);

        QCOMPARE(prompts->messages, QStringList{message.arg(main.Paths().ContentsFile)});
        QVERIFY(!TreeLoaded());
        QCOMPARE(WhatStandsAt(main.Paths().ContentsFile), PlaceHolds::Nothing);
#endif
    }
};

QTEST_MAIN(TestProgramFileFaults)
#include "tst_program_file_faults.moc"
